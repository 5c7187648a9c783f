// The fuse table against its sources: avr-libc's device headers (names, factory values) and
// avrdude's part descriptions (which fuse memories, which bits ISP reads and writes). Each
// difference must be one the table settles from the datasheet.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "frontend/core/avr_fuse_table.h"
#include "frontend/core/device_tables.h"

namespace qf {
namespace {

// Where avr-libc's headers are looked for; without io.h here the comparison with them is skipped.
constexpr const char* kLibcInclude = "/usr/lib/avr/include/avr/";

// (part, row) where the table departs from a source on purpose; the table's comment says why.
const std::set<std::pair<std::string, int>> kSettledNames = {
    {"2333", 0}, {"4434", 0}, {"8535", 0}, {"2343", 0}};
// Skips the factory value of that one byte; its bit names are still compared.
const std::set<std::pair<std::string, int>> kSettledFactory = {{"m1284p", 0}};
// Skips the Readable, Writable and KeepOne checks of the byte, but not the check that the memory
// exists. Row 2 is the extended fuse.
const std::set<std::pair<std::string, int>> kSettledMasks = {{"m162", 2}, {"4434", 0}};

// A file that cannot be opened gives an empty string, which the callers see as nothing found.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The row numbers are the index into AvrFuseRow's Bytes. Parts with a single fuse byte call it
// "fuse" and share row 0 with lfuse. -1 marks memories that are no fuse, such as flash, which the
// caller passes over.
int RowOfMemory(const std::string& memory) {
  if (memory == "lfuse" || memory == "fuse") return 0;
  if (memory == "hfuse") return 1;
  if (memory == "efuse") return 2;
  if (memory == "lock") return 3;
  return -1;
}

struct Masks {
  int Read = 0, Write = 0;
};

// The bits of a value a read ('o') or write ('i') instruction pattern carries.
int PatternMask(const std::string& pattern, char letter) {
  std::string bits;
  for (char c : pattern) {
    // Dots and dashes only group the digits; left in, they would shift the positions counted
    // below.
    if (c != '.' && c != '-') bits.push_back(c);
  }
  int mask = 0;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    // The pattern is a 32-bit instruction written from bit 31 down, so character i stands for bit
    // 31 - i, and the remainder by 8 is its place in the byte. Character 24 gives bit 7, character
    // 31 gives bit 0.
    if (bits[i] == letter) mask |= 1 << ((31 - i) % 8);
  }
  return mask;
}

// Asks avrdude for one part and returns the read and write masks by row. The map is empty when
// avrdude is not built in or does not know the part.
std::map<int, Masks> AvrdudeMemories(const std::string& part) {
  std::map<int, Masks> memories;
#ifdef QF_AVRDUDE
  const std::string command = std::string(QF_AVRDUDE) + " -p " + part + "/S 2>/dev/null";
  // The pipe closes itself through pclose on every way out; if popen fails, the loop below does
  // not start.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  char buffer[4096];
  for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
    out.append(buffer, n);
  }
  // The lazy match ends at the first semicolon indented by exactly four spaces, so one memory's
  // body cannot run on into the next.
  const std::regex block("memory \"(\\w+)\"\\n([\\s\\S]*?)\\n    ;");
  const std::regex read("read\\s*=\\s*\"([^\"]+)\"");
  const std::regex write("write\\s*=\\s*\"([^\"]+)\"");
  for (std::sregex_iterator it(out.begin(), out.end(), block), end; it != end; ++it) {
    const int row = RowOfMemory((*it)[1]);
    if (row < 0) continue;
    const std::string body = (*it)[2];
    Masks masks;
    std::smatch m;
    if (std::regex_search(body, m, read)) masks.Read = PatternMask(m[1], 'o');
    if (std::regex_search(body, m, write)) masks.Write = PatternMask(m[1], 'i');
    memories[row] = masks;
  }
#else
  (void)part;
#endif
  return memories;
}

// The defaults are what a byte with no entry in the header is taken to be: no named bits and a
// factory value of 0xFF.
struct LibcByte {
  std::array<std::string, 8> Bits;
  int Factory = 0xFF;
};

std::string HeaderOf(const std::string& deviceName) {
  const std::string io = Slurp(std::string(kLibcInclude) + "io.h");
  const std::regex include("defined\\s*\\(__AVR_(\\w+)__\\)\\s*\\n#\\s*include <avr/(\\w+\\.h)>");
  for (std::sregex_iterator it(io.begin(), io.end(), include), end; it != end; ++it) {
    std::string macro = (*it)[1];
    // io.h writes __AVR_ATmega328P__ where the device list has atmega328p.
    for (char& c : macro) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (macro == deviceName) return (*it)[2];
  }
  return {};
}

std::map<int, LibcByte> LibcFuses(const std::string& header) {
  std::map<int, LibcByte> bytes;
  // Filled by the bit definitions and used by the FUSE_DEFAULT lines, so a header has to define
  // its bits before it names them in a default.
  std::map<std::string, int> bitOf;
  int current = -1;
  std::istringstream lines(Slurp(std::string(kLibcInclude) + header));
  const std::regex section(
      "\\s*/\\*\\s*(Low|High|Extended|LFUSE|HFUSE|EFUSE|Fuse)\\s+(Fuse\\s+)?Byte",
      std::regex::icase);
  const std::regex bit("#define\\s+FUSE_(\\w+)\\s+(\\(unsigned char\\))?\\s*~_BV\\((\\d)\\).*");
  const std::regex fallback("#define\\s+([LHE]?)FUSE_DEFAULT\\s+(.*)");
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // some headers end lines CR LF
    std::smatch m;
    if (std::regex_search(line, m, section) && m.position(0) == 0) {
      const std::string name = m[1];
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
      // Low, LFUSE and a plain Fuse all fall to row 0.
      current = c == 'h' ? 1 : c == 'e' ? 2 : 0;
      bytes[current] = {};
    } else if (std::regex_match(line, m, bit) && current >= 0) {
      // "#define FUSE_SPIEN (unsigned char)~_BV(5)" puts SPIEN at Bits[5].
      bytes[current].Bits[std::stoi(m[3])] = m[1];
      bitOf[m[1]] = std::stoi(m[3]);
    } else if (std::regex_match(line, m, fallback) && current >= 0) {
      const std::string prefix = m[1];
      // The row comes from the macro's own letter, not from the section it stands in.
      const int row = prefix == "H" ? 1 : prefix == "E" ? 2 : 0;
      // Cuts off a trailing comment, whose words could otherwise pass for bit names.
      const std::string expr = std::string(m[2]).substr(0, std::string(m[2]).find("/*"));
      int value = 0xFF;
      const std::regex term("FUSE_(\\w+)");
      if (expr.find("FUSE_") != std::string::npos) {
        for (std::sregex_iterator t(expr.begin(), expr.end(), term), end; t != end; ++t) {
          // A programmed fuse reads 0, so each name in the default clears its bit: names at bits 5
          // and 3 turn 0xFF into 0xD7. A name with no bit makes at() throw and the test fail.
          value &= ~(1 << bitOf.at((*t)[1]));
        }
      } else {
        // The other form is a plain number: from "(0xFF)" the text after 0x is "FF)", and stoi
        // stops at the bracket.
        value = std::stoi(expr.substr(expr.find("0x") + 2), nullptr, 16);
      }
      bytes[row].Factory = value & 0xFF;
    }
  }
  return bytes;
}

TEST(FuseTable, OneRowPerDeviceInTheListsOrder) {
  for (std::uint32_t i = 0; i < kAvrDeviceCount; ++i) {
    EXPECT_STREQ(kAvrFuseRows[i].PartId, kAvrDevices[i].PartId) << i;
    EXPECT_NE(kAvrFuseRows[i].Bytes[3].Memory, nullptr) << kAvrDevices[i].PartId << " lock";
  }
}

TEST(FuseTable, MatchesAvrdudesPartDescriptions) {
#ifndef QF_AVRDUDE
  GTEST_SKIP() << "avrdude is not installed: the fuse table is not checked against it";
#endif
  for (const AvrFuseRow& row : kAvrFuseRows) {
    const auto memories = AvrdudeMemories(row.PartId);
    ASSERT_FALSE(memories.empty()) << row.PartId;
    for (int r = 0; r < kFuseRowCount; ++r) {
      const FuseByteData& data = row.Bytes[r];
      const std::string what = std::string(row.PartId) + " row " + std::to_string(r);
      // Table and avrdude must agree on which memories exist. Being an ASSERT, it also guards the
      // at(r) calls below, which would throw for a missing row.
      ASSERT_EQ(data.Memory != nullptr, memories.count(r) == 1) << what;
      if (data.Memory == nullptr) continue;
      if (kSettledMasks.count({row.PartId, r})) continue;
      EXPECT_EQ(data.Readable, memories.at(r).Read) << what;
      // ISP never changes SPIEN, and unused bits are always written 1.
      std::uint8_t expected = static_cast<std::uint8_t>(memories.at(r).Write) & NamedBits(data);
      if (const int spien = FuseBitIndex(data, "SPIEN"); spien >= 0) {
        // With SPIEN at bit 5, a mask of 0xFF becomes 0xDF.
        expected &= static_cast<std::uint8_t>(~(1u << spien));
      }
      EXPECT_EQ(data.Writable, expected) << what;
      // With named bits 0x07, KeepOne has to be 0xF8.
      EXPECT_EQ(data.KeepOne, static_cast<std::uint8_t>(~NamedBits(data))) << what;
    }
  }
}

TEST(FuseTable, MatchesAvrLibcsNamesAndFactoryValues) {
  if (!std::filesystem::exists(std::string(kLibcInclude) + "io.h")) {
    GTEST_SKIP() << "avr-libc is not installed: the fuse table is not checked against it";
  }
  for (std::uint32_t i = 0; i < kAvrDeviceCount; ++i) {
    const AvrFuseRow& row = kAvrFuseRows[i];
    const std::string header = HeaderOf(kAvrDevices[i].Name);
    ASSERT_FALSE(header.empty()) << row.PartId;
    const auto libc = LibcFuses(header);
    // Rows 0 to 2 only: LibcFuses collects no lock byte.
    for (int r = 0; r < 3; ++r) {
      const FuseByteData& data = row.Bytes[r];
      if (data.Memory == nullptr) continue;
      const std::string what = std::string(row.PartId) + " " + data.Memory;
      const LibcByte expected = libc.count(r) ? libc.at(r) : LibcByte{};
      if (!kSettledNames.count({row.PartId, r})) {
        for (int b = 0; b < 8; ++b) {
          // The table marks an unnamed bit with a null pointer, the header side with an empty
          // string; both are compared as empty.
          EXPECT_EQ(data.Bits[b] ? data.Bits[b] : "", expected.Bits[b]) << what << " bit " << b;
        }
      }
      if (!kSettledFactory.count({row.PartId, r})) {
        EXPECT_EQ(data.Factory, expected.Factory) << what;
      }
    }
  }
}

// The bits that put a chip out of reach sit where the datasheets put them.
TEST(FuseTable, DangerousBitsWhereTheDatasheetsHaveThem) {
  // Both are masks within the byte, and 0 says it has no such bit. For the t2313, 0x01 is bit 0
  // and 0x80 is bit 7, the reverse of what the m328p's 0x80 for IspGone might suggest.
  struct Case {
    const char* Part;
    int Row;
    std::uint8_t IspGone, DebugWire;
  };
  const Case cases[] = {
      {"m328p", 1, 0x80, 0x40}, {"t85", 1, 0x80, 0x40},    {"t2313", 1, 0x01, 0x80},
      {"t13", 1, 0x01, 0x08},   {"usb162", 1, 0x40, 0x80}, {"m8", 1, 0x80, 0},
      {"t26", 1, 0x10, 0},      {"t12", 0, 0x10, 0},       {"m169", 2, 0, 0},
      {"m2560", 1, 0, 0},
  };
  for (const Case& c : cases) {
    const FuseByteData& data = AvrFuseRowOf(c.Part)->Bytes[c.Row];
    EXPECT_EQ(data.IspGone, c.IspGone) << c.Part;
    EXPECT_EQ(data.DebugWire, c.DebugWire) << c.Part;
  }
  // Reserved: ATmega169 and the CAN parts' efuse bit 0 is never written 0.
  for (const char* part : {"m169", "c32", "c64", "c128"}) {
    EXPECT_EQ(AvrFuseRowOf(part)->Bytes[2].KeepOne & 1, 1) << part;
  }
}

}  // namespace
}  // namespace qf
