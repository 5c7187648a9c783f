// The bench's Intel HEX writer for sparse memories (a PIC model's dump): records break at
// 16-byte boundaries and at gaps, erased bytes are kept, and the reader gets every byte back.
#include "simuno/intel_hex_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/temp_folder.h"
#include "tests/support/files.h"

namespace {

TEST(IntelHexFile, SparseBytesBreakAtBoundariesAndGapsAndReadBackEqual) {
  std::map<std::uint32_t, std::uint8_t> bytes;
  for (std::uint32_t a = 0x0C; a < 0x14; ++a)
    bytes[a] = static_cast<std::uint8_t>(a);  // crosses 0x10
  bytes[0x20] = 0xFF;                         // erased, after a gap
  bytes[0x21] = 0xFF;
  bytes[0x4000] = 0x12;
  bytes[0x10000] = 0x99;  // beyond 64 KiB: left out
  qf::TempFolder folder("hex-sparse");
  const std::string path = folder.File("sparse.hex");
  ASSERT_TRUE(simuno::WriteIntelHex(path, bytes));
  EXPECT_EQ(qf::test::ReadFile(path),
            ":04000C000C0D0E0FBA\n"
            ":0400100010111213A6\n"
            ":02002000FFFFE0\n"
            ":0140000012AD\n"
            ":00000001FF\n");
  std::string error;
  const auto back = simuno::ReadIntelHex(path, error);
  ASSERT_TRUE(back) << error;
  bytes.erase(0x10000);
  EXPECT_EQ(*back, bytes);
}

}  // namespace
