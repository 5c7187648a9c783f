// The real hexmulen against the pseudo-terminal adapter.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "common/temp_folder.h"
#include "hexmulen/driver.h"
#include "hexmulen/flash_image.h"
#include "tests/hexmulen/e2e_support.h"
#include "tests/support/intel_hex.h"

namespace hexmulen::test {
namespace {

using Lines = std::vector<std::string>;

const std::string kWaiting = "waiting for sync. adapter...";
// The empty string is the blank line that ends the waiting message, as OutLines() splits at line
// ends.
const Lines kNoAnswerLines{kWaiting, "", "Target device did not answer..."};

// The same count and seed give the same bytes again, so a failure repeats and a test can call this
// a second time for its expected value, as RulerOnATerminal does.
std::string RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Looks at 32 bytes from the given position, or at what is left if that is less. The position must
// not lie past the end, or the subtraction wraps round.
bool AllZero(const std::string& bytes, std::size_t at) {
  const std::size_t n = std::min<std::size_t>(32, bytes.size() - at);
  return bytes.compare(at, n, std::string(n, '\0')) == 0;
}

// Intel HEX of the bytes from address 0 by the shared test writer, with an extended address
// record first (skipped by the flasher) and CR LF line ends. 32-byte blocks of zeros get no
// record: those cells must reach the chip as 00 all the same.
std::string HexFileOf(const std::string& bytes) {
  const std::string end = ":00000001FF\n";
  std::string text = ":020000040000FA\n";
  for (std::size_t at = 0; at < bytes.size();) {
    // The run grows in steps of 32 until a zero block or the end. With zeros at 0x300 to 0x33F,
    // one run covers 0x000 to 0x2FF, two zero blocks are stepped over and the next run starts at
    // 0x340. An image that ends in a zero block gets no record there, so its last address would
    // load too low; callers that compare whole images must end in other bytes.
    std::size_t stop = at;
    while (stop < bytes.size() && !AllZero(bytes, stop)) stop = std::min(stop + 32, bytes.size());
    if (stop > at) {
      const std::string run =
          qf::test::ToIntelHex(static_cast<std::uint32_t>(at),
                               std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + stop));
      // Each run comes back with its own end record. That is cut off here so that a single one
      // closes the whole file.
      text += run.substr(0, run.size() - end.size());
      at = stop;
    } else {
      at = std::min(at + 32, bytes.size());
    }
  }
  text += end;
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

// The bytes the adapter received outside the data stream, in order.
std::string CommandSkeleton(const std::vector<LoggedByte>& log, std::size_t dataBytes) {
  // Copies the log character by character but replaces the data digits with "<data>", so a whole
  // write can be compared with one short string such as "841307FF6<data>4": identify, reset,
  // erase, end address 07FF, write, reset.
  std::string skeleton;
  for (std::size_t i = 0; i < log.size(); ++i) {
    skeleton += log[i].Byte;
    // A '6' can also be a digit of the end address. The write command is the one that follows '3'
    // and four digits, which puts the '3' six characters from the end of the skeleton.
    if (log[i].Byte == '6' && skeleton.size() >= 6 && skeleton[skeleton.size() - 6] == '3') {
      // Two digits per byte: for 2048 bytes this skips 4096 entries, and the loop's own step then
      // moves to the command after them. Surplus data shows up as extra characters; missing data
      // swallows the closing '4'.
      i += 2 * dataBytes;
      skeleton += "<data>";
    }
  }
  return skeleton;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  // Searching backwards from position 0 tries that one place, so a match further on does not
  // count.
  return text.rfind(prefix, 0) == 0;
}

TEST(Usage, FewWordsShowTheUsageAndTouchNoPort) {
  for (const Lines& args : {Lines{}, Lines{"wr"}, Lines{"wr", "/dev/ttyUSB7"},
                            Lines{"rd", "/dev/ttyUSB7"}, Lines{"res"}}) {
    const RunResult run = RunHexmulen(args);
    EXPECT_EQ(run.Status, 0);
    // Comparing the whole output also shows that the waiting line was not printed.
    EXPECT_EQ(run.Out, UsageText());
    EXPECT_EQ(run.Err, "");
  }
}

struct NoAnswerCase {
  const char* Name;
  std::vector<std::string> AdapterOptions;  // empty: no adapter, port below
  std::string Port;
  std::string ErrFragment;  // empty: nothing on stderr
  friend void PrintTo(const NoAnswerCase& c, std::ostream* os) { *os << c.Name; }
};

class NoAnswer : public ::testing::TestWithParam<NoAnswerCase> {};

// The screen output and status are the same whatever the cause; what tells the cases apart is
// standard error, which stays empty when the port opened but no full signature came.
TEST_P(NoAnswer, EndsWithTheLineAndStatus1) {
  const NoAnswerCase& c = GetParam();
  // Declared outside the branch so that the adapter lives until the run is over.
  std::unique_ptr<FakeAdapter> adapter;
  std::string port = c.Port;
  if (!c.AdapterOptions.empty()) {
    adapter = std::make_unique<FakeAdapter>(c.AdapterOptions);
    port = adapter->Path();
  }
  // The empty third word holds the file's place, because "nowait" has to be the fourth.
  const RunResult run = RunHexmulen({"res", port, "", "nowait"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.OutLines(), kNoAnswerLines);
  if (c.ErrFragment.empty()) {
    EXPECT_EQ(run.Err, "");
  } else {
    EXPECT_NE(run.Err.find(c.ErrFragment), std::string::npos) << run.Err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoAnswer,
    ::testing::Values(
        NoAnswerCase{"SilentAdapter", {"--silent"}, "", ""},
        NoAnswerCase{"OneCharacterOnly", {"--one-char"}, "", ""},
        NoAnswerCase{
            "MissingDevice", {}, "/dev/ttyUSB-hexmulen-absent", "the device does not exist"},
        NoAnswerCase{"NotASerialPort", {}, "/dev/null", "it is not a serial port"},
        NoAnswerCase{"OverlongPath", {}, "/dev/" + std::string(300, 'p'), "the path is too long"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Port, HeldByAnotherProgramIsReportedBusy) {
  FakeAdapter adapter({});
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  const int holder = ::open(adapter.Path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(holder, 0);
  // The lock belongs to this descriptor, so it must stay open until the run has ended. LOCK_NB
  // makes the test fail rather than hang if the lock is already taken.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const RunResult run = RunHexmulen({"res", adapter.Path(), "", "nowait"});
  ::close(holder);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.OutLines(), kNoAnswerLines);
  EXPECT_NE(run.Err.find("busy"), std::string::npos) << run.Err;
}

// Two words only: "nowait" cannot be given, so the boot-loader wait runs.
TEST(Reset, TwoWordsWaitIdentifyAndReset) {
  qf::TempFolder dir{"hexmulen-e2e"};
  FakeAdapter adapter({"--log", dir.File("log")});
  const auto start = std::chrono::steady_clock::now();
  const RunResult run = RunHexmulen({"res", adapter.Path()});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  adapter.Stop();
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.OutLines(), (Lines{kWaiting, "", "Device   : AT89S52", "pagemode : not used",
                                   "Reset the mcu ... ", "done, thank you"}));
  // The measured time includes starting the process, so it can be checked against a lower bound
  // but not an upper one.
  EXPECT_GE(elapsed, std::chrono::milliseconds(1800));
  // '8' identifies and '4' resets; a '1' here would mean that the chip had been erased.
  EXPECT_EQ(CommandSkeleton(ReadAdapterLog(dir.File("log")), 0), "84");
}

// Actions are case-sensitive: "WR" is not "wr". The run still identifies the chip and returns 0,
// without complaining that any.hex does not exist and without sending a reset.
TEST(OtherAction, IdentifiesOnlyAndEndsNormally) {
  qf::TempFolder dir{"hexmulen-e2e"};
  FakeAdapter adapter({"--signature", "73", "--log", dir.File("log")});
  const RunResult run = RunHexmulen({"WR", adapter.Path(), "any.hex", "nowait"});
  adapter.Stop();
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.OutLines(), (Lines{kWaiting, "", "Device   : AT89S8253", "pagemode : 64 Byte"}));
  EXPECT_EQ(CommandSkeleton(ReadAdapterLog(dir.File("log")), 0), "8");
}

TEST(Write, TwoKiBArriveAsInTheFile) {
  qf::TempFolder dir{"hexmulen-e2e"};
  std::string bytes = RandomBytes(2048, 7);
  // A hole that no record fills: those cells must go out as 00.
  bytes.replace(0x300, 0x40, 0x40, '\0');
  WriteFile(dir.File("two.hex"), HexFileOf(bytes));
  FakeAdapter adapter({"--save", dir.File("saved.bin"), "--log", dir.File("log")});
  const RunResult run = RunHexmulen({"wr", adapter.Path(), dir.File("two.hex"), "nowait"});
  // The adapter writes its files as it exits, so it has to be stopped before they are read.
  adapter.Stop();

  EXPECT_EQ(run.Status, 0) << run.Err;
  const Lines lines = run.OutLines();
  ASSERT_EQ(lines.size(), 7u) << run.Out;
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 5),
            (Lines{kWaiting, "", "Device   : AT89S52", "pagemode : not used",
                   "writing flash (2048 bytes)"}));
  // The time itself varies from run to run, so the text around it is checked instead.
  EXPECT_TRUE(StartsWith(lines[5], "Flashing time: ") && lines[5].ends_with("s  ")) << lines[5];
  EXPECT_EQ(lines[6], "hexmule done, thank you");
  // The saved file reaches from 0000 to the highest address written, so equality covers the length
  // as well. The chip starts as FF, which means the 00 cells of the hole really were sent.
  EXPECT_EQ(ReadFile(dir.File("saved.bin")), bytes);
  EXPECT_EQ(CommandSkeleton(ReadAdapterLog(dir.File("log")), 2048), "841307FF6<data>4");
}

struct ClosedCase {
  const char* Name;
  qf::test::ChildOptions Options;
  std::string Action;
  std::string File;  // inside the scratch directory unless absolute
  int Status;
  std::string Skeleton;  // what the adapter receives
  friend void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.Name; }
};

class ClosedStandardDescriptor : public ::testing::TestWithParam<ClosedCase> {};

// The port must not take the closed number: our lines would reach the adapter as commands.
TEST_P(ClosedStandardDescriptor, NothingButTheProtocolReachesTheAdapter) {
  const ClosedCase& c = GetParam();
  qf::TempFolder dir{"hexmulen-e2e"};
  const std::string bytes = RandomBytes(512, 13);
  WriteFile(dir.File("in.hex"), HexFileOf(bytes));
  FakeAdapter adapter({"--save", dir.File("saved.bin"), "--log", dir.File("log")});
  const std::string file = c.File.starts_with("/") ? c.File : dir.File(c.File);
  const RunResult run = RunHexmulen({c.Action, adapter.Path(), file, "nowait"}, c.Options);
  adapter.Stop();
  EXPECT_EQ(run.Status, c.Status) << run.Out << run.Err;
  // The adapter logs a byte before deciding whether it is a command, so even text it would ignore
  // shows up here. A read sends no '6', so the count of 512 has no effect there.
  EXPECT_EQ(CommandSkeleton(ReadAdapterLog(dir.File("log")), 512), c.Skeleton);
  if (c.Action == "wr") {
    EXPECT_EQ(ReadFile(dir.File("saved.bin")), bytes);
  }
  // With standard output closed there is nothing to collect; in the other cases the messages must
  // still arrive.
  if (!c.Options.CloseOutput) {
    EXPECT_FALSE(run.Out.empty());
  }
}

// 512 bytes end at address 01FF. In the read case the adapter gets '8' but no '7': the output file
// is found unwritable before the chip's contents are asked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedStandardDescriptor,
    ::testing::Values(
        ClosedCase{
            "OutputDuringAWrite", {.CloseOutput = true}, "wr", "in.hex", 0, "841301FF6<data>4"},
        ClosedCase{
            "ErrorDuringAWrite", {.CloseError = true}, "wr", "in.hex", 0, "841301FF6<data>4"},
        ClosedCase{"BothDuringAWrite",
                   {.CloseOutput = true, .CloseError = true},
                   "wr",
                   "in.hex",
                   0,
                   "841301FF6<data>4"},
        // A run that has something to say on standard error while the port is open.
        ClosedCase{"ErrorWhenAReadCannotSave",
                   {.CloseError = true},
                   "rd",
                   "/nonexistent-hexmulen-dir/out.hex",
                   73,
                   "8"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct PageCase {
  const char* Name;
  const char* Signature;
  unsigned PageSize;
  // False for a signature that names no device. "1A" is not a pair of decimal digits, so no
  // "Device" and "pagemode" lines are printed and the "writing flash" line moves up to index 2.
  bool DeviceLines;
  friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.Name; }
};

class PagePauses : public ::testing::TestWithParam<PageCase> {};

// The gaps are measured inside hexmulen (write_clock), where a busy machine can only make
// them longer: every gap after a page-start byte holds the 48 ms page pause, no gap is
// shorter than the 2 ms after every byte, and the other bytes get no page pause.
TEST_P(PagePauses, FollowThePageStartBytes) {
  const PageCase& c = GetParam();
  qf::TempFolder dir{"hexmulen-e2e"};
  const std::string bytes = RandomBytes(256, 11);
  WriteFile(dir.File("page.hex"), HexFileOf(bytes));
  FakeAdapter adapter({"--signature", c.Signature, "--save", dir.File("saved.bin")});
  const RunResult run = RunHexmulen({"wr", adapter.Path(), dir.File("page.hex"), "nowait"},
                                    {.Environment = WriteClock(dir.File("clock"))});
  adapter.Stop();
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  EXPECT_EQ(run.OutLines()[2] == "writing flash (256 bytes)", !c.DeviceLines) << run.Out;
  EXPECT_EQ(ReadFile(dir.File("saved.bin")), bytes);

  const auto writes = ReadAdapterLog(dir.File("clock"));
  // This also protects the search below, which has no bound of its own and relies on the write
  // command being there.
  ASSERT_EQ(CommandSkeleton(writes, 256), "841300FF6<data>4");
  // For "841300FF6" this stops at index 8, where the '3' is five entries back.
  std::size_t first = 0;  // the write command
  while (writes[first].Byte != '6' || first < 5 || writes[first - 5].Byte != '3') ++first;
  // The digits of address a are at first + 1 + 2a and first + 2 + 2a. With first = 8, the gap
  // after address 0 runs from entry 10 to entry 11.
  auto gapAfter = [&](unsigned address) {  // ms from the byte's second character to the next byte
    return (writes[first + 1 + 2 * (address + 1)].Ns - writes[first + 2 + 2 * address].Ns) / 1e6;
  };
  std::vector<double> otherGaps;
  // Address 255 is left out because the next character after it is the closing reset, not another
  // data byte.
  for (unsigned address = 0; address < 255; ++address) {
    const bool pageStart = address % c.PageSize == 0;
    // 50 ms is the page pause of 48 plus the 2 that follow any byte. With 64-byte pages it applies
    // to addresses 0, 64, 128 and 192.
    EXPECT_GE(gapAfter(address), pageStart ? 50.0 : 2.0) << "after address " << address;
    if (!pageStart) otherGaps.push_back(gapAfter(address));
  }
  // The median is used because a busy machine may stretch single gaps past 48 ms; a pause after
  // ordinary bytes would lift the middle value too.
  std::nth_element(otherGaps.begin(), otherGaps.begin() + otherGaps.size() / 2, otherGaps.end());
  EXPECT_LT(otherGaps[otherGaps.size() / 2], 48.0);
}

INSTANTIATE_TEST_SUITE_P(Devices, PagePauses,
                         ::testing::Values(PageCase{"AT89S8253", "73", 64, true},
                                           PageCase{"UnknownCodeBelow50", "1A", 32, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// How a case puts its input where the flasher looks for it.
enum class Input { kNone, kContent, kFifo, kSparseGibibyte };

struct RefusalCase {
  const char* Name;
  Input Kind;
  std::string FileContent;  // for kContent
  int Status;
  std::string LastLine;  // with NAME for the file name
  std::string ErrFragment;
  std::string Skeleton;  // what the adapter receives: nothing when the file is refused first
  // The name on disk and the name on screen differ in the case with an escape character, which has
  // to be printed as "\x1B".
  std::string FileName = "in.hex";
  std::string ShownName = "in.hex";  // as NAME in lastLine
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.Name; }
};

class WriteRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(WriteRefusal, NothingIsErased) {
  const RefusalCase& c = GetParam();
  qf::TempFolder dir{"hexmulen-e2e"};
  const std::string name = dir.File(c.FileName);
  switch (c.Kind) {
    case Input::kNone:
      break;
    case Input::kContent:
      WriteFile(name, c.FileContent);
      break;
    case Input::kFifo:
      // A run that opened the pipe would block until RunHexmulen's time limit and come back with
      // status -1 instead of 66.
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
      break;
    case Input::kSparseGibibyte:
      // The file begins with a valid record, so its size is the reason for the refusal. Extending
      // it with truncate leaves a hole, so the gibibyte is not written out.
      WriteFile(name, ":0100000011EE\n");
      ASSERT_EQ(::truncate(name.c_str(), 1L << 30), 0);
      break;
  }
  FakeAdapter adapter({"--log", dir.File("log")});
  const RunResult run = RunHexmulen({"wr", adapter.Path(), name, "nowait"});
  adapter.Stop();
  EXPECT_EQ(run.Status, c.Status);
  std::string expected = c.LastLine;
  // The temporary folder's path is known only at run time, so the table says NAME and the full
  // path is put in here.
  if (const auto at = expected.find("NAME"); at != std::string::npos) {
    expected.replace(at, 4, dir.File(c.ShownName));
  }
  ASSERT_FALSE(run.OutLines().empty());
  EXPECT_EQ(run.OutLines().back(), expected);
  EXPECT_NE(run.Err.find(c.ErrFragment), std::string::npos) << run.Err;
  // Without a '1' in the log, the old contents of the chip were not erased.
  EXPECT_EQ(CommandSkeleton(ReadAdapterLog(dir.File("log")), 0), c.Skeleton);
  EXPECT_EQ((run.Out + run.Err).find('\x1b'), std::string::npos);
}

// Status 66 stands for a file that is absent or not a regular one, 65 for one whose contents or
// size rule it out. In the last case 8193 bytes fill addresses 0 to 0x2000, one more than the
// AT89S52 holds; that is noticed after '8' and '4' but before the erase.
INSTANTIATE_TEST_SUITE_P(
    Files, WriteRefusal,
    ::testing::Values(
        RefusalCase{"MissingFile", Input::kNone, "", 66, "Error: file NAME not found",
                    "No such file or directory", ""},
        RefusalCase{"NoDataRecord", Input::kContent, ":00000001FF\n", 65,
                    "Error: file NAME holds no data record", "", ""},
        RefusalCase{"BadDigit", Input::kContent, ":0100000011EE\n:0200100012ZZ00\n", 65,
                    "Error: file NAME line 2: \"ZZ\" is not a hexadecimal byte", "", ""},
        // A terminal would clear its screen.
        RefusalCase{"EscapeSequenceInARecord", Input::kContent, ":01\x1b[2J0011EE\n", 65,
                    "Error: file NAME line 1: \"\\x1B[2J\" is not a hexadecimal address", "", ""},
        RefusalCase{"EscapeSequenceInTheFileName", Input::kNone, "", 66,
                    "Error: file NAME not found", "cannot read ", "", "\x1b[2J.hex",
                    "\\x1B[2J.hex"},
        // Opening it would wait for a writer for ever.
        RefusalCase{"Fifo", Input::kFifo, "", 66, "Error: file NAME is not a regular file", "", ""},
        RefusalCase{"OverLong", Input::kSparseGibibyte, "", 65,
                    "Error: file NAME is larger than 4 MiB, more than any 64 KiB image needs", "",
                    ""},
        // Known only once the chip is: the target has been reset then.
        RefusalCase{"LargerThanTheChip", Input::kContent, HexFileOf(std::string(8193, '\x55')), 65,
                    "Error: the image ends at 0x2000 (8193 bytes), more than the 8192 bytes of "
                    "flash of the AT89S52",
                    "", "84"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Read, WrittenImageReadsBackInTheSaveLayout) {
  qf::TempFolder dir{"hexmulen-e2e"};
  const std::string bytes = RandomBytes(2048, 3);
  WriteFile(dir.File("in.hex"), HexFileOf(bytes));
  FakeAdapter adapter({"--signature", "52"});
  const RunResult write = RunHexmulen({"wr", adapter.Path(), dir.File("in.hex"), "nowait"});
  ASSERT_EQ(write.Status, 0) << write.Out << write.Err;
  // The same adapter process serves both runs, so its memory still holds what the first one wrote.
  const RunResult read = RunHexmulen({"rd", adapter.Path(), dir.File("out.hex"), "nowait"});
  ASSERT_EQ(read.Status, 0) << read.Out << read.Err;

  const Lines lines = read.OutLines();
  ASSERT_EQ(lines.size(), 10u) << read.Out;
  // Progress is reported at each 2048 bytes short of the total; after the last part the time line
  // follows instead of "read 8192".
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 8),
            (Lines{kWaiting, "", "Device   : AT89S52", "pagemode : not used",
                   "reading flash (8192 bytes)", "read 2048 of 8192 bytes",
                   "read 4096 of 8192 bytes", "read 6144 of 8192 bytes"}));
  EXPECT_TRUE(StartsWith(lines[8], "Reading time: ")) << lines[8];
  EXPECT_EQ(lines[9], "hexmule done, thank you");

  // The chip was erased (FF) and then written from 0000.
  std::string chip = bytes + std::string(8192 - 2048, '\xFF');
  const std::string text = ReadFile(dir.File("out.hex"));
  EXPECT_EQ(text, SaveHexText(
                      std::span(reinterpret_cast<const std::uint8_t*>(chip.data()), chip.size())));
  // 8192 bytes make 512 records of 16, plus the end record and the empty line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 512 + 2);
  EXPECT_TRUE(text.ends_with(":00000001FF\n\n"));
}

TEST(Read, RulerOnATerminal) {
  qf::TempFolder dir{"hexmulen-e2e"};
  WriteFile(dir.File("chip.bin"), RandomBytes(0x3000, 5));
  FakeAdapter adapter({"--signature", "73", "--image", dir.File("chip.bin")});
  const RunResult run = RunHexmulen({"rd", adapter.Path(), dir.File("out.hex"), "nowait"},
                                    {.OutputOnTerminal = true});
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  EXPECT_NE(run.Out.find("Reading ||---------|"), std::string::npos) << run.Out;
  // The sequence moves the cursor 9 columns right, the width of "Reading |", so from the left edge
  // the bar lines up with the ruler. Fifty marks make the full bar, one for 2 percent. The 60
  // columns in the next check place the percentage beyond it.
  EXPECT_NE(run.Out.find("\x1b[9C" + std::string(50, '#')), std::string::npos);
  EXPECT_NE(run.Out.find("\x1b[60C 100% "), std::string::npos);
  FlashImage image;
  ASSERT_EQ(LoadHexText(ReadFile(dir.File("out.hex")), image), std::nullopt);
  EXPECT_EQ(image.LastAddress, 0x2FFF);
  // 0x3000 is the size the adapter reports for signature 73, so the whole chip is compared.
  EXPECT_EQ(std::string(image.Bytes.begin(), image.Bytes.begin() + 0x3000), RandomBytes(0x3000, 5));
}

struct FailureCase {
  const char* Name;
  std::vector<std::string> AdapterOptions;
  std::string Action;
  std::string OutFile;  // for the third word, inside the scratch directory unless absolute
  int Status;
  std::string LastLineStart;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }
};

class AdapterTrouble : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AdapterTrouble, EndsWithAClearLine) {
  const FailureCase& c = GetParam();
  qf::TempFolder dir{"hexmulen-e2e"};
  // Written for the read cases too, which do not use it.
  WriteFile(dir.File("in.hex"), HexFileOf(RandomBytes(1024, 1)));
  FakeAdapter adapter(c.AdapterOptions);
  const std::string file = c.OutFile.starts_with("/") ? c.OutFile : dir.File(c.OutFile);
  const RunResult run = RunHexmulen({c.Action, adapter.Path(), file, "nowait"});
  EXPECT_EQ(run.Status, c.Status) << run.Out << run.Err;
  ASSERT_FALSE(run.OutLines().empty());
  EXPECT_TRUE(StartsWith(run.OutLines().back(), c.LastLineStart)) << run.Out;
  // The closing success line must not appear after an error, not even earlier in the output.
  EXPECT_EQ(run.Out.find("hexmule done"), std::string::npos) << run.Out;
}

// The muted adapter leaves the reset and the erase unanswered as well, yet the error names the
// address: those two answers are not insisted on. The freezing adapter echoes its 1000th byte
// before it stops, which gives exactly 1000 of 1024.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterTrouble,
    ::testing::Values(
        FailureCase{"MuteDuringWrite",
                    {"--mute-after-identify"},
                    "wr",
                    "in.hex",
                    1,
                    "Error: the adapter did not echo the address within 3000 ms"},
        FailureCase{"UnpluggedDuringWrite",
                    {"--hangup-after", "100"},
                    "wr",
                    "in.hex",
                    1,
                    "Error: lost the connection to the adapter"},
        // Too short for a silence within the stream to show: only the end can tell.
        FailureCase{
            "FrozenNearTheEndOfAShortWrite",
            {"--freeze-after", "1000"},
            "wr",
            "in.hex",
            1,
            "Error: the adapter echoed only 1000 of 1024 bytes; the write did not complete"},
        FailureCase{"MuteDuringRead",
                    {"--mute-after-identify"},
                    "rd",
                    "out.hex",
                    1,
                    "Error: the adapter did not answer the read command"},
        FailureCase{"ReadIntoMissingDirectory",
                    {},
                    "rd",
                    "/nonexistent-hexmulen-dir/out.hex",
                    73,
                    "Error: cannot write file /nonexistent-hexmulen-dir/out.hex"}),
    [](const auto& info) { return std::string(info.param.Name); });

// An echo comes 40 ms after its character while bytes may follow one another after 2 ms, so echoes
// are still on their way when the last character has gone out. The flasher has to wait for them
// before it judges the write.
TEST(SlowAdapter, LateAnswersStillWriteTheImage) {
  qf::TempFolder dir{"hexmulen-e2e"};
  const std::string bytes = RandomBytes(256, 9);
  WriteFile(dir.File("in.hex"), HexFileOf(bytes));
  FakeAdapter adapter({"--answer-delay-ms", "40", "--save", dir.File("saved.bin")});
  const RunResult run = RunHexmulen({"wr", adapter.Path(), dir.File("in.hex"), "nowait"});
  adapter.Stop();
  EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
  EXPECT_EQ(ReadFile(dir.File("saved.bin")), bytes);
}

}  // namespace
}  // namespace hexmulen::test
