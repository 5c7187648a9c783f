// Bit-banged SPI decoding: bytes from rising edges, MISO bits moved on falling edges.
#include <gtest/gtest.h>

#include <cstdint>

#include "simuno/spi_bitbang_decoder.h"

namespace {

TEST(SpiBitbangDecoder, ShiftsBothWaysInMode0) {
  simuno::SpiBitbangDecoder decoder;
  decoder.LoadMiso(0xA5, true);
  std::uint64_t cycle = 100;
  std::uint8_t sampled = 0;
  const std::uint8_t sent = 0x3C;
  for (int bit = 7; bit >= 0; --bit) {
    sampled = static_cast<std::uint8_t>((sampled << 1) |
                                        (decoder.Miso() ? 1 : 0));  // master reads while SCK high
    auto byte = decoder.Rise(cycle, (sent >> bit) & 1);
    cycle += bit == 4 ? 20 : 50;  // one short high phase
    if (bit == 0) {
      ASSERT_TRUE(byte.has_value());
      EXPECT_EQ(byte->Value, sent);
      EXPECT_EQ(byte->Timing.StartCycle, 100u);
      EXPECT_EQ(byte->Timing.ShortestHalfPeriod, 20u);
      EXPECT_EQ(byte->Timing.SpiMode, -1);
      decoder.LoadMiso(0x80, false);
      EXPECT_EQ(decoder.Miso(), true);  // still bit 0 of A5 until SCK falls
    } else {
      EXPECT_FALSE(byte.has_value());
    }
    decoder.Fall(cycle);
    cycle += 50;
  }
  EXPECT_EQ(sampled, 0xA5);
  EXPECT_TRUE(decoder.Miso());  // first bit of the next byte, 80
}

TEST(SpiBitbangDecoder, ResyncDropsHalfAByte) {
  simuno::SpiBitbangDecoder decoder;
  std::uint64_t cycle = 0;
  for (int i = 0; i < 3; ++i) {
    decoder.Rise(cycle += 10, true);
    decoder.Fall(cycle += 10);
  }
  decoder.Resync();
  std::optional<simuno::SpiBitbangDecoder::Byte> byte;
  for (int i = 0; i < 8; ++i) {
    byte = decoder.Rise(cycle += 10, i == 7);
    decoder.Fall(cycle += 10);
  }
  ASSERT_TRUE(byte.has_value());
  EXPECT_EQ(byte->Value, 0x01);
}

}  // namespace
