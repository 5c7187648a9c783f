/*
 * Converts between Intel HEX text and flash bytes. Loading cuts the text into lines and stores the
 * bytes of data records in the image, marking each cell as set and tracking the highest address;
 * the first bad address or data digits end it. Saving writes records of up to 16 bytes, then an
 * end record.
 */
#include "hexmulen/flash_image.h"

#include <algorithm>

#include "common/intel_hex_record.h"
#include "common/printable_text.h"
#include "hexmulen/hex_text.h"

namespace hexmulen {
namespace {

// Splits at LF, CR or CR LF, calling take(line, number) for each line.
template <typename Take>
bool ForEachLine(std::string_view text, Take take) {
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (!take(line, ++number)) return false;
    if (end == std::string_view::npos) break;
    std::size_t next = end + 1;
    // CR LF is one line end: stopping after the CR would yield an extra empty line and throw off
    // the line numbers in errors.
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
  }
  return true;
}

std::string BadDigitsMessage(std::string_view pair, std::string_view what) {
  return "\"" + qf::PrintableText(pair) + "\" is not a hexadecimal " + std::string(what);
}

}  // namespace

std::optional<HexTextError> LoadHexText(std::string_view text, FlashImage& image) {
  std::optional<HexTextError> error;
  ForEachLine(text, [&](std::string_view line, std::size_t number) {
    // Positions below are 0-based: ':' at 0, count 1-2, address 3-6, type 7-8.
    if (line.empty() || line[0] != ':') return true;
    if (line.size() < 9 || line.substr(7, 2) != "00") return true;
    if (line.size() < 13) return true;  // too short to hold a data byte
    // 11 characters are not data: the colon, 8 header digits and 2 checksum digits. A 43-character
    // line gives (43 - 11) / 2 = 16 bytes.
    const std::size_t count = (line.size() - 11) / 2;
    const auto high = HexPairValue(line[3], line[4]);
    const auto low = HexPairValue(line[5], line[6]);
    if (!high || !low) {
      error = HexTextError{number, BadDigitsMessage(line.substr(3, 4), "address")};
      return false;
    }
    auto address = static_cast<std::uint16_t>(*high * 256 + *low);
    for (std::size_t j = 0; j < count; ++j) {
      const std::size_t at = 9 + 2 * j;
      const auto value = HexPairValue(line[at], line[at + 1]);
      if (!value) {
        error = HexTextError{number, BadDigitsMessage(line.substr(at, 2), "byte")};
        return false;
      }
      // A later record for the same address overwrites this, and bytes stored before an error stay
      // in the image.
      image.Bytes[address] = *value;
      image.Set.set(address);
      // Records may come in any order, so only a higher address moves this; after a wrap it stays
      // at FFFF.
      if (!image.LastAddress || address > *image.LastAddress) image.LastAddress = address;
      ++address;  // wraps from FFFF to 0000
    }
    return true;
  });
  return error;
}

std::string SaveHexText(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() / 16 * 44 + 16);
  for (std::size_t block = 0; block < bytes.size(); block += 16) {
    // The last record may be short: 20 bytes make records of 16 and 4.
    const std::size_t count = std::min<std::size_t>(16, bytes.size() - block);
    qf::AppendHexRecord(text, 0x00, static_cast<std::uint16_t>(block), bytes.data() + block, count);
  }
  text += ":00000001FF\n\n";
  return text;
}

}  // namespace hexmulen
