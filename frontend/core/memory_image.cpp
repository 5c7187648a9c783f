#include "frontend/core/memory_image.h"

#include <vector>

#include "common/intel_hex_record.h"

namespace qf {

namespace {

std::uint8_t ByteAt(const MemoryImage& image, std::uint32_t at) {
  const auto it = image.find(at);
  return it == image.end() ? 0xFF : it->second;
}

}  // namespace

std::optional<MemoryImage> ParseIntelHex(std::string_view text, std::string& error) {
  MemoryImage image;
  std::uint32_t base = 0;
  int lineNumber = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    auto fail = [&](const char* why) {
      error = "line " + std::to_string(lineNumber) + ": " + why;
      return std::nullopt;
    };
    const auto parsed = ParseHexRecord(line);
    if (const auto* fault = std::get_if<HexRecordFault>(&parsed)) {
      if (*fault == HexRecordFault::CountMismatch) return fail("the record's length is wrong");
      if (*fault == HexRecordFault::BadChecksum) return fail("bad checksum");
      return fail("not a HEX record");
    }
    const HexRecord& record = std::get<HexRecord>(parsed);
    const std::uint32_t offset = record.Offset;
    const std::uint8_t type = record.Type;
    const std::uint8_t* data = record.Data.data();
    const std::size_t count = record.Data.size();
    switch (type) {
      case 0:
        for (std::size_t i = 0; i < count; ++i)
          image[base + offset + static_cast<std::uint32_t>(i)] = data[i];
        break;
      case 1:
        return image;
      case 2:
        if (count != 2) return fail("bad segment record");
        base = static_cast<std::uint32_t>(data[0] << 8 | data[1]) << 4;
        break;
      case 4:
        if (count != 2) return fail("bad linear address record");
        base = static_cast<std::uint32_t>(data[0] << 8 | data[1]) << 16;
        break;
      case 3:
      case 5:
        break;  // start addresses say nothing about memory
      default:
        return fail("unknown record type");
    }
  }
  error = "no end-of-file record";
  return std::nullopt;
}

MemoryImage RawImage(std::string_view bytes) {
  MemoryImage image;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    image[static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(bytes[i]);
  }
  return image;
}

std::optional<std::uint32_t> FirstDifference(const MemoryImage& a, const MemoryImage& b,
                                             std::uint32_t from, std::uint32_t to) {
  // Only addresses one of them holds can differ; the rest are erased in both.
  std::optional<std::uint32_t> first;
  auto scan = [&](const MemoryImage& image) {
    for (auto it = image.lower_bound(from); it != image.end() && it->first < to; ++it) {
      if (first && it->first >= *first) break;
      if (ByteAt(a, it->first) != ByteAt(b, it->first)) first = it->first;
    }
  };
  scan(a);
  scan(b);
  return first;
}

std::uint16_t WordAt(const MemoryImage& image, std::uint32_t at) {
  return static_cast<std::uint16_t>(ByteAt(image, at) | ByteAt(image, at + 1) << 8);
}

std::uint32_t UsedEnd(const MemoryImage& image) {
  for (auto it = image.rbegin(); it != image.rend(); ++it) {
    if (it->second != 0xFF) return it->first + 1;
  }
  return 0;
}

namespace {

class HexWriter {
 public:
  void Data(std::uint32_t at, const std::vector<std::uint8_t>& data) {
    if ((at >> 16) != segment_) {
      segment_ = at >> 16;
      Record(
          4, 0,
          {static_cast<std::uint8_t>(segment_ >> 8), static_cast<std::uint8_t>(segment_ & 0xFF)});
    }
    Record(0, static_cast<std::uint16_t>(at & 0xFFFF), data);
  }
  std::string End() {
    Record(1, 0, {});
    return std::move(text_);
  }

 private:
  void Record(std::uint8_t type, std::uint16_t offset, const std::vector<std::uint8_t>& data) {
    AppendHexRecord(text_, type, offset, data.data(), data.size());
  }

  std::string text_;
  std::uint32_t segment_ = 0;
};

}  // namespace

std::string IntelHexText(const MemoryImage& image, std::uint32_t end) {
  HexWriter writer;
  for (std::uint32_t at = 0; at < end; at += 16) {
    std::vector<std::uint8_t> data;
    for (std::uint32_t i = at; i < end && i < at + 16; ++i) data.push_back(ByteAt(image, i));
    writer.Data(at, data);
  }
  return writer.End();
}

std::string SparseIntelHexText(const MemoryImage& image) {
  HexWriter writer;
  std::vector<std::uint8_t> data;
  std::uint32_t start = 0;
  for (const auto& [at, byte] : image) {
    // A record ends at a gap, after 16 bytes and where a 64 KiB segment ends.
    if (!data.empty() && (at != start + data.size() || data.size() == 16 || (at & 0xFFFF) == 0)) {
      writer.Data(start, data);
      data.clear();
    }
    if (data.empty()) start = at;
    data.push_back(byte);
  }
  if (!data.empty()) writer.Data(start, data);
  return writer.End();
}

std::uint32_t ImageEnd(const MemoryImage& image) {
  return image.empty() ? 0 : image.rbegin()->first + 1;
}

}  // namespace qf
