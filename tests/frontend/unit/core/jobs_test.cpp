// The job sequences against a fake text interface and fake tools on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "frontend/core/avr_jobs.h"
#include "frontend/core/firmware_check.h"
#include "frontend/core/firmware_install_jobs.h"
#include "frontend/core/hex_file_selection.h"
#include "frontend/core/job.h"
#include "frontend/core/job_host.h"
#include "frontend/core/pic_mcs_jobs.h"
#include "frontend/core/settings_jobs.h"
#include "frontend/core/version_jobs.h"
#include "frontend/firmware/firmware_images.h"
#include "frontend/os/posix_platform.h"
#include "tests/frontend/unit/core/fake_job_host.h"

namespace qf {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The jobs run the real tools: the fakes put first on PATH.
class FakeHost : public FakeJobHost {
 public:
  PosixPlatform Tools;
  Platform& System() override { return Tools; }
};

// What the Firmwares menu hands the installer.
FirmwareToInstall ToInstall(FirmwareKind kind) {
  const Firmware& firmware = Firmwares()[static_cast<int>(kind)];
  return {firmware.InstallLine, firmware.Records};
}

// The tools are the front end's one fake tool, linked under their names into a folder put first
// on PATH; what each prints and ends with is set per test.
class JobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Created());
    dir_ = folder_.Path();
    savedPath_ = std::getenv("PATH");
    ::setenv("PATH", (dir_.string() + ":" + savedPath_).c_str(), 1);
    ::setenv("QF_FAKE_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    ::unsetenv("QF_FAKE_DIR");
  }
  void Tool(const std::string& name, const std::string& out, const std::string& err = "",
            int status = 0) {
    if (!fs::exists(fs::symlink_status(dir_ / name))) fs::create_symlink(QF_FAKE_TOOL, dir_ / name);
    SetFile(name + ".out", out);
    SetFile(name + ".err", err);
    SetFile(name + ".status", status == 0 ? "" : std::to_string(status));
  }
  // Shell commands the tool runs after printing, with its arguments in "$@".
  void ToolScript(const std::string& name, const std::string& script) {
    Tool(name, "");
    SetFile(name + ".script", script);
  }
  // The arguments of the tool's last call.
  Lines Args(const std::string& name) {
    std::ifstream in(dir_ / (name + ".args"));
    Lines call, last;
    for (std::string l; std::getline(in, l);) {
      if (l == "--end--") {
        last = std::move(call);
        call.clear();
      } else {
        call.push_back(l);
      }
    }
    return last;
  }
  bool Ran(const std::string& name) { return fs::exists(dir_ / (name + ".args")); }

  TempFolder folder_{"qf-jobs"};
  fs::path dir_;
  std::string savedPath_;
  FakeHost host_;

 private:
  void SetFile(const std::string& name, const std::string& text) {
    if (text.empty()) {
      fs::remove(dir_ / name);
    } else {
      std::ofstream(dir_ / name) << text;
    }
  }
};

TEST_F(JobsTest, FlashWriteUsesTheStoredPortAndClock) {
  Tool("avrdude", "avrdude: 1024 bytes of flash written\n");
  host_.App.Current.Record.PortIndex = 3;
  host_.App.Current.Record.IspClockIndex = 2;
  host_.App.Current.Record.AvrFlash.DeviceIndex = 31;
  host_.App.Current.Record.AvrFlash.FileName = "/home/u/blink.hex";
  host_.App.Log.AddMessage("an earlier job");
  WriteAvrFlash(host_);
  EXPECT_EQ(host_.Log(),
            (Lines{"Flashing MCU", Separator(53),
                   "avrdude -c stk500v2 -V -b 115200  -p m328p -P /dev/ttyACM0 -B 10 -U "
                   "flash:w:/home/u/blink.hex",
                   "avrdude: 1024 bytes of flash written",
                   "Writing flash done: avrdude ended with status 0"}));
  EXPECT_EQ(Args("avrdude").back(), "flash:w:/home/u/blink.hex");
}

TEST_F(JobsTest, ReadAsksBeforeOverwritingAndEmptyNameDoesNothing) {
  Tool("avrdude", "");
  const std::string file = (dir_ / "blink.hex").string();
  std::ofstream(file) << ":00000001FF\n";
  host_.App.Current.Record.AvrFlash.FileName = file;
  host_.Answer = false;
  host_.App.Log.AddMessage("kept");
  ReadAvrFlash(host_);
  EXPECT_EQ(host_.Warnings, (Lines{"blink.hex\nalready exists. Do you want\nto overwrite it ?"}));
  EXPECT_FALSE(Ran("avrdude"));
  EXPECT_EQ(host_.Log(), (Lines{"kept"}));

  host_.Answer = true;
  ReadAvrFlash(host_);
  EXPECT_EQ(host_.Log().at(0), "Reading MCU");
  EXPECT_EQ(Args("avrdude").back(), "flash:r:" + file + ":i");

  fs::remove(dir_ / "avrdude.args");
  host_.Warnings.clear();
  host_.App.Current.Record.AvrFlash.FileName.clear();
  ReadAvrFlash(host_);
  EXPECT_TRUE(host_.Warnings.empty());
  EXPECT_FALSE(Ran("avrdude"));
}

TEST_F(JobsTest, FuseWriteChecksValuesAndReportsTheOutcome) {
  auto& fuse = host_.App.Current.Record.Fuse;
  fuse.FuseMask = 0;
  WriteFuses(host_);
  EXPECT_EQ(host_.Log(), (Lines{"no fuses selected, nothing do do..."}));

  fuse.FuseMask = 3;
  fuse.LowFuse = "G1";
  WriteFuses(host_);
  EXPECT_EQ(host_.Infos, (Lines{"Value for Lo-Fuse is not\nnumerical"}));
  EXPECT_EQ(host_.Log(), (Lines{"no fuses selected, nothing do do..."}));  // unchanged

  fuse.LowFuse = "FF";
  fuse.HighFuse = "de";
  Tool("avrdude",
       "avrdude: 2 bytes written\navrdude: reading lfuse memory ...\n0xff\n"
       "avrdude: reading hfuse memory ...\n0xde\n");
  WriteFuses(host_);
  Lines log = host_.Log();
  EXPECT_EQ(log.front(), "Writing fuse bytes...");
  EXPECT_EQ(log.at(1), Separator(62));
  // The guard's lines stand between the heading and the command, which reads the bytes back.
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "avrdude -c stk500v2 -V -b 115200  -p m328p -B 10 -P /dev/ttyUSB0 -U "
                      "lfuse:w:0xFF:m -U hfuse:w:0xDE:m -U lfuse:r:-:h -U hfuse:r:-:h"),
            log.end());
  EXPECT_EQ(log.back(), "Setting Fuses done...");
  EXPECT_EQ(log.at(log.size() - 2), "");

  Tool("avrdude", "", "avrdude: stk500v2_ReceiveMessage(): timeout\n", 1);
  WriteFuses(host_);
  EXPECT_EQ(host_.Log().back(), "Setting fuses FAILED: avrdude ended with status 1");
  EXPECT_EQ(host_.App.LastExitStatus, 1);
}

TEST_F(JobsTest, FailingToolOnAMissingPortGetsAHintBelowItsLines) {
  auto& current = host_.App.Current;
  current.Record.PortIndex = 99;  // outside the table: the path below stays
  current.PortPath = "/dev/quillforge-no-such-port";
  current.Record.AvrFlash.FileName = "/tmp/blink.hex";  // an empty field runs nothing
  Tool("avrdude", "", "avrdude: ser_open(): can't open device\n", 1);
  WriteAvrFlash(host_);
  Lines log = host_.Log();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[3], "avrdude: ser_open(): can't open device");
  EXPECT_EQ(log[4].rfind("No /dev/quillforge-no-such-port ", 0), 0u) << log[4];
  EXPECT_EQ(log[5], "Writing flash FAILED: avrdude ended with status 1");

  // Fuses: the hint stays with the tool's lines, before the job's own verdict.
  current.Record.Fuse.FuseMask = 1;
  WriteFuses(host_);
  log = host_.Log();
  // The guard's lines come before the command, so count from the end.
  ASSERT_GE(log.size(), 7u);
  EXPECT_EQ(log[log.size() - 4], "avrdude: ser_open(): can't open device");
  EXPECT_EQ(log[log.size() - 3].rfind("No /dev/quillforge-no-such-port ", 0), 0u)
      << log[log.size() - 3];
  EXPECT_EQ(log[log.size() - 1], "Setting fuses FAILED: avrdude ended with status 1");

  Tool("avrdude", "avrdude: 1024 bytes of flash written\n");  // no hint when the tool worked
  WriteAvrFlash(host_);
  EXPECT_EQ(host_.Log().size(), 5u);
}

TEST_F(JobsTest, FuseReadFillsTheFieldsThatWereRead) {
  auto& fuse = host_.App.Current.Record.Fuse;
  Tool("avrdude",
       "avrdude: reading lfuse memory ...\n0xff\navrdude: reading hfuse memory ...\n"
       "0xde\navrdude: reading efuse memory ...\n0x5\n"
       "avrdude: reading lock memory ...\n0x3f\n");
  ReadFuses(host_);
  EXPECT_EQ(fuse.LowFuse, "FF");
  EXPECT_EQ(fuse.HighFuse, "DE");
  EXPECT_EQ(fuse.ExtFuse, "5");
  EXPECT_EQ(fuse.LockBits, "3F");
  Lines log = host_.Log();
  // The verdict, then what the values mean.
  const auto verdict =
      std::find(log.begin(), log.end(), "Reading fuse bytes finished successfully");
  ASSERT_NE(verdict, log.end());
  EXPECT_EQ(*(verdict - 1), Separator(48));
  EXPECT_EQ(Args("avrdude"), (Lines{"-c", "stk500v2", "-V", "-b", "115200", "-p", "m328p", "-B",
                                    "10", "-P", "/dev/ttyUSB0", "-U", "lfuse:r:-:h", "-U",
                                    "hfuse:r:-:h", "-U", "efuse:r:-:h", "-U", "lock:r:-:h"}));
}

// A read that fails leaves every field as it was, also the bytes it did read: the next Flash
// would write them.
TEST_F(JobsTest, FailedFuseReadKeepsEveryField) {
  struct Case {
    const char* Out;
    int Status;
  };
  const Case cases[] = {
      {"avrdude: reading lfuse memory ...\n0xff\navrdude: reading hfuse memory ...\n0xde\n"
       "avrdude: reading efuse memory ...\n0x5\navrdude: reading lock memory ...\n0x3f\n",
       1},                              // four good lines, but the tool failed
      {"0xff\n0xde\n0x5\n0x3f\n", 0},   // values that no memory name announced
      {"0xff\n0xde\n0x5\n", 0},         // three lines
      {"0x62\n0xd9\n", 1},              // stopped after two
      {"0x11\n0xg1\n0x22\n0x33\n", 0},  // a damaged value line
      {"no values\n", 0},
  };
  auto& fuse = host_.App.Current.Record.Fuse;
  for (const Case& c : cases) {
    fuse.LowFuse = "1";
    fuse.HighFuse = "2";
    fuse.ExtFuse = "3";
    fuse.LockBits = "4";
    Tool("avrdude", c.Out, "", c.Status);
    ReadFuses(host_);
    EXPECT_EQ((Lines{fuse.LowFuse, fuse.HighFuse, fuse.ExtFuse, fuse.LockBits}),
              (Lines{"1", "2", "3", "4"}))
        << c.Out;
    EXPECT_EQ(host_.Log().back(), "Failure reading fuse bytes") << c.Out;
  }
}

// A stand-in chip on the 128 kHz oscillator with CKDIV8: it answers from -B 250 on, and takes
// what is written to its low fuse.
// The fuses of a stand-in chip that has answered: the low fuse starts at low= and keeps what is
// written; every byte asked for is printed as avrdude prints it.
constexpr const char* kChipFuses = R"(
low=$(cat "$QF_FAKE_DIR/low" 2>/dev/null || echo "$low")
for a in "$@"; do case $a in lfuse:w:*) low=${a#lfuse:w:}; low=${low%:m};; esac; done
echo "$low" > "$QF_FAKE_DIR/low"
for a in "$@"; do case $a in *:r:-:h)
  m=${a%%:*}; echo "avrdude: reading $m memory ..."
  case $m in lfuse) echo "$low";; hfuse) echo 0xd9;; *) echo 0xff;; esac;; esac; done
)";

const std::string kSlowChip = std::string(R"(
case " $* " in *" -B 10 "*|*" -B 30 "*)
  echo "avrdude error: initialization failed, rc=-1"; exit 1;;
esac
low=0x63)") + kChipFuses;

TEST_F(JobsTest, RescueFindsTheChipAtASlowerClockAndRestoresTheFactoryFuses) {
  ToolScript("avrdude", kSlowChip);
  host_.App.Log.AddMessage("an earlier job");
  RescueFuses(host_);
  Lines log = host_.Log();
  EXPECT_EQ(log.front(), "Rescue: looking for the atmega328p at slower ISP clocks");
  EXPECT_NE(std::find(log.begin(), log.end(), "The atmega328p answered at -B 250."), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "The chip runs at about 16 kHz: internal 128 kHz oscillator with CKDIV8."),
            log.end());
  ASSERT_EQ(host_.Confirmations.size(), 1u);
  EXPECT_NE(host_.Confirmations[0].find("lfuse 62 (was 63), hfuse D9 (unchanged), efuse FF"),
            std::string::npos)
      << host_.Confirmations[0];
  EXPECT_EQ(host_.TypedWords[0], "");
  // The write at the clock that answered, each byte read back; the lock is left alone.
  const Lines write = Args("avrdude");
  EXPECT_EQ(write[std::find(write.begin(), write.end(), "-B") - write.begin() + 1], "250");
  EXPECT_EQ(std::count(write.begin(), write.end(), "lock:w:0xFF:m"), 0);
  EXPECT_EQ(host_.Log().back(), "Setting Fuses done...");
  EXPECT_EQ(host_.App.Current.Record.Fuse.LowFuse, "62");

  // Nothing answers: every clock tried, in order, and a verdict that says what to check.
  ToolScript("avrdude", "echo 'avrdude error: initialization failed, rc=-1'; exit 1");
  fs::remove(dir_ / "avrdude.args");
  host_.Answer = false;  // no clock on D3
  RescueFuses(host_);
  std::ifstream in(dir_ / "avrdude.args");
  std::vector<std::string> clocks;
  for (std::string l, previous; std::getline(in, l); previous = l) {
    if (previous == "-B") clocks.push_back(l);
  }
  EXPECT_EQ(clocks, (Lines{"10", "30", "250", "830"}));
  EXPECT_EQ(host_.Log().at(host_.Log().size() - 2),
            "Rescue FAILED: the atmega328p did not answer at any ISP clock.");

  // Nothing to look for on a part whose ISP reads no fuse or lock byte.
  fs::remove(dir_ / "avrdude.args");
  host_.App.Current.Record.Fuse.DeviceIndex = 0;  // at90s1200
  RescueFuses(host_);
  EXPECT_FALSE(Ran("avrdude"));
  EXPECT_EQ(host_.Log(),
            (Lines{"The fuse and lock bytes of the at90s1200 cannot be read over ISP."}));
}

// A chip set for an external clock: it answers only while the fake's clock file says D3 runs,
// which avrdude's terminal (-t) switches with the fosc commands on its standard input.
const std::string kExternalClockChip = std::string(R"(
case " $* " in *" -t "*)
  while read -r line; do echo "avrdude> $line"
    case $line in "fosc 1M") touch "$QF_FAKE_DIR/clock";; "fosc off") rm -f "$QF_FAKE_DIR/clock";; esac
  done; exit 1;;
esac
[ -f "$QF_FAKE_DIR/clock" ] && [ ! -f "$QF_FAKE_DIR/dead" ] || { echo "avrdude error: initialization failed, rc=-1"; exit 1; }
low=0xe0)") + kChipFuses;

TEST_F(JobsTest, RescueOffersTheClockOnD3AndSwitchesItOffAgain) {
  ToolScript("avrdude", kExternalClockChip);
  RescueFuses(host_);
  ASSERT_EQ(host_.Warnings.size(), 1u);
  EXPECT_NE(host_.Warnings[0].find("Wire D3 to the socket's XTAL1 pin"), std::string::npos);
  Lines log = host_.Log();
  EXPECT_NE(
      std::find(log.begin(), log.end(), "The atmega328p answered at -B 10 with the clock on D3."),
      log.end());
  ASSERT_EQ(host_.Confirmations.size(), 1u);
  EXPECT_NE(host_.Confirmations[0].find("lfuse 62 (was E0)"), std::string::npos)
      << host_.Confirmations[0];
  EXPECT_NE(host_.Confirmations[0].find("It runs on the clock on D3"), std::string::npos);
  EXPECT_NE(std::find(log.begin(), log.end(), "Setting Fuses done..."), log.end());
  EXPECT_EQ(log.back(), "The clock on D3 is off again; the wire to XTAL1 can come off.");
  EXPECT_FALSE(fs::exists(dir_ / "clock"));
  EXPECT_EQ(host_.App.Current.Record.Fuse.LowFuse, "62");

  // Declined, the chip stays set for an external clock: the clock goes off all the same.
  std::ofstream(dir_ / "low") << "0xe0\n";
  host_.Confirm = false;
  RescueFuses(host_);
  EXPECT_EQ(host_.Log().back(),
            "The clock on D3 is off again: set for an external clock, the chip "
            "stands still until XTAL1 gets one.");
  EXPECT_FALSE(fs::exists(dir_ / "clock"));

  // No answer with the clock either: it is switched off, and nothing is offered.
  std::ofstream(dir_ / "dead") << "1";
  host_.Confirmations.clear();
  RescueFuses(host_);
  log = host_.Log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Rescue FAILED: the atmega328p did not answer with the clock on D3 either."),
            log.end());
  EXPECT_EQ(Args("avrdude").back(), "-t");
  EXPECT_FALSE(fs::exists(dir_ / "clock"));
  EXPECT_TRUE(host_.Confirmations.empty());
}

// A read that finds no chip offers the rescue; one that fails otherwise does not.
TEST_F(JobsTest, FuseReadWithNoAnswerOffersTheRescue) {
  ToolScript("avrdude", kSlowChip);
  host_.Answer = false;
  ReadFuses(host_);
  ASSERT_EQ(host_.Warnings.size(), 1u);
  EXPECT_EQ(host_.Warnings[0],
            "The atmega328p did not answer at -B 10.\nIt may run on a slow clock.\n"
            "Look for it with Rescue (slower ISP clocks)?");
  EXPECT_EQ(host_.Log().back(), "Failure reading fuse bytes");
  host_.Answer = true;
  ReadFuses(host_);
  const Lines log = host_.Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "The atmega328p answered at -B 250."), log.end());

  fs::remove(dir_ / "avrdude.script");
  Tool("avrdude", "", "avrdude: ser_open(): can't open device\n", 1);
  host_.Warnings.clear();
  ReadFuses(host_);
  EXPECT_TRUE(host_.Warnings.empty());
}

// The guard before the job runs anything: refusals and the typed name.
TEST_F(JobsTest, FuseWriteGoesThroughTheGuard) {
  Tool("avrdude", "");
  auto& fuse = host_.App.Current.Record.Fuse;
  fuse.FuseMask = 2;
  fuse.HighFuse = "F9";  // SPIEN unprogrammed
  WriteFuses(host_);
  EXPECT_FALSE(Ran("avrdude"));
  ASSERT_EQ(host_.Infos.size(), 1u);
  EXPECT_EQ(host_.Infos[0].rfind("Not written:\nSPIEN cannot be changed over ISP", 0), 0u);

  fuse.HighFuse = "59";  // RSTDISBL
  host_.Confirm = false;
  WriteFuses(host_);
  EXPECT_FALSE(Ran("avrdude"));
  EXPECT_EQ(host_.TypedWords.back(), "atmega328p");
  EXPECT_EQ(host_.Log().back(), "Nothing written.");

  // A byte the part lacks: the dialog never ticks it, a damaged file may.
  fuse.DeviceIndex = 45;  // atmega8
  fuse.FuseMask = 4;
  fuse.ExtFuse = "FF";
  WriteFuses(host_);
  EXPECT_FALSE(Ran("avrdude"));
  EXPECT_EQ(host_.Infos.back(), "Not written:\nThe atmega8 has no extended fuse byte.");
}

TEST_F(JobsTest, VersionShowsMatchingStandardErrorLinesOnly) {
  Tool("avrdude", "AVRDUDE VERSION on stdout\n",
       "avrdude version 7.1, URL: <x>\nother\nAvrDude Version two\n", 1);
  host_.App.Log.AddMessage("old line");
  ShowAvrdudeVersion(host_);
  EXPECT_EQ(host_.Log(), (Lines{"Version AVRDUDE:", Separator(28), "avrdude version 7.1, URL: <x>",
                                "AvrDude Version two"}));
  EXPECT_EQ(host_.App.LastExitStatus, 1);
}

TEST_F(JobsTest, VersionWithoutAvrdudeSaysSo) {
  ::setenv("PATH", dir_.c_str(), 1);  // nothing else to find
  ShowAvrdudeVersion(host_);
  Lines log = host_.Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "Error: cannot start \"avrdude\": No such file or directory");
  EXPECT_EQ(host_.App.LastExitStatus, 127);
}

TEST_F(JobsTest, SettingReportsAndTheMessagesWindow) {
  host_.Open = false;
  host_.App.Current.Record.PortIndex = 6;
  ReportPortSetting(host_);
  EXPECT_FALSE(host_.Open);  // the port report waits in the log
  EXPECT_EQ(host_.Log(), (Lines{"Arduino Uno Port is set to: /dev/ttyS0", Separator(53)}));

  host_.App.Current.Record.IspClockIndex = 3;
  ReportIspClockSetting(host_);
  EXPECT_TRUE(host_.Open);
  EXPECT_EQ(host_.Log(), (Lines{" ISP-clockspeed set to :  -B 20", Separator(35)}));
}

TEST_F(JobsTest, PicAndMcsJobs) {
  Tool("ardpicprog", "ok\n");
  Tool("hexmuleide", "hexmule done, thank you\n");
  auto& record = host_.App.Current.Record;
  record.PortIndex = 3;
  record.Pic.DeviceIndex = 4;
  record.Pic.FileName = "/tmp/led file.hex";
  WritePic(host_);
  EXPECT_EQ(
      host_.Log().at(2),
      "ardpicprog --erase --burn --speed 19200 -d pic16f84 -p /dev/ttyACM0 -i /tmp/led file.hex");
  EXPECT_EQ(Args("ardpicprog"), (Lines{"--erase", "--burn", "--speed", "19200", "-d", "pic16f84",
                                       "-p", "/dev/ttyACM0", "-i", "/tmp/led file.hex"}));
  record.Pic.FileName.clear();
  fs::remove(dir_ / "ardpicprog.args");
  ReadPic(host_);
  EXPECT_FALSE(Ran("ardpicprog"));

  EXPECT_EQ(host_.Log(), (Lines{"No file chosen: nothing was run"}));

  WriteMcs(host_);  // an empty file name runs nothing either
  EXPECT_FALSE(Ran("hexmuleide"));
  EXPECT_EQ(host_.Log(), (Lines{"No file chosen: nothing was run"}));
  record.McsFileName = "/tmp/blink.ihx";
  WriteMcs(host_);
  EXPECT_EQ(
      host_.Log(),
      (Lines{"Flashing MCU", Separator(53), "hexmuleide wr /dev/ttyACM0 /tmp/blink.ihx nowait",
             "hexmule done, thank you", "Writing MCS-51 done: hexmuleide ended with status 0"}));
  EXPECT_EQ(Args("hexmuleide"), (Lines{"wr", "/dev/ttyACM0", "/tmp/blink.ihx", "nowait"}));
}

TEST_F(JobsTest, SelectionStartsInTheFilesDirectoryAndRestoresIt) {
  const std::string before = fs::current_path();
  fs::create_directory(dir_ / "sub");
  std::string name = (dir_ / "sub/old.hex").string();
  struct Spy : FakeHost {
    std::string SeenCwd;
    std::string SelectHexFile() override {
      SeenCwd = fs::current_path();
      return Selection;
    }
  } spy;
  spy.Selection = "";
  SelectHexFileInto(spy, name);
  EXPECT_EQ(spy.SeenCwd, (dir_ / "sub").string());
  EXPECT_EQ(name, (dir_ / "sub/old.hex").string());  // cancelled: unchanged
  EXPECT_EQ(fs::current_path(), before);

  spy.Selection = "/elsewhere/new.hex";
  SelectHexFileInto(spy, name);
  EXPECT_EQ(name, "/elsewhere/new.hex");

  spy.Selection = "/" + std::string(300, 'x') + ".hex";
  SelectHexFileInto(spy, name);
  EXPECT_EQ(name, "/elsewhere/new.hex");  // too long to keep: refused with a message
  EXPECT_EQ(spy.Infos.size(), 1u);
}

TEST_F(JobsTest, FirmwareInstallWritesTheImageThenRemovesIt) {
  const auto image = FirmwareImage(FirmwareKind::Mcs);
  if (image.empty()) GTEST_SKIP() << "this build holds no MCS firmware";
  const std::string copy = (dir_ / "copied.hex").string();
  // Keeps a copy of the file it is given, and where it ran.
  ToolScript("avrdude",
             "for a in \"$@\"; do case $a in flash:w:*) f=${a#flash:w:}; f=${f%:i}; "
             "cp \"$f\" '" +
                 copy +
                 "'; echo \"file $f\";; esac; done; "
                 "echo \"cwd $PWD\"");
  host_.App.Current.Record.PortIndex = 3;
  host_.App.Log.AddMessage("an earlier job");

  host_.Answer = false;
  InstallFirmware(host_, ToInstall(FirmwareKind::Mcs));
  EXPECT_EQ(host_.Warnings, (Lines{"Remove Jumper JP3 to\nenable writing new firmware"}));
  EXPECT_EQ(host_.Log(), (Lines{"an earlier job"}));
  EXPECT_FALSE(Ran("avrdude"));

  host_.Answer = true;
  const std::string before = fs::current_path();
  InstallFirmware(host_, ToInstall(FirmwareKind::Mcs));
  const Lines log = host_.Log();
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0], "an earlier job");  // appended, not cleared
  ASSERT_EQ(log[1].rfind("Creating temorary file: /tmp/quillforge-", 0), 0u) << log[1];
  const std::string path = log[1].substr(std::string("Creating temorary file: ").size());
  EXPECT_EQ(log[2], "Installing new firmware: quillforge as a MCS51 programmer");
  EXPECT_EQ(log[3],
            "avrdude -c arduino -p m328p -P /dev/ttyACM0 -b 115200 -V -U flash:w:" + path + ":i");
  EXPECT_EQ(log[4], "file " + path);
  EXPECT_EQ(log[5], "cwd " + fs::path(path).parent_path().string());  // avrdude ran there
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[6], "Firmware installed: fit jumper JP3 again before the next job");
  EXPECT_EQ(log[7], "Installing firmware done: avrdude ended with status 0");

  std::string expected;
  for (std::string_view record : image) expected.append(record).append("\n");
  std::ifstream in(copy, std::ios::binary);
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), expected);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(fs::path(path).parent_path()));
  EXPECT_EQ(fs::current_path(), before);
}

// A build without the AVR firmwares holds no images; the PIC entry once had none in any build.
TEST_F(JobsTest, FirmwareThisBuildLacksIsReported) {
  host_.Open = false;
  InstallFirmware(host_, {ToInstall(FirmwareKind::Pic).InstallLine, {}});
  EXPECT_EQ(host_.Log(), (Lines{"Installing new firmware: quillforge as a PIC16F programmer: this "
                                "build holds no such firmware"}));
  EXPECT_TRUE(host_.Open);
  // Without an image there is nothing to write: no jumper to pull first.
  EXPECT_TRUE(host_.Warnings.empty());
  EXPECT_FALSE(Ran("avrdude"));
}

// The firmware check's verdicts: which answers stop which dialog's jobs, and with what fix.
TEST(FirmwareCheck, ProbeAnswersAgainstTheDialogsNeeds) {
  struct Row {
    FirmwareNeed Need;
    int Status;
    const char* Output;
    bool Runs;
    const char* Line;  // "" for none
  };
  const Row rows[] = {
      {kAvrFlashNeed, 0, "stk500v2 1.0\n", true, ""},
      {kFuseDialogNeed, 0, "stk500v2 1.3\n", true, ""},
      {kPicFlashNeed, 0, "pic16f 1.0\n", true, ""},
      {kMcsFlashNeed, 0, "mcs51 1.0\n", true, ""},
      {kAvrFlashNeed, 0, "pic16f 1.0\n", false,
       "Not started: the Uno runs the PIC programmer: Firmwares -> AVR Flasher installs the one F5 "
       "needs"},
      {kAvrFlashNeed, 0, "mcs51 1.0\n", false,
       "Not started: the Uno runs the MCS-51 programmer: Firmwares -> AVR Flasher installs the one "
       "F5 needs"},
      {kFuseDialogNeed, 0, "pic16f 1.0\n", false,
       "Not started: the Uno runs the PIC programmer: Firmwares -> AVR Flasher installs the one F4 "
       "needs"},
      {kPicFlashNeed, 0, "stk500v2 1.0\n", false,
       "Not started: the Uno runs the AVR programmer (STK500v2): Firmwares -> Pic16F Flasher "
       "installs the "
       "one F6 needs"},
      {kMcsFlashNeed, 0, "pic16f 1.0\n", false,
       "Not started: the Uno runs the PIC programmer: Firmwares -> MCS Flasher installs the one F7 "
       "needs"},
      // No answer: perhaps a peer's firmware, so the job runs and says so.
      {kMcsFlashNeed, 1, "none\n", true,
       "No answer to the firmware probe: is JP3 fitted? The job runs, in case the Uno runs a "
       "firmware "
       "that does not know the probe."},
      // A port it cannot open, wrong use, a kind it does not know: the job runs as before.
      {kAvrFlashNeed, 3, "", true, ""},
      {kAvrFlashNeed, 2, "usage: unoprobe\n", true, ""},
      {kAvrFlashNeed, 0, "avr910 2.0\n", true, ""},
      {kAvrFlashNeed, 0, "", true, ""},
  };
  for (const Row& row : rows) {
    const FirmwareJudgement judgement = JudgeFirmwareProbe(row.Need, row.Status, row.Output);
    EXPECT_EQ(judgement.RunJob, row.Runs) << row.Need.Dialog << " " << row.Output;
    EXPECT_EQ(judgement.Line.value_or(""), row.Line) << row.Need.Dialog << " " << row.Output;
  }
  EXPECT_EQ(FirmwareProbeCommand("/dev/tty USB0").Words(), (Lines{"unoprobe", "/dev/tty USB0"}));
}

// Each dialog's job asks unoprobe first: a wrong firmware runs no tool and says the fix as the
// verdict, the right one runs the job as before, no answer puts its line first.
TEST_F(JobsTest, EveryJobChecksTheFirmwareFirst) {
  struct Case {
    void (*Job)(JobHost&);
    const char* ToolName;
    const char* Right;
    const char* Wrong;
  };
  const Case cases[] = {
      {WriteAvrFlash, "avrdude", "stk500v2 1.0\n", "mcs51 1.0\n"},
      {ReadAvrFlash, "avrdude", "stk500v2 1.0\n", "pic16f 1.0\n"},
      {ReadFuses, "avrdude", "stk500v2 1.0\n", "pic16f 1.0\n"},
      {WritePic, "ardpicprog", "pic16f 1.0\n", "stk500v2 1.0\n"},
      {ReadPic, "ardpicprog", "pic16f 1.0\n", "mcs51 1.0\n"},
      {WriteMcs, "hexmuleide", "mcs51 1.0\n", "pic16f 1.0\n"},
  };
  Settings& current = host_.App.Current;
  current.Record.PortIndex = 3;
  current.Record.AvrFlash.FileName = (dir_ / "out.hex").string();
  current.Record.Pic.FileName = (dir_ / "out-pic.hex").string();
  current.Record.McsFileName = (dir_ / "out.ihx").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ToolName + std::string(" ") + c.Wrong);
    fs::remove(dir_ / (std::string(c.ToolName) + ".args"));
    Tool(c.ToolName, "");
    Tool("unoprobe", c.Wrong);
    c.Job(host_);
    EXPECT_FALSE(Ran(c.ToolName));
    EXPECT_EQ(Args("unoprobe"), (Lines{"/dev/ttyACM0"}));
    ASSERT_EQ(host_.Log().size(), 1u);
    EXPECT_EQ(host_.App.Verdict, host_.Log().front());
    EXPECT_NE(host_.App.Verdict.find("Firmwares -> "), std::string::npos);

    Tool("unoprobe", c.Right);
    c.Job(host_);
    EXPECT_TRUE(Ran(c.ToolName));
    EXPECT_EQ(host_.Log().front().find("No answer"), std::string::npos);

    fs::remove(dir_ / (std::string(c.ToolName) + ".args"));
    Tool("unoprobe", "none\n", "", 1);
    c.Job(host_);
    EXPECT_TRUE(Ran(c.ToolName));
    EXPECT_EQ(host_.Log().front().rfind("No answer to the firmware probe: is JP3 fitted?", 0), 0u);
  }
}

}  // namespace
}  // namespace qf
