// The firmware's answers, per chip on the shield, seen through the bench's serial port.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/bench_process.h"
#include "tests/support/serial_client.h"

namespace {

using namespace std::chrono_literals;

struct ChipCase {
  const char* Target;
  const char* Identity;  // answer to '8'
  const char* Size;      // first four characters of the answer to '7'
};

class Answers : public testing::TestWithParam<ChipCase> {};

TEST_P(Answers, IdentifyEchoAndReadSize) {
  const ChipCase& c = GetParam();
  qf::test::BenchProcess bench(MCS51_FIRMWARE, c.Target, 30);
  ASSERT_FALSE(bench.Port().empty());
  qf::test::SerialClient port(bench.Port(), bench.Clock());
  port.Send("8");
  EXPECT_EQ(port.Receive(2, 2s), c.Identity);
  port.Send("30A5f");  // lower-case digits are taken too, and echoed as sent
  EXPECT_EQ(port.Receive(4, 2s), "0A5f");
  port.Send("7");
  // Size, then the first byte of the erased chip.
  EXPECT_EQ(port.Receive(6, 3s), std::string(c.Size) + "FF");
  port.Send("4");
  // The rest of the chip's bytes come first; the restart's answer follows them.
  const std::string rest = port.Receive(2 * std::stoul(c.Size, nullptr, 16) - 2 + 1, 10s);
  EXPECT_EQ(rest.find_first_not_of('F'), rest.size() - 1);
  EXPECT_EQ(rest.back(), '4');
  EXPECT_EQ(bench.Stop(), 0);
  EXPECT_EQ(bench.DumpedText("refusals.txt").find("refused"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Mcs51, Answers,
    testing::Values(ChipCase{"at89s51", "51", "1000"}, ChipCase{"at89s52", "52", "2000"},
                    ChipCase{"at89s8253", "73", "3000"}, ChipCase{"at89s2051", "23", "0800"},
                    ChipCase{"at89s4051", "43", "1000"}),
    [](const testing::TestParamInfo<ChipCase>& info) { return std::string(info.param.Target); });

// A host that does not pace: erase, end address and data in one go. The characters wait in
// the firmware's receive ring while it erases, and the writes then follow each other as
// closely as the firmware allows, so its own waits for the chip must be long enough.
struct BurstCase {
  const char* Target;
  unsigned Bytes;
  const char* Size;  // the chip's size as '7' sends it
};

// Count bytes, step * i + offset, and the hex digits that send them.
struct DataStream {
  std::vector<std::uint8_t> Data;
  std::string Digits;
};

DataStream MakeStream(unsigned count, unsigned step, unsigned offset) {
  DataStream stream;
  for (unsigned i = 0; i < count; ++i) {
    stream.Data.push_back(static_cast<std::uint8_t>(i * step + offset));
    char text[4];
    std::snprintf(text, sizeof text, "%02X", stream.Data.back());
    stream.Digits += text;
  }
  return stream;
}
class Burst : public testing::TestWithParam<BurstCase> {};

TEST_P(Burst, UnpacedWriteLandsWhole) {
  const BurstCase& c = GetParam();
  qf::test::BenchProcess bench(MCS51_FIRMWARE, c.Target, 30);
  ASSERT_FALSE(bench.Port().empty());
  qf::test::SerialClient port(bench.Port(), bench.Clock());
  port.Send("8");
  ASSERT_EQ(port.Receive(2, 2s).size(), 2u);
  // Twice with different data: the second write must replace the first, which takes the erase.
  std::vector<std::uint8_t> data;
  for (unsigned pass = 0; pass < 2; ++pass) {
    // Each erase needs an identification of its own, some time before it as the flasher's.
    if (pass > 0) {
      port.Send("8");
      ASSERT_EQ(port.Receive(2, 2s).size(), 2u);
    }
    port.Receive(1, 300ms);
    const DataStream stream = MakeStream(c.Bytes, pass ? 37 : 91, 11);
    data = stream.Data;
    const std::string& digits = stream.Digits;
    char end[8];
    std::snprintf(end, sizeof end, "%04X", c.Bytes - 1);
    port.Send(std::string("13") + end + "6" + digits);
    EXPECT_EQ(port.Receive(1 + 4 + digits.size(), 5s), "1" + std::string(end) + digits);
    // The last write is under way when the echo ends; the read-back comes after it.
    port.Send("7");
    EXPECT_EQ(port.Receive(4 + digits.size(), 5s).substr(4), digits);
    port.Send("4");  // answered after the rest of the chip: the read-back is over
    const std::string rest =
        port.Receive(2 * std::stoul(c.Size, nullptr, 16) - digits.size() + 1, 10s);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back(), '4');
  }
  ASSERT_EQ(bench.Stop(), 0);
  const std::vector<std::uint8_t> flash = bench.DumpedFlash();
  ASSERT_GE(flash.size(), data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin()));
  EXPECT_EQ(bench.DumpedText("refusals.txt").find("refused"), std::string::npos)
      << bench.DumpedText("refusals.txt");
}

// At most 40 bytes: with the command characters that fills two thirds of the receive ring.
INSTANTIATE_TEST_SUITE_P(Mcs51, Burst,
                         testing::Values(BurstCase{"at89s51", 32, "1000"},
                                         BurstCase{"at89s2051", 40, "0800"},
                                         BurstCase{"at89s8253", 40, "3000"}),
                         [](const testing::TestParamInfo<BurstCase>& info) {
                           return std::string(info.param.Target);
                         });

// A stream that ends early right after the last byte of a page: that page must be written
// at its own base, not at the next one's.
struct PageEndCase {
  const char* Target;
  unsigned PageBytes;
};

class StreamEnd : public testing::TestWithParam<PageEndCase> {};

TEST_P(StreamEnd, OnAPageBoundaryWritesThePageWhereItBelongs) {
  const PageEndCase& c = GetParam();
  qf::test::BenchProcess bench(MCS51_FIRMWARE, c.Target, 30);
  ASSERT_FALSE(bench.Port().empty());
  qf::test::SerialClient port(bench.Port(), bench.Clock());
  port.Send("8");
  ASSERT_EQ(port.Receive(2, 2s).size(), 2u);
  const DataStream stream = MakeStream(c.PageBytes, 7, 3);
  const std::vector<std::uint8_t>& data = stream.Data;
  const std::string& digits = stream.Digits;
  // The end address lies two pages on; a character that is no hex digit ends the stream.
  port.Send("300FF6" + digits + "x");
  EXPECT_EQ(port.Receive(4 + digits.size(), 5s), "00FF" + digits);
  port.Send("4");  // answered once the page is written
  EXPECT_EQ(port.Receive(1, 2s), "4");
  ASSERT_EQ(bench.Stop(), 0);
  const std::vector<std::uint8_t> flash = bench.DumpedFlash();
  ASSERT_GE(flash.size(), 2u * c.PageBytes);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin()));
  EXPECT_TRUE(std::all_of(flash.begin() + c.PageBytes, flash.begin() + 2 * c.PageBytes,
                          [](std::uint8_t byte) { return byte == 0xFF; }));
}

INSTANTIATE_TEST_SUITE_P(
    Mcs51, StreamEnd, testing::Values(PageEndCase{"at89s2051", 32}, PageEndCase{"at89s8253", 64}),
    [](const testing::TestParamInfo<PageEndCase>& info) { return std::string(info.param.Target); });

// An '8' with nothing after it (a host gone, or stray text): the session runs out 2 s after
// it and the chip is let run, every line released; it answers the next host as before.
TEST(Mcs51, ALoneIdentificationReleasesTheChipWhenItsSessionRunsOut) {
  qf::test::BenchProcess bench(MCS51_FIRMWARE, "at89s52", 30);
  ASSERT_FALSE(bench.Port().empty());
  qf::test::SerialClient port(bench.Port(), bench.Clock());
  port.Send("8");
  ASSERT_EQ(port.Receive(2, 2s), "52");
  EXPECT_NE(qf::test::TargetLines(bench.RequestPins()), qf::test::kFloatingTargetLines);
  port.Receive(1, 2500ms);
  EXPECT_EQ(qf::test::TargetLines(bench.RequestPins()), qf::test::kFloatingTargetLines);
  port.Send("8");
  EXPECT_EQ(port.Receive(2, 2s), "52");
  EXPECT_EQ(bench.Stop(), 0);
}

TEST(Mcs51, EmptyShieldGivesNoAnswer) {
  qf::test::BenchProcess bench(MCS51_FIRMWARE, "none", 30);
  ASSERT_FALSE(bench.Port().empty());
  qf::test::SerialClient port(bench.Port(), bench.Clock());
  port.Send("8");
  EXPECT_EQ(port.Receive(1, 1500ms), "");
  port.Send("7");
  EXPECT_EQ(port.Receive(1, 1500ms), "");
  port.Send("4");  // restarting works without a chip
  EXPECT_EQ(port.Receive(1, 2s), "4");
  EXPECT_EQ(bench.Stop(), 0);
}

// A firmware that stops making progress restarts through the watchdog and answers again,
// with no power cycle. A test build stalls on '!'.
TEST(Mcs51, StalledFirmwareRestartsAndAnswersAgain) {
  qf::test::BenchProcess bench(MCS51_STALL_FIRMWARE, "at89s52", 30);
  ASSERT_FALSE(bench.Port().empty());
  qf::test::SerialClient port(bench.Port(), bench.Clock());
  port.Send("8");
  ASSERT_EQ(port.Receive(2, 2s), "52");
  port.Send("!8");
  EXPECT_EQ(port.Receive(1, 300ms), "");
  // The watchdog bites about 2 s after the last feed; what came before is lost with the
  // restart, so ask again until the answer comes.
  std::string answer;
  for (int attempt = 0; attempt < 30 && answer.empty(); ++attempt) {
    port.Send("8");
    answer = port.Receive(2, 500ms);
  }
  EXPECT_EQ(answer, "52");
  EXPECT_EQ(bench.Stop(), 0);
}

}  // namespace
