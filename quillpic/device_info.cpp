/*
 * Turns the programmer's text replies into a device description and decides which device a run
 * works with. ParseDeviceFields splits the reply lines into fields, ChooseDevice weighs them
 * against the wanted name, and DeviceFromFields converts the ranges and bit counts of the reply
 * that was settled on. A missing range or bit count leaves the default, while a present but
 * malformed one fails the whole description. Device text that goes into a message passes through
 * PrintableText first.
 */
#include "quillpic/device_info.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "common/printable_text.h"

namespace quillpic {
namespace {

// Larger ranges than this are taken for a garbled reply: reading them would take hours.
constexpr std::uint32_t kMaxRangeWords = 0x10000;

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

template <typename T>
std::optional<T> ParseNumber(std::string_view text, int base) {
  T value{};
  if (text.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be consumed, so "3FFFx" fails instead of giving 3FFF.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "XXXX-YYYY" or a single "XXXX", in hex.
std::optional<AddressRange> ParseRange(const std::string& text) {
  const auto dash = text.find('-');
  // Without a dash, npos makes substr take the whole text, and the one number serves as both ends.
  const auto first = ParseNumber<std::uint32_t>(std::string_view(text).substr(0, dash), 16);
  const auto last = dash == std::string::npos
                        ? first
                        : ParseNumber<std::uint32_t>(std::string_view(text).substr(dash + 1), 16);
  // The difference is one less than the word count, so 0000-FFFF passes with 65536 words and
  // 0000-10000 is refused. Testing the order first keeps the unsigned subtraction from wrapping.
  if (!first || !last || *last < *first || *last - *first >= kMaxRangeWords) return std::nullopt;
  return AddressRange{*first, *last};
}

// A range key: absent is fine (the memory does not exist), present must parse.
bool ReadRange(const DeviceFields& fields, const std::string& key,
               std::optional<AddressRange>& range) {
  const auto value = FieldValue(fields, key);
  if (!value) return true;
  range = ParseRange(*value);
  return range.has_value();
}

bool ReadBits(const DeviceFields& fields, const std::string& key, int& bits) {
  const auto value = FieldValue(fields, key);
  if (!value) return true;
  const auto parsed = ParseNumber<int>(*value, 10);
  // Sixteen is the width of the type in which ProgramOnes and DataOnes return their masks.
  if (!parsed || *parsed < 1 || *parsed > 16) return false;
  bits = *parsed;
  return true;
}

// A DeviceID of 0000 (or none at all) means a chip without an identifier word.
bool HasIdentifier(const DeviceFields& fields) {
  const auto id = FieldValue(fields, "DeviceID");
  if (!id) return false;
  const auto value = ParseNumber<std::uint32_t>(*id, 16);
  // An ID that does not parse still counts as an identifier, so such a chip is not taken for one
  // without.
  return !value || *value != 0;
}

}  // namespace

DeviceFields ParseDeviceFields(const std::vector<std::string>& lines) {
  DeviceFields fields;
  for (const std::string& line : lines) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Only the first colon separates; later ones stay in the value.
    fields.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  return fields;
}

std::optional<std::string> FieldValue(const DeviceFields& fields, const std::string& key) {
  for (const auto& [k, v] : fields) {
    // The first of several equal keys wins.
    if (k == key) return v;
  }
  return std::nullopt;
}

std::optional<DeviceInfo> DeviceFromFields(const DeviceFields& fields,
                                           const std::string& fallbackName) {
  DeviceInfo info;
  info.Name = FieldValue(fields, "DeviceName").value_or(fallbackName);
  if (!ReadRange(fields, "ProgramRange", info.Program) ||
      !ReadRange(fields, "ConfigRange", info.Config) ||
      !ReadRange(fields, "DataRange", info.Data) ||
      !ReadRange(fields, "ReservedRange", info.Reserved) ||
      !ReadBits(fields, "ProgramBits", info.ProgramBits) ||
      !ReadBits(fields, "DataBits", info.DataBits)) {
    return std::nullopt;
  }
  return info;
}

bool IsAutoDetect(const std::string& wanted) { return wanted.empty() || Lower(wanted) == "auto"; }

DeviceChoice ChooseDevice(bool deviceOk, const DeviceFields& fields, const std::string& wanted) {
  using Action = DeviceAction;
  if (!deviceOk) {
    return {Action::kRefuse,
            "No device in the programmer or programming voltage is not available."};
  }
  const bool autoDetect = IsAutoDetect(wanted);
  const auto name = FieldValue(fields, "DeviceName");
  if (name) {
    // The name alone settles a match, without regard to case or to the DeviceID.
    if (autoDetect || Lower(*name) == Lower(wanted)) return {Action::kUseDeviceReply, {}};
    if (HasIdentifier(fields)) {
      return {Action::kRefuseMismatch, "Expecting " + qf::PrintableText(wanted) + " but found " +
                                           qf::PrintableText(*name) + "."};
    }
    // A chip without an identifier that the programmer still named: -d decides below.
  } else if (HasIdentifier(fields)) {
    return {Action::kRefuse, "Unsupported device in programmer, ID = " +
                                 qf::PrintableText(FieldValue(fields, "DeviceID").value_or("")) +
                                 "."};
  }
  // Reached only by chips without an identifier; with no name from -d there is nothing to give to
  // SETDEVICE.
  if (autoDetect) {
    return {Action::kRefuse,
            "Cannot autodetect: device in programmer does not have an identifier."};
  }
  return {Action::kAskSetDevice, {}};
}

std::vector<std::string> ParseDeviceList(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    std::string name;
    // The added comma ends the last name of the line; the empty check drops the gaps between
    // separators, so "a, b" gives a and b.
    for (const char c : line + ",") {
      if (c == ',' || c == ' ' || c == '\t') {
        if (!name.empty()) names.push_back(name);
        name.clear();
      } else {
        name += c;
      }
    }
  }
  return names;
}

}  // namespace quillpic
