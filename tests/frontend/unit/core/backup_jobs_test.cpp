// Backup and restore of an AVR against a fake avrdude (it reads a chip held in memory into the
// files it is given), and the record of jobs: what a command says about its job, and a log that
// cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "frontend/core/backup_commands.h"
#include "frontend/core/backup_jobs.h"
#include "frontend/core/backup_steps.h"
#include "frontend/core/job_record.h"
#include "frontend/core/memory_image.h"
#include "frontend/os/backup_files.h"
#include "frontend/os/job_record_file.h"
#include "tests/frontend/unit/core/fake_job_host.h"
#include "tests/support/null_platform.h"

namespace qf {
namespace {

using Words = std::vector<std::string>;

// Builds each command without running it and compares the words, so a folder such as "/t/my copy"
// is seen to stay inside one word. The last argument of AvrIdentityCommand, true here, adds -F;
// the same flag is false for the restore below, which has none.
TEST(BackupCommands, WordsOfEachFamily) {
  EXPECT_EQ(AvrIdentityCommand("m328p", "/dev/ttyS0", " -B 1", "/t/my copy", true).Words(),
            (Words{"avrdude",    "-c",
                   "stk500v2",   "-b",
                   "115200",     "-p",
                   "m328p",      "-P",
                   "/dev/ttyS0", "-B",
                   "1",          "-F",
                   "-U",         "lfuse:r:/t/my copy/lfuse.bin:r",
                   "-U",         "hfuse:r:/t/my copy/hfuse.bin:r",
                   "-U",         "efuse:r:/t/my copy/efuse.bin:r",
                   "-U",         "fuse:r:/t/my copy/fuse.bin:r",
                   "-U",         "lock:r:/t/my copy/lock.bin:r",
                   "-U",         "signature:r:/t/my copy/signature.bin:r"}));
  // The first 12 words are the fixed head of the command. Nine -U pairs follow, one for each
  // memory asked for, which makes 12 + 2 * 9 = 30 words.
  const Words all = AvrReadAllCommand("t85", "/dev/ttyS0", " -B 5", "b").Words();
  EXPECT_EQ(Words(all.begin(), all.begin() + 12),
            (Words{"avrdude", "-c", "stk500v2", "-b", "115200", "-p", "t85", "-P", "/dev/ttyS0",
                   "-B", "5", "-v"}));
  EXPECT_EQ(all.size(), 12u + 2 * 9);
  EXPECT_EQ(all.back(), "calibration:r:b/calibration.bin:r");
  // A restore step carries either a file or a value: the file is written in raw format with ":r",
  // the value as an immediate with ":m". The steps keep the order given, after the -e that erases
  // the chip.
  EXPECT_EQ(
      AvrRestoreCommand(
          "m328p", "/dev/ttyS0", " -B 1",
          {{"flash", "b/flash.bin", {}}, {"lfuse", {}, "0xe2"}, {"lock", "b/lock.bin", {}}}, false)
          .Words(),
      (Words{"avrdude", "-c", "stk500v2", "-b", "115200", "-p", "m328p", "-P", "/dev/ttyS0", "-B",
             "1", "-e", "-U", "flash:w:b/flash.bin:r", "-U", "lfuse:w:0xe2:m", "-U",
             "lock:w:b/lock.bin:r"}));
  // An empty part name leaves -d out altogether instead of passing an empty word.
  EXPECT_EQ(PicReadAllCommand("", "/dev/ttyS0", "/b/chip.hex").Display(),
            "ardpicprog --speed 19200 -p /dev/ttyS0 -o /b/chip.hex");
  EXPECT_EQ(PicRestoreCommand("pic12f675", "/dev/ttyS0", "/b c/chip.hex", false).Words(),
            (Words{"ardpicprog", "--erase", "--burn", "--speed", "19200", "-d", "pic12f675", "-p",
                   "/dev/ttyS0", "-i", "/b c/chip.hex"}));
  // The flag puts --force-calibration between --erase and --burn; the PIC restore test below
  // relies on that position.
  EXPECT_EQ(PicRestoreCommand("pic12f675", "/dev/ttyS0", "c.hex", true).Display(),
            "ardpicprog --erase --force-calibration --burn --speed 19200 -d pic12f675 -p "
            "/dev/ttyS0 -i c.hex");
  EXPECT_EQ(McsReadCommand("/dev/ttyS0", "/b/flash.hex").Words(),
            (Words{"hexmuleide", "rd", "/dev/ttyS0", "/b/flash.hex"}));
}

// Answers every question from a list, and keeps them.
class ScriptedPrompts : public BackupPrompts {
 public:
  // Taken from the front, one for each question. An entry without a value, or an exhausted list,
  // answers like a cancelled dialog, so a question the test did not foresee cannot block it.
  std::vector<std::optional<std::string>> Answers;
  std::vector<std::string> Asked;
  std::optional<std::string> AskText(const std::string& title, const std::string& text,
                                     const std::string&) override {
    Asked.push_back(title + ": " + text);
    if (Answers.empty()) return std::nullopt;
    auto answer = Answers.front();
    Answers.erase(Answers.begin());
    return answer;
  }
};

// avrdude for a chip held in memory: "-U m:r:file:r" writes the memory's bytes into file.
class FakeAvrdude : public NullPlatform {
 public:
  // Keyed by avrdude's memory name. A memory missing from the map gets no file when it is read,
  // which is how a part without that memory behaves.
  std::map<std::string, std::string> Chip;
  std::vector<Words> Runs;
  int Status = 0;  // with a status, nothing is read: no firmware answered
  // Handles the -U options from left to right, as they stand in the command. Fuse and lock writes
  // change Chip and are verified at once, and reads write files. Writes to flash and eeprom, and
  // the -e erase, leave Chip as it was, so the tests judge those by the words of the command.
  RunResult Run(const std::vector<std::string>& words, OutputMode, const OutputSink& out) override {
    Runs.push_back(words);
    // Printed even when the run fails. The backup takes the tool version and the firmware version
    // for its manifest from these two lines.
    out("avrdude: Version 7.1\n         Firmware Version Controller : 2.10\n");
    if (Status != 0) {
      RunResult failed;
      failed.ExitStatus = Status;
      return failed;
    }
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] != "-U") continue;
      const std::string& spec = words[i + 1];
      const std::size_t a = spec.find(':');
      const std::string memory = spec.substr(0, a);
      std::string written;  // a fuse or lock byte: the value, or a file of one byte
      // Recognises an immediate byte by its length. In "lfuse:w:0xe2:m" the first colon is at a =
      // 5 and the size is 14 = a + 9; the two hex digits start at a + 5 = 10 and give "e2".
      if (spec.compare(a, 3, ":w:") == 0 && spec.size() == a + 9 &&
          spec.compare(a + 3, 2, "0x") == 0) {
        written = std::string(1, static_cast<char>(std::stoul(spec.substr(a + 5, 2), nullptr, 16)));
      } else if (spec.compare(a, 3, ":w:") == 0 && memory != "flash" && memory != "eeprom") {
        // The path lies between the ":w:" and the last colon, which separates the format letter.
        // Searching from the end keeps the path whole whatever it contains.
        std::ifstream in(spec.substr(a + 3, spec.rfind(':') - a - 3), std::ios::binary);
        std::getline(in, written, '\0');
      }
      if (written.size() == 1) {
        // Verified as avrdude does; the bits in Keeps stay as the chip has them.
        const auto value = static_cast<std::uint8_t>(written[0]);
        // A memory not yet in the map counts as erased, 0xFF.
        const auto old = static_cast<std::uint8_t>(Chip[memory].empty() ? 0xFF : Chip[memory][0]);
        const auto keep = Keeps[memory];
        // Example: value 0xE2, old 0x62 and keep 0x80 give (0xE2 & 0x7F) | (0x62 & 0x80) = 0x62.
        // Bit 7 did not take, so the check below reports a mismatch.
        const auto now = static_cast<std::uint8_t>((value & ~keep) | (old & keep));
        Chip[memory] = std::string(1, static_cast<char>(now));
        out("avrdude: verifying " + memory + " memory against " + spec.substr(a + 3) + "\n");
        if (now != value) {
          char line[80];
          std::snprintf(line, sizeof line,
                        "        device 0x%02x != input 0x%02x at addr 0x0000 (error)\n", now,
                        value);
          out(std::string("avrdude warning: verification mismatch\n") + line);
          // Status 1 ends the run here, so the -U options after the failed one are not carried
          // out.
          RunResult failed;
          failed.ExitStatus = 1;
          return failed;
        }
        out("avrdude: 1 byte of " + memory + " verified\n");
        // Skips the read branch below, which is for ":r:" options.
        continue;
      }
      // Passes over flash and eeprom writes as well as reads of memories this chip lacks.
      if (spec.compare(a, 3, ":r:") != 0 || Chip.count(memory) == 0) continue;
      std::ofstream(spec.substr(a + 3, spec.rfind(':') - a - 3), std::ios::binary) << Chip[memory];
    }
    return {};
  }
  // For each memory, a mask of the bits that refuse to change; a memory without an entry accepts
  // every bit.
  std::map<std::string, std::uint8_t> Keeps;
};

// Warnings and the fuse guard's question are refused unless a test answers them (FuseAnswers).
class Host : public FakeJobHost {
 public:
  Host() {
    Answer = false;
    Confirm = false;
  }
  FakeAvrdude avrdude;
  Platform& System() override { return avrdude; }
};

// One fake chip, one temporary folder and one context serve both the backup and the restore of a
// test. A test usually calls BackUp, alters the chip or the copy, and then sets new Answers,
// because each job uses up its own.
class AvrBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Created());
    host_.App.Current.Record.AvrFlash.DeviceIndex = 31;  // m328p
    host_.App.Current.Record.AvrFlash.FileName = folder_.File("blink.hex");
    // The length is given because the data ends in a zero byte, which would otherwise end the
    // string after three bytes. Each test starts with this same chip, so a change made by one does
    // not reach the next.
    host_.avrdude.Chip = {{"flash", std::string("\x0c\x94\x34\x00", 4)},
                          {"eeprom", std::string(1024, '\x05')},
                          {"lfuse", "\xe2"},
                          {"hfuse", "\xd9"},
                          {"efuse", "\xff"},
                          {"lock", "\xff"},
                          {"signature", "\x1e\x95\x0f"},
                          {"calibration", "\x9a"}};
  }

  // Backs the chip up into <folder>/copy and returns the folder.
  std::string BackUp(const std::string& name = "copy") {
    prompts_.Answers = {folder_.File(name)};
    BackupChip(context_, BackupFamily::Avr);
    // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_NE(host_.LogText().find("Backup done"), std::string::npos) << host_.LogText();
    return folder_.File(name);
  }

  // Needs at least one run. The reference points into Runs, so it must not be kept across another
  // job, which may move the elements.
  const Words& LastRun() const { return host_.avrdude.Runs.back(); }

  TempFolder folder_{"qf-backup-test"};
  Host host_;
  PosixBackupFiles files_;
  ScriptedPrompts prompts_;
  // Declared last because it is built from the three members above, and members are constructed in
  // the order of their declaration.
  BackupContext context_{host_, files_, prompts_};
};

TEST_F(AvrBackupTest, BackupWritesAManifestOfEveryMemoryThePartHas) {
  const std::string folder = BackUp();
  std::ifstream in(folder + "/manifest.txt");
  std::stringstream text;
  text << in.rdbuf();
  const ManifestReading reading = ReadManifest(text.str());
  ASSERT_TRUE(reading.Manifest) << reading.Error;
  const BackupManifest& m = *reading.Manifest;
  EXPECT_EQ(m.Part, "m328p");
  EXPECT_EQ(m.Signature, "1e950f");
  // Taken from the "Version 7.1" line that the fake prints, and the firmware version below from
  // the line after it.
  EXPECT_EQ(m.Tools, (std::vector<std::string>{"avrdude 7.1"}));
  EXPECT_EQ(m.Firmware, "AVR Flasher (STK500v2), firmware version 2.10");
  EXPECT_FALSE(m.ReadProtected);
  std::vector<std::string> memories;
  for (const ManifestFile& f : m.Files) memories.push_back(f.Memory);
  // The fake's m328p has no single "fuse" byte: avrdude wrote no file for it.
  EXPECT_EQ(memories, (std::vector<std::string>{"flash", "eeprom", "lfuse", "hfuse", "efuse",
                                                "lock", "signature", "calibration"}));
  // The checksum is of the raw byte in the file, not of its hex text; a restore later compares the
  // files against it.
  EXPECT_EQ(*m.File("lfuse"), (ManifestFile{"lfuse", "lfuse.bin", Sha256Hex("\xe2")}));
  // The folder offered sits beside the F5 dialog's file.
  EXPECT_NE(prompts_.Asked[0].find("A new folder"), std::string::npos);
}

TEST_F(AvrBackupTest, ALockedChipIsSaidToBeReadProtected) {
  // 0xfc has its two lowest bits clear, and a cleared AVR lock bit is a programmed one, so the
  // flash can no longer be read truthfully. The backup is still made, but both the log and the
  // manifest have to say so.
  host_.avrdude.Chip["lock"] = "\xfc";
  BackUp();
  EXPECT_NE(host_.LogText().find("READ-PROTECTED (lock byte 0xfc)"), std::string::npos)
      << host_.LogText();
  std::ifstream in(folder_.File("copy/manifest.txt"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(ReadManifest(text.str()).Manifest->ReadProtected);
}

TEST_F(AvrBackupTest, AnExistingFolderIsNotBackedUpInto) {
  ::mkdir(folder_.File("copy").c_str(), 0700);
  prompts_.Answers = {folder_.File("copy")};
  BackupChip(context_, BackupFamily::Avr);
  // The refusal comes before avrdude is started, so an older backup in that folder cannot be
  // overwritten even in part.
  EXPECT_TRUE(host_.avrdude.Runs.empty());
  EXPECT_NE(host_.LogText().find("already exists"), std::string::npos);
}

TEST_F(AvrBackupTest, AFailedReadSaysWhichFirmwareAndLeavesNoEmptyFolder) {
  // With a status set the fake returns before it writes a file, so the folder made for the copy
  // stays empty and can be removed again.
  host_.avrdude.Status = 1;
  prompts_.Answers = {folder_.File("copy")};
  BackupChip(context_, BackupFamily::Avr);
  const std::string log = host_.LogText();
  EXPECT_NE(log.find("avrdude FAILED with status 1."), std::string::npos) << log;
  EXPECT_NE(log.find("The Uno must run the AVR Flasher (STK500v2) firmware"), std::string::npos);
  EXPECT_NE(log.find("is removed again"), std::string::npos) << log;
  EXPECT_FALSE(files_.Exists(folder_.File("copy")));
}

TEST_F(AvrBackupTest, RestoreWritesDifferingFusesOnlyWhenTheGuardsWriteIsChosenAndTheLockLast) {
  const std::string folder = BackUp();
  host_.avrdude.Chip["lfuse"] = "\x62";
  // The run that writes comes last because it sets the fake's lfuse to 0xe2; after it the chip
  // would no longer differ from the backup and there would be nothing to ask. The two refusals
  // before it show that saying no changes nothing and that the question comes again.
  for (const bool writes : {false, false, true}) {
    prompts_.Answers = {folder};
    prompts_.Asked.clear();
    host_.Confirmations.clear();
    // One answer for the single question expected. The lists are emptied each round so that index
    // 0 is always this round's question.
    host_.FuseAnswers = {writes};
    RestoreChip(context_, BackupFamily::Avr);
    ASSERT_EQ(prompts_.Asked.size(), 1u);  // the folder; the fuses are the guard's question
    ASSERT_EQ(host_.Confirmations.size(), 1u);
    EXPECT_NE(host_.Confirmations[0].find("lfuse: chip 0x62 -> backup 0xe2"), std::string::npos);
    EXPECT_EQ(host_.Confirmations[0].find("hfuse"),
              std::string::npos);  // equal bytes are not named
    // The guard's warning against the values just read, as F4 words it.
    EXPECT_NE(host_.Confirmations[0].find("lfuse E2 (was 62)"), std::string::npos)
        << host_.Confirmations[0];
    // 0x62 and 0xe2 differ in bit 7 alone, which is CKDIV8 on this part. A fuse bit set to 1 is
    // unprogrammed.
    EXPECT_NE(host_.Confirmations[0].find("CKDIV8 unprogrammed"), std::string::npos);
    // An empty word means that a plain yes is enough; only graver changes want the part name
    // typed.
    EXPECT_EQ(host_.TypedWords[0], "");
    const Words& w = LastRun();
    // Only the tail of the command is compared, from -e on, because the order counts there.
    // Refused fuses drop out of it while flash, eeprom and lock are still restored. The lock comes
    // last, since programmed lock bits can block the writes that follow them.
    Words expected{"-e", "-U", "flash:w:" + folder + "/flash.bin:r", "-U",
                   "eeprom:w:" + folder + "/eeprom.bin:r"};
    if (writes) expected.insert(expected.end(), {"-U", "lfuse:w:0xe2:m"});
    expected.insert(expected.end(), {"-U", "lock:w:" + folder + "/lock.bin:r"});
    EXPECT_EQ(Words(w.end() - static_cast<long>(expected.size()), w.end()), expected);
    EXPECT_NE(host_.LogText().find("Restore done"), std::string::npos) << host_.LogText();
  }
}

// The backup's fuses against the chip's just read, through the guard as F4 asks: a dangerous
// change said plainly, RSTDISBL only with the part name, SPIEN refused before the question,
// reserved bits written 1, a lock that programs bits asked about and written last.
TEST_F(AvrBackupTest, RestoreAsksTheFuseGuardsQuestionWithItsLevel) {
  // A fuse bit of 0 is programmed. 0x59 clears bit 7 of hfuse, RSTDISBL, and 0xf9 sets bit 5,
  // SPIEN. The low four bits of 0xe0 select an external clock. Reserved bits are raised to 1:
  // efuse 0x05 | 0xF8 = 0xFD, and lock 0x3E | 0xC0 = 0xFE.
  const struct {
    const char* Memory;
    const char* Saved;    // the backup's byte
    const char* Chip;     // the chip's byte before the restore
    const char* Says;     // in the question, or in Messages when refused
    // nullptr marks a row that is refused without a question; an empty string is a question that
    // wants no typing.
    const char* Typed;    // the word the question wants typed
    const char* Written;  // the step in the restore's command, "" for none
  } cases[] = {
      {"lfuse", "\xe0", "\x62", "DANGER: clock: external clock", "", "lfuse:w:0xe0:m"},
      {"hfuse", "\x59", "\xd9", "DANGER: RSTDISBL", "atmega328p", "hfuse:w:0x59:m"},
      {"hfuse", "\xf9", "\xd9", "SPIEN cannot be changed over ISP", nullptr, ""},
      {"efuse", "\x05", "\xff", "efuse 05 is written FD", "", "efuse:w:0xfd:m"},
      {"lock", "\x3e", "\xff", "lock 3E is written FE", "", "lock:w:0xfe:m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Memory) + " " + c.Says);
    // Kept so that the end of the loop can put the chip back, and each row starts from the same
    // bytes.
    const auto chip = host_.avrdude.Chip;
    // The chip holds the saved byte only while the backup is made; it then gets its own byte back,
    // so the two differ in this one memory.
    host_.avrdude.Chip[c.Memory] = c.Saved;
    // The row number keeps the folder names apart. hfuse occurs twice, and a second backup into an
    // existing folder would be refused. The subtraction needs c to be a reference into cases, not
    // a copy.
    const std::string folder = BackUp(std::string(c.Memory) + "-" + std::to_string(&c - cases));
    host_.avrdude.Chip[c.Memory] = c.Chip;
    host_.Confirmations.clear();
    host_.TypedWords.clear();
    host_.FuseAnswers = {true};
    prompts_.Answers = {folder};
    RestoreChip(context_, BackupFamily::Avr);
    const std::string log = host_.LogText();
    if (c.Typed == nullptr) {
      // Refused fuses end neither the job nor the restore of the other memories: no question is
      // asked, and "Restore done" is still expected below.
      EXPECT_TRUE(host_.Confirmations.empty());
      EXPECT_NE(log.find(std::string("Not written: ") + c.Says), std::string::npos) << log;
      EXPECT_NE(log.find("The fuses were refused: the chip keeps its own."), std::string::npos)
          << log;
    } else {
      ASSERT_EQ(host_.Confirmations.size(), 1u);
      EXPECT_NE(host_.Confirmations[0].find(c.Says), std::string::npos) << host_.Confirmations[0];
      EXPECT_EQ(host_.TypedWords[0], c.Typed);
      EXPECT_NE(log.find("Read back as written: "), std::string::npos) << log;
    }
    // The last run is the restore command itself, so the "Read back as written" text rests on the
    // verification that avrdude prints during the write and not on a separate read.
    const Words& w = LastRun();
    if (*c.Written != 0) {
      const auto at = std::find(w.begin(), w.end(), c.Written);
      ASSERT_NE(at, w.end());
      if (std::string(c.Memory) == "lock") {
        EXPECT_EQ(at + 1, w.end());  // the lock last
      }
    }
    // "fuse:w:" is found in lfuse, hfuse and efuse options but not in a lock option. The count is
    // therefore 1 for a fuse that is written, and 0 for the refused row and for the lock row,
    // which shows that equal fuses are left out of the command.
    EXPECT_EQ(std::count_if(w.begin(), w.end(),
                            [](const std::string& word) {
                              return word.find("fuse:w:") != std::string::npos;
                            }),
              *c.Written != 0 && std::string(c.Memory) != "lock" ? 1 : 0);
    EXPECT_NE(log.find("Restore done"), std::string::npos) << log;
    host_.avrdude.Chip = chip;
  }
}

TEST_F(AvrBackupTest, AFuseTheChipDidNotTakeIsNamedByBitAndTheRestoreFails) {
  const std::string folder = BackUp();
  host_.avrdude.Chip["lfuse"] = "\x62";
  // The write asks for 0xE2, but bit 7 stays 0 and the byte ends as 0x62. The fake reports this as
  // avrdude's mismatch line with status 1, from which the job names the bit.
  host_.avrdude.Keeps["lfuse"] = 0x80;  // CKDIV8 stays programmed
  host_.FuseAnswers = {true};
  prompts_.Answers = {folder};
  RestoreChip(context_, BackupFamily::Avr);
  const std::string log = host_.LogText();
  EXPECT_NE(log.find("lfuse reads back 62, not E2: CKDIV8 is programmed"), std::string::npos)
      << log;
  EXPECT_NE(log.find("Restore FAILED: the chip did not take every fuse bit written."),
            std::string::npos);
  EXPECT_EQ(log.find("Restore done"), std::string::npos);
}

TEST_F(AvrBackupTest, RestoreOntoAnotherChipNeedsThePartNameTyped) {
  const std::string folder = BackUp();
  // Differs from the 1e950f saved in the manifest, so the chip is taken for another part although
  // the same device is still selected.
  host_.avrdude.Chip["signature"] = "\x1e\x93\x0b";
  const std::size_t before = host_.avrdude.Runs.size();
  // The name has to match exactly: an empty answer, a plain yes and the name in upper case are all
  // refused.
  for (const char* typed : {"", "yes", "M328P"}) {
    prompts_.Answers = {folder, std::string(typed)};
    RestoreChip(context_, BackupFamily::Avr);
    EXPECT_EQ(host_.avrdude.Runs.size(), before + 1);  // the identity read alone
    // Drops the identity read of this round, so that the count starts from the same number in the
    // next one.
    host_.avrdude.Runs.resize(before);
    EXPECT_NE(host_.LogText().find("Restore refused: nothing was written."), std::string::npos);
  }
  prompts_.Answers = {folder, std::string("m328p")};
  RestoreChip(context_, BackupFamily::Avr);
  // Word 11 follows the eleven words from "avrdude" to the value of -B. The -F makes avrdude go on
  // although the signature is not the one it expects, so it may appear only once the name has been
  // typed.
  EXPECT_EQ(LastRun()[11], "-F");
  EXPECT_NE(host_.LogText().find("Restore done"), std::string::npos);
}

TEST_F(AvrBackupTest, AChangedFileOrManifestIsRefusedBeforeAnyToolRuns) {
  const std::string folder = BackUp();
  const std::size_t before = host_.avrdude.Runs.size();
  // One byte appended is enough, since the checksum in the manifest covers the whole file.
  std::ofstream(folder + "/eeprom.bin", std::ios::binary | std::ios::app) << "x";
  prompts_.Answers = {folder};
  RestoreChip(context_, BackupFamily::Avr);
  EXPECT_NE(host_.LogText().find("eeprom.bin (eeprom) has changed since the backup"),
            std::string::npos);
  prompts_.Answers = {folder};
  // A comparison checks the files too; otherwise it would blame the chip for a change in the copy.
  CompareChip(context_, BackupFamily::Avr);
  EXPECT_NE(host_.LogText().find("Compare not done."), std::string::npos);
  prompts_.Answers = {folder};
  // The family mismatch is reported even though eeprom.bin is still altered, so the user learns
  // first that this is the wrong kind of backup.
  RestoreChip(context_, BackupFamily::Pic);
  EXPECT_NE(host_.LogText().find("Refused: this backup is of the AVR family, not the PIC family."),
            std::string::npos)
      << host_.LogText();
  // Text added after the end makes the manifest unreadable as a whole, so not even its family can
  // be judged now.
  std::ofstream(folder + "/manifest.txt", std::ios::app) << "more\n";
  prompts_.Answers = {folder};
  RestoreChip(context_, BackupFamily::Pic);
  EXPECT_NE(host_.LogText().find("is damaged, manifest line"), std::string::npos)
      << host_.LogText();
  // One count over all four attempts: the files and the manifest are checked before even the
  // identity of the chip is read.
  EXPECT_EQ(host_.avrdude.Runs.size(), before);
}

TEST_F(AvrBackupTest, AFolderNameWithAColonIsNotHandedToAvrdude) {
  const std::string folder = BackUp();
  const std::string renamed = folder_.File("a:b");
  // The copy is renamed and otherwise intact, so the colon is the only reason left to refuse it.
  // avrdude splits a -U option at its colons and would take part of the folder name for another
  // field.
  ASSERT_EQ(::rename(folder.c_str(), renamed.c_str()), 0);
  const std::size_t before = host_.avrdude.Runs.size();
  prompts_.Answers = {renamed};
  RestoreChip(context_, BackupFamily::Avr);
  EXPECT_EQ(host_.avrdude.Runs.size(), before);
  EXPECT_NE(host_.LogText().find("cannot take a folder name with \":\""), std::string::npos)
      << host_.LogText();
}

TEST_F(AvrBackupTest, CompareNamesTheMemoriesThatDiffer) {
  const std::string folder = BackUp();
  // Byte 16 is address 0x0010, the place the log has to name. A memory of one byte, such as hfuse,
  // is reported with both values instead of an address.
  host_.avrdude.Chip["eeprom"][16] = '\x06';
  host_.avrdude.Chip["hfuse"] = "\xd8";
  prompts_.Answers = {folder};
  CompareChip(context_, BackupFamily::Avr);
  const std::string log = host_.LogText();
  EXPECT_NE(log.find("  flash: equal"), std::string::npos) << log;
  EXPECT_NE(log.find("  eeprom: differs, first at 0x0010"), std::string::npos) << log;
  EXPECT_NE(log.find("  hfuse: differs (chip 0xd8, backup 0xd9)"), std::string::npos) << log;
  EXPECT_NE(log.find("The chip differs from the backup in: eeprom, hfuse"), std::string::npos)
      << log;
}

// Bytes in lower case, as the manifest and avrdude print them; addresses in upper case, with
// six digits only past 64 KiB.
TEST(BackupTexts, HexAsEachLinePrintsIt) {
  // The length is passed because of the final zero byte, which has to appear as "00".
  EXPECT_EQ(HexBytesText(std::string("\x1e\x95\x0f\x00", 4)), "1e950f00");
  EXPECT_EQ(HexByte(0xe2), "e2");
  EXPECT_EQ(HexAddress(0x1f), "0x001F");
  EXPECT_EQ(HexAddress(0xFFFF), "0xFFFF");
  // 0x1ABCD no longer fits in four digits, so the address grows to six, with a leading zero.
  EXPECT_EQ(HexAddress(0x1ABCD), "0x01ABCD");
}

// The subject is worked out from the words of the command alone. A flash option means F5, and fuse
// or lock options without one mean F4. The arduino programmer turns a flash write into a firmware
// job. The file name loses its "flash:w:" in front and a format such as ":i" behind, while blanks
// in it stay.
TEST(JobRecord, ACommandSaysItsDialogPartAndFile) {
  const struct {
    Words Command;
    JobSubject Subject;
  } cases[] = {
      {{"avrdude", "-c", "stk500v2", "-p", "m328p", "-U", "flash:w:/a b/blink.hex"},
       {"F5 AVR flash", "m328p", "/a b/blink.hex"}},
      {{"avrdude", "-p", "m8", "-U", "flash:r:x.hex:i"}, {"F5 AVR flash", "m8", "x.hex"}},
      {{"avrdude", "-p", "m328p", "-U", "lfuse:r:-:h", "-U", "lock:w:0x3F:m"},
       {"F4 AVR fuses", "m328p", ""}},
      {{"avrdude", "-c", "arduino", "-p", "m328p", "-U", "flash:w:/tmp/f/fw.hex:i"},
       {"Firmwares", "m328p", "/tmp/f/fw.hex"}},
      {{"avrdude", "--version"}, {"AVR", "", ""}},
      {{"ardpicprog", "--erase", "--burn", "-d", "pic16f628a", "-p", "/dev/ttyS0", "-i", "l.hex"},
       {"F6 PIC flash", "pic16f628a", "l.hex"}},
      {{"hexmuleide", "wr", "/dev/ttyS0", "m.ihx", "nowait"}, {"F7 MCS flash", "", "m.ihx"}},
  };
  for (const auto& c : cases) {
    const JobSubject s = DescribeJob(c.Command);
    EXPECT_EQ(s.Dialog, c.Subject.Dialog) << c.Command.back();
    EXPECT_EQ(s.Part, c.Subject.Part) << c.Command.back();
    EXPECT_EQ(s.File, c.Subject.File) << c.Command.back();
  }
  {
    // While the scope lives its label replaces the derived dialog name. The same command after the
    // closing brace gets "F5 AVR flash" again, so the label must not outlive its block.
    const JobLabelScope outer("AVR backup");
    EXPECT_EQ(DescribeJob({"avrdude", "-U", "flash:r:b/flash.bin:r"}).Dialog, "AVR backup");
  }
  EXPECT_EQ(DescribeJob({"avrdude", "-U", "flash:r:b/flash.bin:r"}).Dialog, "F5 AVR flash");

  EXPECT_EQ(JobVerdict(0, true), "exit 0");
  EXPECT_EQ(JobVerdict(1, true), "exit 1");
  // A status above 128 is read as 128 plus the signal number: 130 - 128 = 2. The second argument
  // says whether the tool started at all, and without that a status of 127 is not taken for an
  // exit code.
  EXPECT_EQ(JobVerdict(130, true), "signal 2");
  EXPECT_EQ(JobVerdict(127, false), "not started");
  // Tabs separate the fields of a line, so the one in the file name becomes a blank. An empty
  // checksum is written as "-" to keep the number of columns, and 1.26 seconds are rounded to 1.3.
  EXPECT_EQ(JobRecordLine("T", {"F5 AVR flash", "m8", "a\tb.hex"}, "", "exit 0", 1.26),
            "T\tF5 AVR flash\tm8\ta b.hex\t-\texit 0\t1.3");
}

// Prints nothing and returns 3, an unusual status by which the tests see that the recorder passes
// the tool's result on unchanged.
class QuietTool : public FakeAvrdude {
 public:
  RunResult Run(const std::vector<std::string>& words, OutputMode, const OutputSink&) override {
    Runs.push_back(words);
    RunResult r;
    r.ExitStatus = 3;
    return r;
  }
};

TEST(JobRecord, EachRunAppendsALineAndAnUnwritableLogNeverStopsIt) {
  TempFolder folder("qf-record-test");
  const std::string hex = folder.File("blink.hex");
  std::ofstream(hex) << ":00000001FF\n";
  QuietTool tool;
  std::vector<std::string> faults;
  // Neither "state" nor "quillforge" exists yet, so the first run has to create both folders
  // before it can write.
  const std::string log = folder.File("state/quillforge/jobs.log");
  RecordingPlatform recorded(
      tool, [&faults](const std::string& f) { faults.push_back(f); }, log);
  // Two runs, so that a log that was overwritten instead of appended to would show one line.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(recorded.Run({"ardpicprog", "-d", "pic16f84", "-i", hex}, OutputMode::Merged, {})
                  .ExitStatus,
              3);
  }
  std::ifstream in(log);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    // The time in front and the duration at the end vary, so the match runs from the first tab to
    // the one after the verdict. The checksum is that of the contents of the hex file.
    EXPECT_NE(line.find("\tF6 PIC flash\tpic16f84\t" + hex + "\t" + Sha256Hex(":00000001FF\n") +
                        "\texit 3\t"),
              std::string::npos)
        << line;
  }
  EXPECT_EQ(lines, 2);
  EXPECT_TRUE(faults.empty());

  // A file where the folder should be.
  std::ofstream(folder.File("blocked")) << "";
  // Here a plain file stands where a folder is needed, so the path cannot be created whatever
  // rights the user has. The tool's status must still come back, and the failure goes to the
  // callback once.
  RecordingPlatform blocked(
      tool, [&faults](const std::string& f) { faults.push_back(f); },
      folder.File("blocked/quillforge/jobs.log"));
  EXPECT_EQ(blocked.Run({"hexmuleide", "wr"}, OutputMode::Merged, {}).ExitStatus, 3);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("The record of jobs was not written"), std::string::npos);
  // Two runs from the loop and one with the blocked log: the tool ran even though the record could
  // not be written.
  EXPECT_EQ(tool.Runs.size(), 3u);
}

TEST(JobRecord, TheLogLivesInTheStateFolder) {
  const char* saved = std::getenv("XDG_STATE_HOME");
  // Copied, because the pointer from getenv may no longer be valid after setenv. Later the pointer
  // itself only tells whether the variable was set.
  const std::string keep = saved ? saved : "";
  const char* home = std::getenv("HOME");
  const std::string keepHome = home ? home : "";
  ::setenv("XDG_STATE_HOME", "/s", 1);
  EXPECT_EQ(JobRecordPath(), "/s/quillforge/jobs.log");
  ::setenv("XDG_STATE_HOME", "relative", 1);  // ignored, as the base directory rules say
  ::setenv("HOME", "/h", 1);
  EXPECT_EQ(JobRecordPath(), "/h/.local/state/quillforge/jobs.log");
  // A variable that was not set before is removed instead of set to an empty string, so the tests
  // that follow find the environment as it was.
  if (saved)
    ::setenv("XDG_STATE_HOME", keep.c_str(), 1);
  else
    ::unsetenv("XDG_STATE_HOME");
  if (home)
    ::setenv("HOME", keepHome.c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace
}  // namespace qf

namespace qf {
namespace {

// ardpicprog for a PIC12F675 held in memory: it reads the chip into -o, erases and burns -i as
// the tool does, keeping OSCCAL (word 0x3FF) and the bandgap bits without --force-calibration.
class FakeArdpicprog : public FakeAvrdude {
 public:
  // Maps byte addresses to bytes. A word takes two of them, low byte first, so word 0x3FF lies at
  // 0x7FE and the configuration word 0x2007 at 0x400E.
  MemoryImage Chip;
  // Erases, burns and reads in this order whatever the order of the options, so one command may
  // ask for more than one of them.
  RunResult Run(const std::vector<std::string>& words, OutputMode, const OutputSink& out) override {
    Runs.push_back(words);
    out("Device pic12f675, program memory: 1024 words, data memory: 128 bytes.\n");
    const bool force = Has(words, "--force-calibration");
    if (Has(words, "--erase")) {
      // Stops before 0x7FE, so an erase leaves OSCCAL alone. 0x3FFF is an erased 14-bit word. The
      // data memory in the next loop is 128 bytes, each held in a word of its own whose upper byte
      // is 0.
      for (std::uint32_t a = 0; a < 0x7FE; a += 2) SetWord(a, 0x3FFF);
      for (std::uint32_t a = 0x4200; a < 0x4300; a += 2) SetWord(a, 0x00FF);
    }
    if (Has(words, "--burn")) {
      std::ifstream in(After(words, "-i"));
      std::stringstream text;
      text << in.rdbuf();
      std::string error;
      const auto image = ParseIntelHex(text.str(), error);
      for (const auto& [at, byte] : *image) {
        // Both bytes of the OSCCAL word are skipped, so the chip's own value outlives the burn.
        if (!force && (at == 0x7FE || at == 0x7FF)) continue;
        Chip[at] = byte;
      }
      // Puts the chip's own bandgap bits, 12 and 13, back over what the file brought. With 0x21FF
      // burned and a bandgap of 0x1000, (0x21FF & ~0x3000) | 0x1000 = 0x11FF.
      if (!force)
        SetWord(0x400E, static_cast<std::uint16_t>((WordAt(Chip, 0x400E) & ~0x3000) | bandgap_));
    }
    // Comes last, so the file shows the chip after any erase and burn of the same command.
    if (Has(words, "-o")) std::ofstream(After(words, "-o")) << SparseIntelHexText(Chip);
    return {};
  }
  // Makes a new chip with its own calibration. Each program word holds its own address, so a
  // shifted or missing word would show up in a comparison. The loop runs over the calibration word
  // as well, so OSCCAL must be set after it.
  void Factory(std::uint16_t osccal, std::uint16_t bandgap) {
    for (std::uint32_t a = 0; a < 0x800; a += 2) SetWord(a, static_cast<std::uint16_t>(a & 0x3FFF));
    SetWord(0x7FE, osccal);
    for (std::uint32_t a = 0x4000; a < 0x4008; a += 2) SetWord(a, 0x3FFF);
    SetWord(0x400E, static_cast<std::uint16_t>(0x01FF | bandgap));
    for (std::uint32_t a = 0x4200; a < 0x4300; a += 2)
      SetWord(a, static_cast<std::uint16_t>(a & 0xFF));
    bandgap_ = bandgap;
  }
  void SetWord(std::uint32_t at, std::uint16_t word) {
    Chip[at] = static_cast<std::uint8_t>(word & 0xFF);
    Chip[at + 1] = static_cast<std::uint8_t>(word >> 8);
  }

 private:
  static bool Has(const Words& w, const char* word) {
    return std::find(w.begin(), w.end(), word) != w.end();
  }
  // The option has to be among the words. If it is the last one, the result is an empty string.
  static std::string After(const Words& w, const char* word) {
    const auto it = std::find(w.begin(), w.end(), word);
    return it + 1 < w.end() ? *(it + 1) : std::string();
  }
  // The bandgap bits this chip was made with; Factory sets them, and each burn without force
  // brings them back.
  std::uint16_t bandgap_ = 0;
};

// Sends the jobs to the PIC tool in place of the avrdude of the base class, and keeps its prompts
// and log.
class PicHost : public Host {
 public:
  FakeArdpicprog pic;
  Platform& System() override { return pic; }
};

class PicBackupTest : public ::testing::Test {
 protected:
  // Every test starts with a finished backup in "copy", made from a chip with OSCCAL 0x3480 and
  // bandgap 0x2000. Later values are judged against these two.
  void SetUp() override {
    ASSERT_TRUE(folder_.Created());
    host_.App.Current.Record.Pic.DeviceIndex = 1;  // pic12f675
    host_.pic.Factory(0x3480, 0x2000);
    prompts_.Answers = {folder_.File("copy")};
    BackupChip(context_, BackupFamily::Pic);
    ASSERT_NE(host_.LogText().find("Backup done"), std::string::npos) << host_.LogText();
    ASSERT_NE(host_.LogText().find("IDs, configuration and calibration words"), std::string::npos);
  }

  TempFolder folder_{"qf-pic-backup-test"};
  PicHost host_;
  PosixBackupFiles files_;
  ScriptedPrompts prompts_;
  BackupContext context_{host_, files_, prompts_};
};

TEST_F(PicBackupTest, RestoreOntoAnotherChipKeepsItsCalibrationUnlessSavedIsTyped) {
  host_.pic.Factory(0x3470, 0x1000);  // another chip of the same part, erased below
  // The second answer is for the question about the calibration; leaving it empty keeps the chip's
  // own.
  prompts_.Answers = {folder_.File("copy"), std::string("")};
  RestoreChip(context_, BackupFamily::Pic);
  // The last run is the read that verifies the chip, so the erase and burn is the one before it.
  EXPECT_EQ(host_.pic.Runs[host_.pic.Runs.size() - 2][1], "--erase");
  EXPECT_EQ(host_.pic.Runs[host_.pic.Runs.size() - 2][2], "--burn");
  std::string log = host_.LogText();
  EXPECT_NE(log.find("  calibration: differs (the chip keeps its own)"), std::string::npos) << log;
  EXPECT_NE(log.find("Restore done and verified"), std::string::npos) << log;
  // The restore counts as verified although this word differs from the backup's 0x3480, because it
  // was left alone on purpose.
  EXPECT_EQ(WordAt(host_.pic.Chip, 0x7FE), 0x3470);

  prompts_.Answers = {folder_.File("copy")};
  CompareChip(context_, BackupFamily::Pic);
  log = host_.LogText();
  // A comparison makes no such allowance: it reports the calibration as a difference, at the low
  // byte, where 0x70 stands against 0x80.
  EXPECT_NE(log.find("  calibration: differs, first at 0x07FE"), std::string::npos) << log;
  EXPECT_NE(log.find("The chip differs from the backup in: calibration"), std::string::npos) << log;

  prompts_.Answers = {folder_.File("copy"), std::string("saved")};
  RestoreChip(context_, BackupFamily::Pic);
  // The option takes the place --burn had in the first restore, and lets the burn write OSCCAL and
  // the bandgap bits as well.
  EXPECT_EQ(host_.pic.Runs[host_.pic.Runs.size() - 2][2], "--force-calibration");
  EXPECT_EQ(WordAt(host_.pic.Chip, 0x7FE), 0x3480);
  // Masks out the two bandgap bits; the backup's 0x2000 has replaced the chip's 0x1000.
  EXPECT_EQ(WordAt(host_.pic.Chip, 0x400E) & 0x3000, 0x2000);
  EXPECT_NE(host_.LogText().find("Restore done and verified: the chip equals the backup."),
            std::string::npos);
}

TEST_F(PicBackupTest, ACodeProtectedChipIsSaidAndItsCopyNotRestored) {
  // The factory value 0x21FF with bit 7 cleared: 0x21FF & ~0x80 = 0x217F. A programmed bit reads
  // 0.
  host_.pic.SetWord(0x400E, 0x217F);  // CP (bit 7) programmed
  prompts_.Answers = {folder_.File("locked")};
  BackupChip(context_, BackupFamily::Pic);
  EXPECT_NE(host_.LogText().find("The chip is READ-PROTECTED (CP on)"), std::string::npos)
      << host_.LogText();
  // Counted after the backup, so the comparison below shows that the refused restore started no
  // tool, not even to read the chip.
  const std::size_t before = host_.pic.Runs.size();
  prompts_.Answers = {folder_.File("locked")};
  RestoreChip(context_, BackupFamily::Pic);
  EXPECT_NE(host_.LogText().find("code-protected chip"), std::string::npos);
  EXPECT_EQ(host_.pic.Runs.size(), before);
}

}  // namespace
}  // namespace qf
