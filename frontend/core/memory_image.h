// Chip memory as read by the tools, for comparing a chip with its backup: Intel HEX text (what
// ardpicprog and hexmuleide write) or raw bytes (what avrdude writes), and the first address
// where two images differ within a range.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qf {

// Byte address -> byte. Addresses a file does not hold count as erased (0xFF) when compared.
using MemoryImage = std::map<std::uint32_t, std::uint8_t>;

// Data, end-of-file and extended (segment and linear) address records; anything else, a bad
// checksum or a missing end record gives nullopt with the reason.
std::optional<MemoryImage> ParseIntelHex(std::string_view text, std::string& error);

MemoryImage RawImage(std::string_view bytes);

// The first address in [from, to) where the images differ, or nullopt when they agree there.
std::optional<std::uint32_t> FirstDifference(const MemoryImage& a, const MemoryImage& b,
                                             std::uint32_t from, std::uint32_t to);

// The word (low byte first) at byte address at, erased bytes as 0xFF.
std::uint16_t WordAt(const MemoryImage& image, std::uint32_t at);

// One past the highest byte that is not erased (0xFF), 0 when there is none.
std::uint32_t UsedEnd(const MemoryImage& image);

// Intel HEX text of [0, end), 16 bytes a record, erased bytes filled in, with extended linear
// address records above 64 KiB and the end record.
std::string IntelHexText(const MemoryImage& image, std::uint32_t end);
// The same of the bytes the image holds only: a gap starts a new record.
std::string SparseIntelHexText(const MemoryImage& image);

// One past the highest address an image holds, 0 when empty.
std::uint32_t ImageEnd(const MemoryImage& image);

}  // namespace qf
