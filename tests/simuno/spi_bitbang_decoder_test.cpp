// Bit-banged SPI decoding: bytes from rising edges, MISO bits moved on falling edges.
#include <gtest/gtest.h>

#include <cstdint>

#include "spi_bitbang_decoder.h"

namespace {

TEST(SpiBitbangDecoder, ShiftsBothWaysInMode0) {
  simuno::SpiBitbangDecoder decoder;
  decoder.loadMiso(0xA5, true);
  std::uint64_t cycle = 100;
  std::uint8_t sampled = 0;
  const std::uint8_t sent = 0x3C;
  for (int bit = 7; bit >= 0; --bit) {
    sampled = static_cast<std::uint8_t>((sampled << 1) | (decoder.miso() ? 1 : 0));  // master reads while SCK high
    auto byte = decoder.rise(cycle, (sent >> bit) & 1);
    cycle += bit == 4 ? 20 : 50;  // one short high phase
    if (bit == 0) {
      ASSERT_TRUE(byte.has_value());
      EXPECT_EQ(byte->value, sent);
      EXPECT_EQ(byte->timing.startCycle, 100u);
      EXPECT_EQ(byte->timing.shortestHalfPeriod, 20u);
      EXPECT_EQ(byte->timing.spiMode, -1);
      decoder.loadMiso(0x80, false);
      EXPECT_EQ(decoder.miso(), true);  // still bit 0 of A5 until SCK falls
    } else {
      EXPECT_FALSE(byte.has_value());
    }
    decoder.fall(cycle);
    cycle += 50;
  }
  EXPECT_EQ(sampled, 0xA5);
  EXPECT_TRUE(decoder.miso());  // first bit of the next byte, 80
}

TEST(SpiBitbangDecoder, ResyncDropsHalfAByte) {
  simuno::SpiBitbangDecoder decoder;
  std::uint64_t cycle = 0;
  for (int i = 0; i < 3; ++i) {
    decoder.rise(cycle += 10, true);
    decoder.fall(cycle += 10);
  }
  decoder.resync();
  std::optional<simuno::SpiBitbangDecoder::Byte> byte;
  for (int i = 0; i < 8; ++i) {
    byte = decoder.rise(cycle += 10, i == 7);
    decoder.fall(cycle += 10);
  }
  ASSERT_TRUE(byte.has_value());
  EXPECT_EQ(byte->value, 0x01);
}

}  // namespace
