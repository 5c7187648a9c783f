// The strict record codec quillpic and the bench share: every fault named, nothing forgiven,
// and what it writes reads back.
#include "common/intel_hex_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace qf {
namespace {

TEST(IntelHexRecord, RefusesEachFaultByName) {
  struct Case {
    const char* Line;
    std::optional<HexRecordFault> Fault;  // nothing: a record
  };
  // In the first record the bytes 03 00 30 00 02 33 7A add up to E2, and the checksum 1E brings
  // the sum to 100, zero in the low byte. The record with count 04 has its checksum lowered to 1D,
  // so the sum still fits and only the count is wrong. Five bytes are the least a record can have:
  // count, two for the offset, type and checksum.
  const std::vector<Case> cases = {
      {":0300300002337A1E", std::nullopt},
      {":0300300002337a1e", std::nullopt},  // lower-case digits
      {":00000001FF", std::nullopt},
      {"", HexRecordFault::NoColon},
      {"0300300002337A1E", HexRecordFault::NoColon},
      {":00000001F", HexRecordFault::BadLength},  // odd digits
      {":000001FF", HexRecordFault::BadLength},   // four bytes
      {":0300300002337G1E", HexRecordFault::NotHexDigit},
      {":03003000 2337A1E", HexRecordFault::NotHexDigit},
      {":0400300002337A1D", HexRecordFault::CountMismatch},
      {":0300300002337A1F", HexRecordFault::BadChecksum},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseHexRecord(c.Line);
    if (c.Fault) {
      // Stops the test here on the wrong alternative, since std::get would throw.
      ASSERT_TRUE(std::holds_alternative<HexRecordFault>(parsed)) << c.Line;
      EXPECT_EQ(std::get<HexRecordFault>(parsed), *c.Fault) << c.Line;
    } else {
      EXPECT_TRUE(std::holds_alternative<HexRecord>(parsed)) << c.Line;
    }
  }
  EXPECT_STREQ(HexRecordFaultText(HexRecordFault::BadChecksum), "checksum mismatch");
}

TEST(IntelHexRecord, WritesUpperCaseAndReadsItBack) {
  const std::vector<std::uint8_t> data = {0x02, 0x33, 0x7A};
  std::string text;
  AppendHexRecord(text, 0x00, 0x0030, data.data(), data.size());
  // A record without data may pass a null pointer with length 0, and is appended after the first.
  AppendHexRecord(text, 0x01, 0, nullptr, 0);
  EXPECT_EQ(text, ":0300300002337A1E\n:00000001FF\n");
  // Passes on the first record alone, without its line feed.
  const auto parsed = ParseHexRecord(std::string_view(text).substr(0, text.find('\n')));
  ASSERT_TRUE(std::holds_alternative<HexRecord>(parsed));
  const auto& record = std::get<HexRecord>(parsed);
  EXPECT_EQ(record.Type, 0x00);
  EXPECT_EQ(record.Offset, 0x0030);
  EXPECT_EQ(record.Data, data);
}

}  // namespace
}  // namespace qf
