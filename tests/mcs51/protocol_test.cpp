// The firmware's answers, per chip on the shield, seen through the bench's serial port.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "bench_process.h"
#include "serial_client.h"

namespace {

using namespace std::chrono_literals;

struct ChipCase {
  const char* target;
  const char* identity;  // answer to '8'
  const char* size;      // first four characters of the answer to '7'
};

class Answers : public testing::TestWithParam<ChipCase> {};

TEST_P(Answers, IdentifyEchoAndReadSize) {
  const ChipCase& c = GetParam();
  simuno_test::BenchProcess bench(MCS51_FIRMWARE ".elf", c.target, 30);
  ASSERT_FALSE(bench.port().empty());
  simuno_test::SerialClient port(bench.port());
  port.send("8");
  EXPECT_EQ(port.receive(2, 2s), c.identity);
  port.send("30A5f");  // lower-case digits are taken too, and echoed as sent
  EXPECT_EQ(port.receive(4, 2s), "0A5f");
  port.send("7");
  // Size, then the first byte of the erased chip.
  EXPECT_EQ(port.receive(6, 3s), std::string(c.size) + "FF");
  port.send("4");
  // The rest of the chip's bytes come first; the restart's answer follows them.
  const std::string rest = port.receive(2 * std::stoul(c.size, nullptr, 16) - 2 + 1, 10s);
  EXPECT_EQ(rest.find_first_not_of('F'), rest.size() - 1);
  EXPECT_EQ(rest.back(), '4');
  EXPECT_EQ(bench.stop(), 0);
  EXPECT_EQ(bench.dumpedText("refusals.txt").find("refused"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Mcs51, Answers,
                         testing::Values(ChipCase{"at89s51", "51", "1000"}, ChipCase{"at89s52", "52", "2000"},
                                         ChipCase{"at89s8253", "73", "3000"}, ChipCase{"at89s2051", "23", "0800"},
                                         ChipCase{"at89s4051", "43", "1000"}),
                         [](const testing::TestParamInfo<ChipCase>& info) { return std::string(info.param.target); });

TEST(Mcs51, EmptyShieldGivesNoAnswer) {
  simuno_test::BenchProcess bench(MCS51_FIRMWARE ".elf", "none", 30);
  ASSERT_FALSE(bench.port().empty());
  simuno_test::SerialClient port(bench.port());
  port.send("8");
  EXPECT_EQ(port.receive(1, 1500ms), "");
  port.send("7");
  EXPECT_EQ(port.receive(1, 1500ms), "");
  port.send("4");  // restarting works without a chip
  EXPECT_EQ(port.receive(1, 2s), "4");
  EXPECT_EQ(bench.stop(), 0);
}

}  // namespace
