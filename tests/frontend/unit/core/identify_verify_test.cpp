// Which chip is in the socket, and whether it holds the file: the tools' lines read, the
// sentences made of them, and the identify and verify jobs against a scripted tool.
#include "frontend/core/chip_identity.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frontend/core/identify_jobs.h"
#include "frontend/core/job_host.h"
#include "frontend/core/job_record.h"
#include "frontend/core/judged_job.h"
#include "frontend/core/verify_jobs.h"
#include "frontend/core/verify_outcome.h"
#include "frontend/os/process_runner.h"
#include "tests/frontend/unit/core/fake_job_host.h"
#include "tests/support/null_platform.h"

namespace qf {
namespace {

using Kind = ChipIdentity::Kind;

// Feeds the lines to one reader in the order the tool printed them, since a later signature line
// replaces an earlier one.
ChipIdentity AvrOf(const std::vector<std::string>& lines) {
  AvrIdentityReader reader;
  for (const std::string& line : lines) reader.Line(line);
  return reader.Identity();
}

TEST(ChipIdentity, AvrdudeSignatureLines) {
  // Silent means that no line told anything about the chip, while NoChip means the tool reached an
  // empty or dead socket. A signature needs all six hex digits, so "0x1e95" counts for nothing,
  // and the digits are kept in lower case. All zeros or all ones are no signature, and the name
  // avrdude guesses for them is dropped.
  struct Case {
    std::vector<std::string> Lines;
    Kind What;
    std::string Name, Detail;
  } cases[] = {
      {{"avrdude: device signature = 0x1e950f (probably m328p)"}, Kind::Named, "1e950f", "m328p"},
      {{"avrdude: Device signature = 0x1E930B"}, Kind::Named, "1e930b", ""},  // older avrdude
      // Retries while the socket reads blank; the last line counts.
      {{"avrdude: device signature = 0x000000 (retrying)", "avrdude: device signature = 0x000000",
        "avrdude error: Yikes!  Invalid device signature."},
       Kind::NoChip,
       "000000",
       ""},
      {{"avrdude: device signature = 0xffffff (probably .xmega)"}, Kind::NoChip, "ffffff", ""},
      {{"avrdude: device signature = 0x000000 (retrying)",
        "avrdude: device signature = 0x1e930b (probably t85)"},
       Kind::Named,
       "1e930b",
       "t85"},
      // Without -F avrdude stops at a chip that does not answer, before a signature line.
      {{"avrdude error: initialization failed, rc=-1"}, Kind::NoChip, "", ""},
      {{"avrdude: device signature = 0x1e95"}, Kind::Silent, "", ""},
      {{"avrdude: stk500v2_ReceiveMessage(): timeout"}, Kind::Silent, "", ""},
  };
  for (const Case& c : cases) {
    const ChipIdentity id = AvrOf(c.Lines);
    // The last line labels the case in a failure, so each case needs at least one line.
    EXPECT_EQ(id.What, c.What) << c.Lines.back();
    EXPECT_EQ(id.Name, c.Name) << c.Lines.back();
    EXPECT_EQ(id.Detail, c.Detail) << c.Lines.back();
  }
}

TEST(ChipIdentity, AvrSentencesAndTheSelection) {
  // The second argument is the clock option as it stands on the command line, with its leading
  // space. It is quoted only in the sentence for a chip that does not answer.
  const auto m328p =
      AvrIdentifyOutcome(AvrOf({"avrdude: device signature = 0x1e950f (probably m328p)"}), " -B 1");
  EXPECT_EQ(m328p.Text, "atmega328p (signature 1e950f), selected");
  // Select is an index into the AVR device table, the same number the settings store; 31 is the
  // atmega328p.
  EXPECT_EQ(m328p.Select, std::optional<std::uint32_t>(31));
  EXPECT_TRUE(m328p.Found);

  // One signature, two parts of the list: both named, nothing selected.
  const struct {
    const char* Line;
    const char* Text;
  } shared[] = {
      {"device signature = 0x1e9381", "at90pwm2 or at90pwm3 (signature 1e9381)"},
      {"device signature = 0x1e9383", "at90pwm2b or at90pwm3b (signature 1e9383)"},
      {"device signature = 0x1e9782", "at90usb1286 or at90usb1287 (signature 1e9782)"},
      {"device signature = 0x1e9682", "at90usb646 or at90usb647 (signature 1e9682)"},
  };
  // The signature cannot tell the two parts apart, so the choice is left to the user. Found is
  // still true, because a chip did answer.
  for (const auto& s : shared) {
    const auto outcome = AvrIdentifyOutcome(AvrOf({s.Line}), " -B 1");
    EXPECT_EQ(outcome.Text, std::string(s.Text) + ": choose one");
    EXPECT_FALSE(outcome.Select);
    EXPECT_TRUE(outcome.Found);
  }

  // This signature is close to the atmega328p's 1e950f but belongs to no row of the table, so
  // avrdude's own name is shown in its place. The name "Unknown" says nothing and is left out of
  // the next sentence.
  const auto m328 =
      AvrIdentifyOutcome(AvrOf({"device signature = 0x1e9514 (probably m328)"}), " -B 1");
  EXPECT_EQ(m328.Text, "signature 1e9514 (m328 to avrdude), not in the list");
  EXPECT_FALSE(m328.Select);
  EXPECT_EQ(AvrIdentifyOutcome(AvrOf({"device signature = 0x1e9999 (probably Unknown)"}), "").Text,
            "signature 1e9999, not in the list");

  const auto empty = AvrIdentifyOutcome(AvrOf({"device signature = 0x000000"}), " -B 10");
  EXPECT_EQ(empty.Text, "no chip answers: empty socket, or a clock too slow for -B 10");
  EXPECT_FALSE(empty.Found);
  // With no clock option to quote, the sentence speaks of the ISP clock in general.
  EXPECT_NE(AvrIdentifyOutcome(AvrOf({"device signature = 0xffffff"}), "")
                .Text.find("too slow for the ISP clock"),
            std::string::npos);
  EXPECT_EQ(
      AvrIdentifyOutcome(AvrOf({"avrdude error: initialization failed, rc=-1"}), " -B 1").Text,
      "no chip answers: empty socket, or a clock too slow for -B 1");
  EXPECT_EQ(AvrIdentifyOutcome(AvrOf({}), " -B 1").Text, "");  // the tool's status says it
}

TEST(ChipIdentity, PicAndMcsLines) {
  // Found tells whether the chip could be identified, not whether one is present: a chip without a
  // device ID gives false, while an unsupported ID or a name missing from the list gives true.
  // Select needs a name from the table, compared without regard to case, so "PIC12F675" gives
  // index 1. A failure to reach the programmer gives an empty text, which leaves the verdict to
  // the exit status.
  struct Case {
    std::string Line;
    std::string Text;
    bool Found;
    std::optional<std::uint32_t> Select;
  } pic[] = {
      {"Device pic16f628a, program memory: 2048 words, data memory: 128 bytes.",
       "pic16f628a, selected", true, 11},
      {"Device PIC12F675, program memory: 1024 words, data memory: 128 bytes.",
       "pic12f675, selected", true, 1},
      {"Device pic16f1847, program memory: 8192 words, data memory: 256 bytes.",
       "pic16f1847, not in the list", true, std::nullopt},
      {"No device in the programmer or programming voltage is not available.",
       "no chip found: empty socket, or no 13 V programming supply", false, std::nullopt},
      {"Cannot autodetect: device in programmer does not have an identifier.",
       "the chip has no device ID (PIC16F84, 16F84A): choose it", false, std::nullopt},
      {"Unsupported device in programmer, ID = 1234.",
       "device ID 1234, a chip the programmer does not support", true, std::nullopt},
      {"quillpic: did not find a compatible PIC programmer on /dev/ttyUSB0: no answer", "", false,
       std::nullopt},
  };
  for (const Case& c : pic) {
    // A fresh reader for each case, so that nothing found in one line carries over to the next.
    PicIdentityReader reader;
    reader.Line(c.Line);
    const IdentifyOutcome outcome = PicIdentifyOutcome(reader.Identity());
    EXPECT_EQ(outcome.Text, c.Text) << c.Line;
    EXPECT_EQ(outcome.Found, c.Found) << c.Line;
    EXPECT_EQ(outcome.Select, c.Select) << c.Line;
  }

  // The exit status is needed as well as the lines: a run that ends with 0 but prints no device
  // line met an unknown code, while one that fails without a word about the chip gives an empty
  // text.
  struct McsCase {
    std::vector<std::string> Lines;
    int Status;
    std::string Text;
  } mcs[] = {
      {{"waiting for sync. adapter...", "", "Device   : AT89S52", "pagemode : not used"},
       0,
       "AT89S52"},
      {{"waiting for sync. adapter...", "", "Target device did not answer..."},
       1,
       "no chip answers: empty socket, or the Uno runs no MCS Flasher"},
      // A code hexmuleide does not know: no device line, and the run still ends well.
      {{"waiting for sync. adapter...", ""}, 0, "a device code hexmuleide does not know"},
      {{"waiting for sync. adapter..."}, 1, ""},
  };
  for (const McsCase& c : mcs) {
    McsIdentityReader reader;
    for (const std::string& line : c.Lines) reader.Line(line);
    EXPECT_EQ(McsIdentifyOutcome(reader.Identity(c.Status)).Text, c.Text) << c.Lines.back();
  }
}

#ifdef QF_AVRDUDE
// Every row against avrdude's own part descriptions: ".pt <desc> id "m328p"" and
// ".pt <desc> signature 0x1e 0x95 0x0f".
TEST(AvrSignatures, AreAvrdudes) {
  std::string output;
  RunProcess({QF_AVRDUDE, "-p", "*/St"}, OutputMode::Merged,
             [&output](std::string_view chunk) { output += chunk; });
  // The id and the signature of a part stand on separate lines that share only the description, so
  // both are collected under it and joined once all the output is read.
  std::map<std::string, std::string> idOf, signatureOf;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::vector<std::string> fields;
    std::string field;
    // The added tab closes the last field through the same branch as the others. Without it the
    // fourth field, which holds the value, would be lost and each line skipped as too short.
    for (char c : output.substr(at, end - at) + "\t") {
      if (c == '\t') {
        fields.push_back(field);
        field.clear();
      } else {
        field.push_back(c);
      }
    }
    at = end + 1;
    // The size is tested first, so the fields up to index 3 can be read below.
    if (fields.size() < 4 || fields[0] != ".pt") continue;
    // Takes the quotes off the id: "m328p" with its quotes is 7 characters, and 5 are kept from
    // position 1.
    if (fields[2] == "id") idOf[fields[1]] = fields[3].substr(1, fields[3].size() - 2);
    if (fields[2] == "signature") signatureOf[fields[1]] = fields[3];
  }
  std::map<std::string, std::string> byId;
  // A part without a signature line gets an empty text here, which fails the comparison below if
  // the table lists that part.
  for (const auto& [desc, id] : idOf) byId[id] = signatureOf[desc];
  // If avrdude could not run or printed another format, the test ends here with one message
  // instead of failing on every row.
  ASSERT_GT(byId.size(), 100u) << "no part list from " << QF_AVRDUDE;
  for (std::uint32_t i = 0; i < kAvrDeviceCount; ++i) {
    const AvrSignatureRow& row = kAvrSignatures[i];
    // The signature table runs parallel to the device table: row i of both must be the same part,
    // or a found signature would select the wrong device.
    EXPECT_STREQ(row.PartId, kAvrDevices[i].PartId) << i;
    char text[32];
    // Two lower-case digits per byte, as avrdude prints them: "0x1e 0x95 0x0f" is 14 characters
    // and fits the buffer.
    std::snprintf(text, sizeof text, "0x%02x 0x%02x 0x%02x", row.Bytes[0], row.Bytes[1],
                  row.Bytes[2]);
    // An id avrdude does not list yields an empty text, so the row fails here and the loop goes on
    // to the next.
    EXPECT_EQ(byId[row.PartId], text) << row.PartId;
  }
}
#endif

// A tool that prints what it is given and ends with a status; keeps the words it was run with.
class ScriptedPlatform : public NullPlatform {
 public:
  // Output and Status stay in force for later runs until the test sets them again.
  std::string Output;
  int Status = 0;
  std::vector<std::vector<std::string>> Runs;
  std::vector<std::string> Labels;
  // Hands over the whole output as a single chunk, so the job itself has to split it into lines.
  // The words and the label are stored at the same index, one entry for each run.
  RunResult Run(const std::vector<std::string>& words, OutputMode, const OutputSink& out) override {
    Runs.push_back(words);
    Labels.push_back(CurrentJobLabel());
    out(Output);
    RunResult result;
    result.ExitStatus = Status;
    return result;
  }
};

// Refuses every question: these jobs ask none.
class ScriptedHost : public FakeJobHost {
 public:
  // Both kinds of question are answered with no, so a job that did ask would not get its consent
  // and the expected run or verdict would be missing.
  ScriptedHost() {
    Answer = false;
    Confirm = false;
  }
  // The host owns the tool and hands out a reference to it, so a test can script it and look at
  // its runs through the same object.
  ScriptedPlatform tool;
  Platform& System() override { return tool; }
};

using Words = std::vector<std::string>;

// The part handed to avrdude is the one selected so far, here m328p, although the socket holds
// another. The option -F makes avrdude go on past the wrong signature, so the run can end well and
// still name the chip.
TEST(IdentifyJobs, AvrSelectsTheChipFoundInTheDialogsOwnList) {
  ScriptedHost host;
  host.App.Current.Record.IspClockIndex = 2;  // -B 10
  host.App.Current.Record.AvrFlash.DeviceIndex = 31;
  host.tool.Output =
      "avrdude: device signature = 0x1e930b (probably t85)\n"
      "avrdude warning: expected signature for ATmega328P is 1E 95 0F\n";
  // The second argument decides which dialog's list is changed and which label the job carries.
  IdentifyAvr(host, AvrList::Flash);
  EXPECT_EQ(host.tool.Runs.back(), (Words{"avrdude", "-c", "stk500v2", "-V", "-b", "115200", "-p",
                                          "m328p", "-P", "/dev/ttyUSB0", "-B", "10", "-F"}));
  EXPECT_EQ(host.tool.Labels.back(), "F5 AVR identify");
  EXPECT_EQ(host.App.Current.Record.AvrFlash.DeviceIndex, 66u);  // attiny85
  EXPECT_EQ(host.App.Current.Record.Fuse.DeviceIndex, 31u);      // the other list stays
  EXPECT_EQ(host.App.Verdict, "Identify done: attiny85 (signature 1e930b), selected");
  // The verdict shown is also the last line of the log, so the two must not be worded apart.
  EXPECT_EQ(host.LastLine(), host.App.Verdict);

  // The fuse dialog asks at its own clock; a shared signature leaves its list as it was.
  host.tool.Output = "avrdude: device signature = 0x1e9381\n";
  IdentifyAvr(host, AvrList::Fuses);
  // Compares only the last three words, the clock and the -F.
  EXPECT_EQ(Words(host.tool.Runs.back().end() - 3, host.tool.Runs.back().end()),
            (Words{"-B", "10", "-F"}));
  EXPECT_EQ(host.tool.Labels.back(), "F4 AVR identify");
  EXPECT_EQ(host.App.Current.Record.Fuse.DeviceIndex, 31u);

  // An empty socket: avrdude fails, the verdict says why.
  host.tool.Output =
      "avrdude error: initialization failed, rc=-1\navrdude: device signature = 0x000000\n";
  // The signature line with zeros decides the sentence, while the status makes the run a failure.
  host.tool.Status = 1;
  IdentifyAvr(host, AvrList::Flash);
  EXPECT_EQ(host.App.Verdict,
            "Identify FAILED: no chip answers: empty socket, or a clock too slow for -B 10");
  // The index is still 66 from the first run: an empty socket does not clear or reset the
  // selection.
  EXPECT_EQ(host.App.Current.Record.AvrFlash.DeviceIndex, 66u);
}

TEST(IdentifyJobs, PicAsksTheChipAndMcsNamesIt) {
  ScriptedHost host;
  host.App.Current.Record.Pic.DeviceIndex = 4;  // pic16f84: not handed to the tool
  host.tool.Output = "Device pic16f628a, program memory: 2048 words, data memory: 128 bytes.\n";
  IdentifyPic(host);
  // No -d word is passed, unlike in the verify job, so the tool detects the chip instead of
  // expecting the stored one.
  EXPECT_EQ(host.tool.Runs.back(), (Words{"ardpicprog", "--speed", "19200", "-p", "/dev/ttyUSB0"}));
  EXPECT_EQ(host.App.Current.Record.Pic.DeviceIndex, 11u);

  host.tool.Output = "Cannot autodetect: device in programmer does not have an identifier.\n";
  host.tool.Status = 76;
  IdentifyPic(host);
  // Still the index set by the run before: a chip that cannot be named leaves the list alone.
  EXPECT_EQ(host.App.Current.Record.Pic.DeviceIndex, 11u);
  EXPECT_EQ(host.App.Verdict,
            "Identify FAILED: the chip has no device ID (PIC16F84, 16F84A): choose it");

  host.tool.Output = "waiting for sync. adapter...\n\nDevice   : AT89S52\npagemode : not used\n";
  host.tool.Status = 0;
  IdentifyMcs(host);
  // The "-" stands in the place where the verify job passes its file name.
  EXPECT_EQ(host.tool.Runs.back(), (Words{"hexmuleide", "id", "/dev/ttyUSB0", "-", "nowait"}));
  EXPECT_EQ(host.tool.Labels.back(), "F7 MCS identify");
  EXPECT_EQ(host.App.Verdict, "Identify done: AT89S52");

  // A tool that says nothing about the chip: the usual verdict, with the jumper hint.
  host.tool.Output = "waiting for sync. adapter...\n\nTarget device did not answer...\n";
  host.tool.Status = 1;
  IdentifyMcs(host);
  EXPECT_EQ(host.App.Verdict,
            "Identify FAILED: no chip answers: empty socket, or the Uno runs no MCS Flasher");
  host.tool.Output = "hexmulen: cannot use serial port /dev/ttyUSB0: no such file\n";
  // The line is about the serial port and not about a chip, so the verdict falls back to the
  // program's name and its exit status.
  IdentifyMcs(host);
  EXPECT_EQ(host.App.Verdict, "Identify FAILED: hexmuleide ended with status 1");
}

// A tool stopped from the keyboard or ended by a signal gets the usual verdict, whatever its
// output said before.
TEST(JudgedVerdict, AStoppedToolKeepsTheUsualLines) {
  const JobAction verify{"Verify", false};
  // This outcome is a success on purpose. It is used after a normal end and has to give way as
  // soon as the run was stopped or never started.
  const JobOutcome equal{"the chip equals a.hex", true};
  EXPECT_EQ(JudgedVerdictLines(verify, "avrdude", {}, equal),
            (Words{"Verify done: the chip equals a.hex"}));
  RunResult stopped;
  // 143 is 128 + 15, the shell's way of writing an end by signal 15, SIGTERM.
  stopped.ExitStatus = 143;
  stopped.Signal = 15;
  stopped.StopAsked = true;
  // Not "the file may be incomplete": these jobs write no file.
  EXPECT_EQ(JudgedVerdictLines(verify, "avrdude", stopped, equal),
            (Words{"avrdude was ended by SIGTERM: nothing was written",
                   "Verify FAILED: avrdude was ended by SIGTERM"}));
  RunResult missing;
  // 127 is the status shells use for a command not found. The start error makes the verdict say
  // that the tool never ran, instead of quoting the number.
  missing.ExitStatus = 127;
  missing.StartError = "No such file or directory";
  EXPECT_EQ(JudgedVerdictLines(verify, "hexmuleide", missing, equal).back(),
            "Verify FAILED: hexmuleide could not be started");
}

TEST(VerifyOutcome, EachToolsLines) {
  struct Case {
    std::vector<std::string> Lines;
    std::string Text;
    bool Worked;
  } cases[] = {
      {{"avrdude: verifying flash memory against /h/blink.hex",
        "avrdude: 2 bytes of flash verified"},
       "the chip equals blink.hex (2 bytes)",
       true},
      {{"avrdude warning: verification mismatch",
        "        device 0xff != input 0x11 at addr 0x0002 (error)",
        "avrdude error: verification mismatch"},
       "blink.hex differs at 0x0002 (chip FF, file 11)",
       false},
      // Older avrdude: the address, and the values on the next line.
      {{"avrdude: verification error, first mismatch at byte 0x1f00", "         0xff != 0x0c",
        "avrdude: verification error; content mismatch"},
       "blink.hex differs at 0x1F00 (chip FF, file 0C)",
       false},
      {{"Verify: equal, 600 bytes of /h/blink.hex", "hexmule done, thank you"},
       "the chip equals blink.hex (600 bytes)",
       true},
      {{"Verify: /h/my differs at 0x1.hex differs at 0x0123 (chip FF, file 3A), 2 of 600 bytes"},
       "blink.hex differs at 0x0123 (chip FF, file 3A), 2 of 600 bytes",
       false},
      {{"Verify: equal, 2181 words of led.hex"}, "the chip equals blink.hex (2181 words)", true},
      {{"Verify: led.hex differs at 0x2105 (data memory: chip 0093, file 0092), 2 of 2181 words"},
       "blink.hex differs at 0x2105 (data memory: chip 0093, file 0092), 2 of 2181 words",
       false},
  };
  for (const Case& c : cases) {
    VerifyReader reader;
    for (const std::string& line : c.Lines) reader.Line(line);
    // One reader understands the lines of all three tools, so a single outcome function serves for
    // every case. The identity is a default one, which leaves the reader's result to decide.
    const JobOutcome outcome = McsVerifyOutcome(reader.Result(), {}, "/h/blink.hex");
    EXPECT_EQ(outcome.Text, c.Text) << c.Lines.front();
    EXPECT_EQ(outcome.Worked, c.Worked) << c.Lines.front();
  }
}

TEST(VerifyOutcome, AnotherChipOrNoneIsSaidInsteadOfTheTools) {
  // A reader that got no lines has no result, so each sentence below has to come from the chip's
  // identity.
  VerifyReader none;
  AvrIdentityReader t85;
  t85.Line("avrdude: device signature = 0x1e930b (probably t85)");
  // The name in brackets is found by looking up the signature in the table, as the line's own name
  // is only "t85".
  EXPECT_EQ(AvrVerifyOutcome(none.Result(), t85.Identity(), "atmega328p", "b.hex", " -B 1").Text,
            "not the atmega328p: the chip's signature is 1e930b (attiny85)");
  // The part asked for, failing elsewhere: its status says it.
  EXPECT_EQ(AvrVerifyOutcome(none.Result(), t85.Identity(), "attiny85", "b.hex", " -B 1").Text, "");
  AvrIdentityReader pwm;
  pwm.Line("avrdude: device signature = 0x1e9381");
  // The signature 1e9381 belongs to the at90pwm2 and the at90pwm3. The chip asked for is one of
  // them, so it must not be called the wrong one.
  EXPECT_EQ(AvrVerifyOutcome(none.Result(), pwm.Identity(), "at90pwm3", "b.hex", "").Text, "");
  AvrIdentityReader empty;
  empty.Line("avrdude error: initialization failed, rc=-1");
  EXPECT_EQ(AvrVerifyOutcome(none.Result(), empty.Identity(), "atmega328p", "b.hex", " -B 1").Text,
            "no chip answers: empty socket, or a clock too slow for -B 1");

  PicIdentityReader other;
  // With an expected chip on the command line the tool names both chips in one line, and the
  // sentence needs both.
  other.Line("Expecting pic16f628a but found pic16f648a.");
  EXPECT_EQ(PicVerifyOutcome(none.Result(), other.Identity(), "b.hex").Text,
            "the chip is a pic16f648a, not the pic16f628a");
  PicIdentityReader socket;
  socket.Line("No device in the programmer or programming voltage is not available.");
  EXPECT_EQ(PicVerifyOutcome(none.Result(), socket.Identity(), "b.hex").Text,
            "no chip found: empty socket, or no 13 V programming supply");

  McsIdentityReader mcs;
  mcs.Line("Target device did not answer...");
  EXPECT_EQ(McsVerifyOutcome(none.Result(), mcs.Identity(1), "b.hex").Text,
            "no chip answers: empty socket, or the Uno runs no MCS Flasher");
}

TEST(VerifyJobs, CommandsAndVerdicts) {
  ScriptedHost host;
  host.App.Current.Record.AvrFlash.DeviceIndex = 31;
  host.App.Current.Record.AvrFlash.FileName = "/h/a:b.hex";
  // Index 0 gives "-B 1" in the command, as index 2 gave "-B 10" in the identify test.
  host.App.Current.Record.IspClockIndex = 0;
  host.tool.Output = "avrdude: 2 bytes of flash verified\n";
  VerifyAvrFlash(host);
  // The file name holds a colon, so the closing ":i" has to be there to mark the format after the
  // last one. There is no -F as in the identify job.
  EXPECT_EQ(host.tool.Runs.back(),
            (Words{"avrdude", "-c", "stk500v2", "-V", "-b", "115200", "-p", "m328p", "-P",
                   "/dev/ttyUSB0", "-B", "1", "-U", "flash:v:/h/a:b.hex:i"}));
  EXPECT_EQ(host.tool.Labels.back(), "F5 AVR verify");
  EXPECT_EQ(host.App.Verdict, "Verify done: the chip equals a:b.hex (2 bytes)");

  host.App.Current.Record.Pic.DeviceIndex = 11;
  host.App.Current.Record.Pic.FileName = "/h/led.hex";
  host.tool.Output =
      "Verify: led.hex differs at 0x0000 (program memory: chip 3FFF, file 2800), 1 of 1 words\n";
  // The verdict quotes the tool's line about the difference; the status 2 does not appear in it.
  host.tool.Status = 2;
  VerifyPic(host);
  // Here the stored chip goes along after -d, index 11 being the pic16f628a, so a different one in
  // the socket can be reported.
  EXPECT_EQ(host.tool.Runs.back(), (Words{"ardpicprog", "--verify", "--speed", "19200", "-d",
                                          "pic16f628a", "-p", "/dev/ttyUSB0", "-i", "/h/led.hex"}));
  EXPECT_EQ(
      host.App.Verdict,
      "Verify FAILED: led.hex differs at 0x0000 (program memory: chip 3FFF, file 2800), 1 of 1 "
      "words");

  host.App.Current.Record.McsFileName = "/h/blink.ihx";
  host.tool.Output = "Verify: equal, 3 bytes of /h/blink.ihx\n";
  host.tool.Status = 0;
  VerifyMcs(host);
  EXPECT_EQ(host.tool.Runs.back(),
            (Words{"hexmuleide", "vf", "/dev/ttyUSB0", "/h/blink.ihx", "nowait"}));
  EXPECT_EQ(host.App.Verdict, "Verify done: the chip equals blink.ihx (3 bytes)");

  // No file: nothing runs.
  const std::size_t runs = host.tool.Runs.size();
  host.App.Current.Record.McsFileName.clear();
  VerifyMcs(host);
  // The count was taken before the call, so an equal count proves that no tool was started. An
  // empty name must be caught before the command is built.
  EXPECT_EQ(host.tool.Runs.size(), runs);
  EXPECT_EQ(host.App.Verdict, "No file chosen: nothing was run");
}

}  // namespace
}  // namespace qf
