// Which chip is in the socket: the tools' lines read, the sentences made of them, and the
// identify jobs against a scripted tool.
#include "frontend/core/chip_identity.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frontend/core/identify_jobs.h"
#include "frontend/core/job_host.h"
#include "frontend/core/job_record.h"
#include "frontend/os/process_runner.h"

namespace qf {
namespace {

using Kind = ChipIdentity::Kind;

// Feeds the lines to one reader in the order the tool prints them, so a later line can overrule an
// earlier one, and returns what the reader holds at the end.
ChipIdentity AvrOf(const std::vector<std::string>& lines) {
  AvrIdentityReader reader;
  for (const std::string& line : lines) reader.Line(line);
  return reader.Identity();
}

TEST(ChipIdentity, AvrdudeSignatureLines) {
  // Name is the signature as six lower-case hex digits, whatever case avrdude printed, and Detail
  // is avrdude's own "probably" guess. A blank signature, all zeros or all ones, keeps its digits
  // but drops the guess, as the .xmega case shows. Four digits are no signature at all: 0x1e95
  // leaves the identity Silent, the same as a timeout.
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
       Kind::NoChip, "000000", ""},
      {{"avrdude: device signature = 0xffffff (probably .xmega)"}, Kind::NoChip, "ffffff", ""},
      {{"avrdude: device signature = 0x000000 (retrying)",
        "avrdude: device signature = 0x1e930b (probably t85)"},
       Kind::Named, "1e930b", "t85"},
      // Without -F avrdude stops at a chip that does not answer, before a signature line.
      {{"avrdude error: initialization failed, rc=-1"}, Kind::NoChip, "", ""},
      {{"avrdude: device signature = 0x1e95"}, Kind::Silent, "", ""},
      {{"avrdude: stk500v2_ReceiveMessage(): timeout"}, Kind::Silent, "", ""},
  };
  // The last line labels a failure, so a case needs at least one line.
  for (const Case& c : cases) {
    const ChipIdentity id = AvrOf(c.Lines);
    EXPECT_EQ(id.What, c.What) << c.Lines.back();
    EXPECT_EQ(id.Name, c.Name) << c.Lines.back();
    EXPECT_EQ(id.Detail, c.Detail) << c.Lines.back();
  }
}

TEST(ChipIdentity, AvrSentencesAndTheSelection) {
  // The second argument is the clock option as it stands on the command line, leading space
  // included; it matters only for the sentences about a chip that did not answer.
  const auto m328p = AvrIdentifyOutcome(AvrOf({"avrdude: device signature = 0x1e950f (probably m328p)"}), " -B 1");
  EXPECT_EQ(m328p.Text, "atmega328p (signature 1e950f), selected in the list");
  // 31 is the place of the atmega328p in the device list, the index that makes the flash job below
  // pass "-p m328p".
  EXPECT_EQ(m328p.Select, std::optional<std::uint32_t>(31));
  EXPECT_TRUE(m328p.Found);

  // One signature, two parts of the list: both named, nothing selected.
  const struct {
    // These lines lack the "avrdude: " prefix: the reader looks for the signature text, not for
    // the start of the line.
    const char* Line;
    const char* Text;
  } shared[] = {
      {"device signature = 0x1e9381", "signature 1e9381, that of the at90pwm2 and the at90pwm3"},
      {"device signature = 0x1e9383", "signature 1e9383, that of the at90pwm2b and the at90pwm3b"},
      {"device signature = 0x1e9782", "signature 1e9782, that of the at90usb1286 and the at90usb1287"},
      {"device signature = 0x1e9682", "signature 1e9682, that of the at90usb646 and the at90usb647"},
  };
  // A chip was found, but the signature cannot tell the two parts apart. Found without Select is
  // how the outcome says so, and the user has to choose.
  for (const auto& s : shared) {
    const auto outcome = AvrIdentifyOutcome(AvrOf({s.Line}), " -B 1");
    EXPECT_EQ(outcome.Text, std::string(s.Text) + ": choose yours in the list");
    EXPECT_FALSE(outcome.Select);
    EXPECT_TRUE(outcome.Found);
  }

  // The m328 differs from the m328p in its signature, 1e9514 against 1e950f. The similar name must
  // not select the atmega328p, so the match goes by signature.
  const auto m328 = AvrIdentifyOutcome(AvrOf({"device signature = 0x1e9514 (probably m328)"}), " -B 1");
  EXPECT_EQ(m328.Text, "signature 1e9514 (m328 to avrdude), a part the list does not hold");
  EXPECT_FALSE(m328.Select);
  // avrdude's "Unknown" is no part name, so the sentence leaves out the "to avrdude" remark.
  EXPECT_EQ(AvrIdentifyOutcome(AvrOf({"device signature = 0x1e9999 (probably Unknown)"}), "").Text,
            "signature 1e9999, a part the list does not hold");

  const auto empty = AvrIdentifyOutcome(AvrOf({"device signature = 0x000000"}), " -B 10");
  EXPECT_EQ(empty.Text,
            "no chip answered (signature 000000): the socket is empty, or the chip's clock is too "
            "slow for -B 10");
  EXPECT_FALSE(empty.Found);
  // With no -B option to quote, the sentence speaks of the programmer's clock instead.
  EXPECT_NE(AvrIdentifyOutcome(AvrOf({"device signature = 0xffffff"}), "").Text.find("the programmer's ISP clock"),
            std::string::npos);
  // No signature was read here, so the sentence has no brackets with digits, unlike the blank
  // 000000 above.
  EXPECT_EQ(AvrIdentifyOutcome(AvrOf({"avrdude error: initialization failed, rc=-1"}), " -B 1").Text,
            "no chip answered: the socket is empty, or the chip's clock is too slow for -B 1");
  EXPECT_EQ(AvrIdentifyOutcome(AvrOf({}), " -B 1").Text, "");  // the tool's status says it
}

TEST(ChipIdentity, PicAndMcsLines) {
  // Found and Select answer different questions. Found is true when the programmer saw a chip it
  // could name or number, even one outside the list, as with the pic16f1847 or ID 1234; Select
  // holds a list index just when the list has the part. Names match without regard to case:
  // PIC12F675 gives pic12f675, index 1. A line about the port rather than the chip leaves the text
  // empty.
  struct Case {
    std::string Line;
    std::string Text;
    bool Found;
    std::optional<std::uint32_t> Select;
  } pic[] = {
      {"Device pic16f628a, program memory: 2048 words, data memory: 128 bytes.",
       "pic16f628a, selected in the list", true, 11},
      {"Device PIC12F675, program memory: 1024 words, data memory: 128 bytes.",
       "pic12f675, selected in the list", true, 1},
      {"Device pic16f1847, program memory: 8192 words, data memory: 256 bytes.",
       "pic16f1847, a part the list does not hold", true, std::nullopt},
      {"No device in the programmer or programming voltage is not available.",
       "no chip found: the socket is empty, or the 13 V programming supply is off", false, std::nullopt},
      {"Cannot autodetect: device in programmer does not have an identifier.",
       "the chip has no device ID, as the PIC16F84 and 16F84A: choose yours in the list", false,
       std::nullopt},
      {"Unsupported device in programmer, ID = 1234.",
       "device ID 1234, a chip the programmer does not support", true, std::nullopt},
      {"quillpic: did not find a compatible PIC programmer on /dev/ttyUSB0: no answer", "", false,
       std::nullopt},
  };
  for (const Case& c : pic) {
    // A new reader for each line, so that no case inherits the chip of the one before.
    PicIdentityReader reader;
    reader.Line(c.Line);
    const IdentifyOutcome outcome = PicIdentifyOutcome(reader.Identity());
    EXPECT_EQ(outcome.Text, c.Text) << c.Line;
    EXPECT_EQ(outcome.Found, c.Found) << c.Line;
    EXPECT_EQ(outcome.Select, c.Select) << c.Line;
  }

  // The exit status is part of the evidence here. A device code without a name prints no line of
  // its own, so it shows only as a run that ended with 0 and named no device. The same silence
  // with status 1 says nothing about the chip and gives an empty text.
  struct McsCase {
    std::vector<std::string> Lines;
    int Status;
    std::string Text;
  } mcs[] = {
      {{"waiting for sync. adapter...", "", "Device   : AT89S52", "pagemode : not used"}, 0, "AT89S52"},
      {{"waiting for sync. adapter...", "", "Target device did not answer..."}, 1,
       "no chip answered: the socket is empty, or the Uno does not run the MCS Flasher"},
      // A code hexmuleide does not know: no device line, and the run still ends well.
      {{"waiting for sync. adapter...", ""}, 0,
       "the chip answered with a device code hexmuleide does not know"},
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
  // Chunks can break anywhere, even inside a line, so the output is gathered whole before it is
  // split.
  RunProcess({QF_AVRDUDE, "-p", "*/St"}, OutputMode::Merged,
             [&output](std::string_view chunk) { output += chunk; });
  // A part's id and signature come on separate lines, with the description as their common key.
  // Both maps are filled first and joined afterwards, so the order of the lines does not matter.
  std::map<std::string, std::string> idOf, signatureOf;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    // A last line without a newline still counts; at then moves past the end and the loop stops.
    if (end == std::string::npos) end = output.size();
    std::vector<std::string> fields;
    std::string field;
    // The added tab closes the last field, which would otherwise be lost: four fields need four
    // tabs, and the line has three.
    for (char c : output.substr(at, end - at) + "\t") {
      if (c == '\t') {
        fields.push_back(field);
        field.clear();
      } else {
        field.push_back(c);
      }
    }
    at = end + 1;
    if (fields.size() < 4 || fields[0] != ".pt") continue;
    // The id is printed in quotes: "m328p" with them is 7 characters, and 5 are kept from position
    // 1.
    if (fields[2] == "id") idOf[fields[1]] = fields[3].substr(1, fields[3].size() - 2);
    if (fields[2] == "signature") signatureOf[fields[1]] = fields[3];
  }
  std::map<std::string, std::string> byId;
  for (const auto& [desc, id] : idOf) byId[id] = signatureOf[desc];
  // Stops here when avrdude gave no usable list; going on would report a mismatch for each device
  // and hide the cause.
  ASSERT_GT(byId.size(), 100u) << "no part list from " << QF_AVRDUDE;
  for (std::uint32_t i = 0; i < kAvrDeviceCount; ++i) {
    const AvrSignatureRow& row = kAvrSignatures[i];
    // The signature table runs parallel to the device table, so row i of both must name the same
    // part.
    EXPECT_STREQ(row.PartId, kAvrDevices[i].PartId) << i;
    char text[32];
    // Builds the very text avrdude prints, two digits to a byte: 0x1e, 0x95, 0x0f becomes "0x1e
    // 0x95 0x0f". The leading zero matters, as the comparison is between strings.
    std::snprintf(text, sizeof text, "0x%02x 0x%02x 0x%02x", row.Bytes[0], row.Bytes[1], row.Bytes[2]);
    EXPECT_EQ(byId[row.PartId], text) << row.PartId;
  }
}
#endif

// A tool that prints what it is given and ends with a status; keeps the words it was run with.
class ScriptedPlatform : public Platform {
 public:
  // Output and Status stay in force until a test changes them, so one setting can serve several
  // runs. Runs and Labels grow by one entry per run, and back() is the latest.
  std::string Output;
  int Status = 0;
  std::vector<std::vector<std::string>> Runs;
  std::vector<std::string> Labels;
  RunResult Run(const std::vector<std::string>& words, OutputMode, const OutputSink& out) override {
    Runs.push_back(words);
    // The label is taken while the tool runs, since it belongs to the job under way.
    Labels.push_back(CurrentJobLabel());
    // The whole output goes out as one chunk, often with several lines in it, so the job has to
    // split it itself.
    out(Output);
    RunResult result;
    result.ExitStatus = Status;
    return result;
  }
  bool FileExists(const std::string&) override { return false; }
  // Any port counts as present, so the tests need no serial device.
  PortState CheckPort(const std::string&) override { return PortState::Present; }
  void InDirectory(const std::string&, const std::function<void()>& body) override { body(); }
  std::unique_ptr<TempImageFile> CreateTempImageFile(std::string&) override { return nullptr; }
};

// Stands in for the program around a job: the tests set up state and tool, run the job and look at
// both afterwards. Questions are answered with no and no file is chosen, so nothing waits for a
// user.
class ScriptedHost : public JobHost {
 public:
  AppState state;
  ScriptedPlatform tool;
  AppState& State() override { return state; }
  Platform& System() override { return tool; }
  bool MessagesOpen() const override { return true; }
  void ShowMessages() override {}
  void ShowTopOfMessages() override {}
  void ShowEndOfMessages() override {}
  void ShowInfo(const std::string&) override {}
  bool AskWarning(const std::string&) override { return false; }
  bool ConfirmFuseWrite(const std::string&, const std::string&) override { return false; }
  std::string SelectHexFile() override { return {}; }
  // Needs a log with at least one line, or Count() - 1 has no line to name.
  std::string LastLine() const { return state.Log.Line(state.Log.Count() - 1); }
};

using Words = std::vector<std::string>;

TEST(IdentifyJobs, AvrSelectsTheChipFoundInTheDialogsOwnList) {
  ScriptedHost host;
  host.state.Current.Record.IspClockIndex = 2;  // -B 10
  host.state.Current.Record.AvrFlash.DeviceIndex = 31;
  host.tool.Output = "avrdude: device signature = 0x1e930b (probably t85)\n"
                     "avrdude warning: expected signature for ATmega328P is 1E 95 0F\n";
  IdentifyAvr(host, AvrList::Flash);
  // The words carry the m328p that was selected before, although the socket holds a t85. -F lets
  // avrdude carry on past the mismatch, so the signature gets printed and the run can end with
  // status 0.
  EXPECT_EQ(host.tool.Runs.back(), (Words{"avrdude", "-c", "stk500v2", "-V", "-b", "115200", "-p", "m328p",
                                          "-P", "/dev/ttyUSB0", "-B", "10", "-F"}));
  EXPECT_EQ(host.tool.Labels.back(), "F5 AVR identify");
  EXPECT_EQ(host.state.Current.Record.AvrFlash.DeviceIndex, 66u);  // attiny85
  EXPECT_EQ(host.state.Current.Record.Fuse.DeviceIndex, 31u);      // the other list stays
  // The part named is the one found, not the one the tool was told to expect.
  EXPECT_EQ(host.state.Verdict,
            "Identifying the chip done: attiny85 (signature 1e930b), selected in the list");
  EXPECT_EQ(host.LastLine(), host.state.Verdict);

  // The fuse dialog asks at its own clock; a shared signature leaves its list as it was.
  host.tool.Output = "avrdude: device signature = 0x1e9381\n";
  IdentifyAvr(host, AvrList::Fuses);
  // Only the last three words matter here: the clock and -F.
  EXPECT_EQ(Words(host.tool.Runs.back().end() - 3, host.tool.Runs.back().end()), (Words{"-B", "10", "-F"}));
  EXPECT_EQ(host.tool.Labels.back(), "F4 AVR identify");
  EXPECT_EQ(host.state.Current.Record.Fuse.DeviceIndex, 31u);

  // An empty socket: avrdude fails, the verdict says why.
  host.tool.Output = "avrdude error: initialization failed, rc=-1\navrdude: device signature = 0x000000\n";
  host.tool.Status = 1;
  IdentifyAvr(host, AvrList::Flash);
  // 48 characters reach just into "(signature". The bracket shows that the signature line counted
  // although an error line came first; the rest of the sentence is checked in the tests above.
  EXPECT_EQ(host.state.Verdict.substr(0, 48), "Identifying the chip FAILED: no chip answered (s");
  // Still the attiny85 of the first run: a failed identify leaves the selection alone.
  EXPECT_EQ(host.state.Current.Record.AvrFlash.DeviceIndex, 66u);
}

TEST(IdentifyJobs, PicAsksTheChipAndMcsNamesIt) {
  ScriptedHost host;
  host.state.Current.Record.Pic.DeviceIndex = 4;  // pic16f84: not handed to the tool
  host.tool.Output = "Device pic16f628a, program memory: 2048 words, data memory: 128 bytes.\n";
  IdentifyPic(host);
  // No part among the words, so the tool detects the chip itself. The selected pic16f84 would
  // defeat that, being a chip without a device ID.
  EXPECT_EQ(host.tool.Runs.back(), (Words{"ardpicprog", "--speed", "19200", "-p", "/dev/ttyUSB0"}));
  // From 4 to 11, the list's place for the pic16f628a.
  EXPECT_EQ(host.state.Current.Record.Pic.DeviceIndex, 11u);

  host.tool.Output = "Cannot autodetect: device in programmer does not have an identifier.\n";
  host.tool.Status = 76;
  IdentifyPic(host);
  // The 11 comes from the run before; a chip that cannot be told apart does not clear it.
  EXPECT_EQ(host.state.Current.Record.Pic.DeviceIndex, 11u);
  // The reader's sentence takes the place of the plain remark about the exit status, so 76 does
  // not appear.
  EXPECT_EQ(host.state.Verdict,
            "Identifying the chip FAILED: the chip has no device ID, as the PIC16F84 and 16F84A: "
            "choose yours in the list");

  host.tool.Output = "waiting for sync. adapter...\n\nDevice   : AT89S52\npagemode : not used\n";
  // Has to be put back by hand, as the 76 of the last run would turn this one into a failure.
  host.tool.Status = 0;
  IdentifyMcs(host);
  EXPECT_EQ(host.tool.Runs.back(), (Words{"hexmuleide", "id", "/dev/ttyUSB0", "-", "nowait"}));
  EXPECT_EQ(host.tool.Labels.back(), "F7 MCS identify");
  // MCS has no list to select from, so the verdict ends with the name.
  EXPECT_EQ(host.state.Verdict, "Identifying the chip done: AT89S52");

  // A tool that says nothing about the chip: the usual verdict, with the jumper hint.
  host.tool.Output = "waiting for sync. adapter...\n\nTarget device did not answer...\n";
  host.tool.Status = 1;
  IdentifyMcs(host);
  EXPECT_EQ(host.state.Verdict,
            "Identifying the chip FAILED: no chip answered: the socket is empty, or the Uno does "
            "not run the MCS Flasher");
  host.tool.Output = "hexmulen: cannot use serial port /dev/ttyUSB0: no such file\n";
  IdentifyMcs(host);
  // The status is still 1 from above. The reader finds nothing about a chip in a port error, its
  // text stays empty, and the verdict falls back to the tool's name and status.
  EXPECT_EQ(host.state.Verdict, "Identifying the chip FAILED: hexmuleide ended with status 1");
}

}  // namespace
}  // namespace qf
