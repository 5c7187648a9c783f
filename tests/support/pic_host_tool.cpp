/*
 * Prepares images and command lines for a PIC programming tool, runs it and takes its answers
 * apart. Images are maps from word address to word, while HEX files count bytes, so addresses
 * double on the way out and halve on the way in. RunPicTool runs the argument lists built here
 * with stdout and stderr kept apart, and KeyedLines splits printed text into keys and values.
 */
#include "tests/support/pic_host_tool.h"

#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/intel_hex.h"

namespace qf::test {

std::string PicWordsToHex(const PicWords& words) {
  const std::string end = ":00000001FF\n";
  std::string text;
  for (auto it = words.begin(); it != words.end();) {
    const std::uint32_t start = it->first;
    std::vector<std::uint8_t> bytes;
    // Gathers words at consecutive addresses; a gap ends the run, so no filler is written for it.
    for (std::uint32_t next = start; it != words.end() && it->first == next; ++it, ++next) {
      bytes.push_back(static_cast<std::uint8_t>(it->second));
      bytes.push_back(static_cast<std::uint8_t>(it->second >> 8));
    }
    // Word 0x2000 lands at byte address 0x4000, low byte first.
    const std::string run = ToIntelHex(start * 2, bytes);
    // Each run comes with its own end record, which is cut off, as a reader would stop there; one
    // is added at the very end.
    text += run.substr(0, run.size() - end.size());
  }
  return text + end;
}

PicWords PicWordsFromHex(const std::string& hex) {
  PicWords words;
  for (const auto& [address, byte] : FromIntelHex(hex)) {
    // A new word starts at 0, so a missing half reads as 0. Bytes 34 at 0x4000 and 12 at 0x4001
    // make 0x0034, then 0x1234 at word 0x2000.
    auto& word = words[address / 2];
    word = static_cast<std::uint16_t>(address % 2 ? (word & 0x00FF) | byte << 8
                                                  : (word & 0xFF00) | byte);
  }
  return words;
}

PicWords FullImage(std::uint32_t programWords, std::uint32_t dataBytes,
                   const std::vector<std::pair<std::uint32_t, std::uint16_t>>& config) {
  PicWords words;
  // Words of 14 bits: 0x0123, 0x0B08 and so on. The factor is odd, so no value repeats within
  // 0x4000 words.
  for (std::uint32_t a = 0; a < programWords; ++a)
    words[a] = static_cast<std::uint16_t>((a * 0x9E5 + 0x123) & 0x3FFF);
  // The remainder is taken before the sum: 0x10, 0x13, 0x16, 0x19.
  for (std::uint32_t a = 0x2000; a < 0x2004; ++a)
    words[a] = static_cast<std::uint16_t>(0x10 + a * 3 % 0x3000);
  // Comes after the patterns above, so a config word replaces one at the same address.
  for (const auto& [address, word] : config) words[address] = word;
  for (std::uint32_t n = 0; n < dataBytes; ++n)
    words[0x2100 + n] = static_cast<std::uint16_t>((n * 37 + 5) & 0xFF);
  return words;
}

PicWords AsRead(PicWords image) {
  // Sets both words to all ones in 14 bits, whether or not the image had them; the caller's image
  // is a copy and stays as it was.
  image[0x2004] = image[0x2005] = 0x3FFF;
  return image;
}

std::map<std::string, std::string> KeyedLines(const std::string& text) {
  std::map<std::string, std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto space = line.find(' ');
    // Splits at the first space, so "a b c" gives "b c" under "a". A repeated key keeps its last
    // line.
    if (space != std::string::npos) lines[line.substr(0, space)] = line.substr(space + 1);
  }
  return lines;
}

std::vector<std::string> PicWriteLine(const std::string& device, const std::string& port,
                                      const std::string& file) {
  std::vector<std::string> args = {"--erase", "--burn", "--speed", "19200"};
  if (!device.empty()) args.insert(args.end(), {"-d", device});
  args.insert(args.end(), {"-p", port, "-i", file});
  return args;
}

std::vector<std::string> PicReadLine(const std::string& device, const std::string& port,
                                     const std::string& file) {
  std::vector<std::string> args = {"--speed", "19200"};
  if (!device.empty()) args.insert(args.end(), {"-d", device});
  args.insert(args.end(), {"-p", port, "-o", file});
  return args;
}

PicToolRun RunPicTool(const std::string& program, const std::vector<std::string>& args,
                      std::chrono::seconds limit, const std::vector<std::string>& environment) {
  // Clears both variables so that the caller's shell cannot change the result. The test's own
  // NAME=value entries come after and may set them again.
  std::vector<std::string> argv = {"/usr/bin/env", "-u", "PIC_DEVICE", "-u", "PIC_PORT"};
  argv.insert(argv.end(), environment.begin(), environment.end());
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess child(argv, {.SeparateError = true});
  PicToolRun run;
  // -1 stands for a tool still running at the limit; it is killed when child goes out of scope,
  // after its output is copied.
  run.Status = child.WaitExit(limit).value_or(-1);
  run.Out = child.Output();
  run.Err = child.ErrorOutput();
  return run;
}

}  // namespace qf::test
