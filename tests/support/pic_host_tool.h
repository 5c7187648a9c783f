// What the tests of the PIC host tool share: program words as HEX text and back, a whole image
// and what a read gives of it, the bench's PIC dump read by key, the front end's two command
// lines for the tool, and a run of the tool with its own PIC_DEVICE and PIC_PORT.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qf::test {

// Word address (the HEX file's byte address / 2) to word.
using PicWords = std::map<std::uint32_t, std::uint16_t>;

// Words as HEX text, low byte first, written by the test support's own writer one run at a time.
std::string PicWordsToHex(const PicWords& words);
PicWords PicWordsFromHex(const std::string& hex);

// A whole image for a write-then-read check: every program word, every EEPROM byte and the four
// user IDs in patterns, and the configuration words given (address, word).
PicWords FullImage(std::uint32_t programWords, std::uint32_t dataBytes,
                   const std::vector<std::pair<std::uint32_t, std::uint16_t>>& config);
// What a read of the chip gives back of an image: the two reserved words after the user IDs as
// erased; the device ID is never part of it.
PicWords AsRead(PicWords image);

// The "key value..." lines of the bench's PIC dump ("osccal 3458 factory 3458" in state.txt,
// "2007 3FFF" in config.txt), value by first word.
std::map<std::string, std::string> KeyedLines(const std::string& text);

// The front end's write and read command lines, split into words as its runner does; an empty
// device leaves out -d.
std::vector<std::string> PicWriteLine(const std::string& device, const std::string& port,
                                      const std::string& file);
std::vector<std::string> PicReadLine(const std::string& device, const std::string& port,
                                     const std::string& file);

struct PicToolRun {
  int Status = -1;  // exit status, or -1 when it had to be killed at the limit
  std::string Out;
  std::string Err;
};

// Runs program with args, PIC_DEVICE and PIC_PORT unset and environment (NAME=value) added;
// stdout and stderr kept apart.
PicToolRun RunPicTool(const std::string& program, const std::vector<std::string>& args,
                      std::chrono::seconds limit, const std::vector<std::string>& environment = {});

}  // namespace qf::test
