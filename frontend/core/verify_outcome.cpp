/*
 * Turns the lines of a verify into a result, and the result into one sentence for the user. The
 * reader takes one line at a time and tries the known wordings in order, the more exact ones
 * before the general ones, because a line may match several. The outcome functions let a decided
 * comparison speak first. Only when the lines gave none do they look at the chip's identity, to
 * say that no chip answered or that it is another part. If that explains nothing either, they
 * return an empty outcome.
 */
#include "frontend/core/verify_outcome.h"

#include "common/hex_digits.h"
#include "frontend/core/text_helpers.h"

namespace qf {

namespace {

// The hexadecimal number at the start of text (after "0x"), if any.
std::optional<std::uint32_t> HexNumber(std::string_view text, std::size_t* used = nullptr) {
  // Reads at most eight digits, so the value fits 32 bits. It stops at the first other character:
  // "0002 (error)" gives 2, with four characters used.
  std::uint32_t value = 0;
  std::size_t n = 0;
  for (; n < text.size() && n < 8; ++n) {
    const int digit = HexDigitValue(text[n]);
    if (digit < 0) break;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  if (used != nullptr) *used = n;
  if (n == 0) return std::nullopt;
  return value;
}

// "0xff" -> "FF"
std::string ByteAfter(std::string_view text, std::string_view mark) {
  // Without the mark the result is empty, and ResultOutcome leaves out the values when the chip's
  // one is empty.
  const std::size_t at = text.find(mark);
  if (at == std::string_view::npos) return {};
  std::size_t used = 0;
  HexNumber(text.substr(at + mark.size()), &used);
  return UpperText(text.substr(at + mark.size(), used));
}

std::string AddressText(std::uint32_t address) {
  // At least four digits, more when the address needs them: 0x2 becomes "0x0002" and 0x12345 keeps
  // its five. The limit of eight also keeps the shift at 28 or less, below the width of the type.
  int digits = 4;
  while (digits < 8 && (address >> (4 * digits)) != 0) ++digits;
  std::string text = "0x";
  AppendHex(text, address, digits);
  return text;
}

// The sentences every family shares: equal, or where the chip first differs.
std::optional<JobOutcome> ResultOutcome(const VerifyResult& r, std::string_view fileName) {
  const std::string file = FileNameOnly(fileName);
  if (r.What == VerifyResult::Kind::Equal) {
    return JobOutcome{"the chip equals " + file + (r.Count.empty() ? "" : " (" + r.Count + ")"),
                      true};
  }
  // Nothing decided: the callers take this as the sign to look at the identity.
  if (r.What != VerifyResult::Kind::Differs) return std::nullopt;
  std::string text = file + " differs";
  // Builds up as far as the tool told: "blink.hex differs at 0x0002 (data memory: chip FF, file
  // 11), 2 of 600 bytes". Without an address the values are left out too, since they belong to it.
  if (r.Address) {
    text += " at " + AddressText(*r.Address);
    const std::string memory = r.Memory.empty() ? std::string() : r.Memory + ": ";
    if (!r.Chip.empty()) text += " (" + memory + "chip " + r.Chip + ", file " + r.File + ")";
  }
  if (!r.Count.empty()) text += ", " + r.Count;
  return JobOutcome{text, false};
}

}  // namespace

void VerifyReader::Line(std::string_view line) {
  // Only the one line after the address is tried for values. If it holds none, it goes on through
  // the checks below like any other line.
  if (valuesNext_) {
    // "         0xff != 0x11"
    valuesNext_ = false;
    if (const std::size_t ne = line.find(" != 0x"); ne != std::string_view::npos) {
      result_.Chip = ByteAfter(line.substr(0, ne), "0x");
      result_.File = ByteAfter(line.substr(ne), "0x");
      return;
    }
  }
  constexpr std::string_view kVerified = " bytes of flash verified";
  if (const std::size_t at = line.find(kVerified); at != std::string_view::npos) {
    // Walks back over the digits before the mark, so "600 bytes of flash verified" gives "600
    // bytes" whatever stands before the number.
    std::size_t start = at;
    while (start > 0 && line[start - 1] >= '0' && line[start - 1] <= '9') --start;
    result_ = {};
    result_.What = VerifyResult::Kind::Equal;
    result_.Count = std::string(line.substr(start, at - start)) + " bytes";
    return;
  }
  // avrdude 7: "device 0xff != input 0x11 at addr 0x0002 (error)"
  if (const std::size_t at = line.find(" at addr 0x");
      at != std::string_view::npos && line.find("device 0x") != std::string_view::npos) {
    // This wording can come once for each differing byte. The first one with an address is kept,
    // and later ones change nothing.
    if (result_.What != VerifyResult::Kind::Differs || !result_.Address) {
      result_.What = VerifyResult::Kind::Differs;
      result_.Address = HexNumber(line.substr(at + 11));
      result_.Chip = ByteAfter(line, "device 0x");
      result_.File = ByteAfter(line, "input 0x");
    }
    return;
  }
  // Older avrdude: "verification error, first mismatch at byte 0x0002", values on the next line.
  constexpr std::string_view kFirst = "first mismatch at byte 0x";
  // Has to come before the general check below: the same line also says "verification error",
  // which would end the search without the address.
  if (const std::size_t at = line.find(kFirst); at != std::string_view::npos) {
    result_.What = VerifyResult::Kind::Differs;
    result_.Address = HexNumber(line.substr(at + kFirst.size()));
    valuesNext_ = true;
    return;
  }
  if (line.find("verification mismatch") != std::string_view::npos ||
      line.find("verification error") != std::string_view::npos) {
    // Only the kind is set, so an address and values read from an earlier line stay.
    result_.What = VerifyResult::Kind::Differs;
    return;
  }
  // hexmuleide vf and ardpicprog --verify.
  constexpr std::string_view kEqual = "Verify: equal, ";
  if (line.substr(0, kEqual.size()) == kEqual) {
    const std::string_view rest = line.substr(kEqual.size());
    result_ = {};
    result_.What = VerifyResult::Kind::Equal;
    // Takes the text up to " of ", or all the rest when there is none.
    result_.Count = std::string(rest.substr(0, rest.find(" of ")));
    return;
  }
  constexpr std::string_view kDiffers = " differs at 0x";
  // The last occurrence counts, so the same words earlier in the line do not shift the cut.
  const std::size_t differs = line.rfind(kDiffers);
  if (line.substr(0, 8) != "Verify: " || differs == std::string_view::npos) return;
  result_ = {};
  result_.What = VerifyResult::Kind::Differs;
  const std::string_view rest = line.substr(differs + kDiffers.size());
  result_.Address = HexNumber(rest);
  const std::size_t open = rest.find(" (");
  const std::size_t close = rest.find("), ");
  // Without a well-formed bracket the kind and address still stand; the values and the count stay
  // empty.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return;
  std::string_view inside = rest.substr(open + 2, close - open - 2);
  if (const std::size_t colon = inside.find(": chip "); colon != std::string_view::npos) {
    result_.Memory = std::string(inside.substr(0, colon));
    // Skips just the colon and blank, leaving "chip " in front for the check below. From "2100
    // (data memory: chip 3F, file 11), 2 of 600 bytes" come the memory "data memory", chip "3F",
    // file "11" and count "2 of 600 bytes".
    inside.remove_prefix(colon + 2);
  }
  const std::size_t comma = inside.find(", file ");
  if (inside.substr(0, 5) == "chip " && comma != std::string_view::npos) {
    result_.Chip = std::string(inside.substr(5, comma - 5));
    result_.File = std::string(inside.substr(comma + 7));
  }
  result_.Count = std::string(rest.substr(close + 3));
}

JobOutcome AvrVerifyOutcome(const VerifyResult& result, const ChipIdentity& identity,
                            std::string_view expected, std::string_view fileName,
                            std::string_view clockOption) {
  if (auto outcome = ResultOutcome(result, fileName)) return *outcome;
  if (identity.What == ChipIdentity::Kind::NoChip) {
    return {AvrIdentifyOutcome(identity, clockOption).Text, false};
  }
  if (identity.What == ChipIdentity::Kind::Named) {
    // One signature can belong to several parts. The dialog's part is right if it is among them;
    // otherwise all their names are listed, joined by " or ".
    const std::vector<std::uint32_t> parts = AvrPartsWithSignature(identity.Signature);
    bool same = false;
    for (std::uint32_t p : parts) same = same || expected == kAvrDevices[p].Name;
    if (!same) {
      std::string names;
      for (std::uint32_t p : parts)
        names += std::string(names.empty() ? "" : " or ") + kAvrDevices[p].Name;
      return {"not the " + std::string(expected) + ": the chip's signature is " + identity.Name +
                  (names.empty() ? std::string(", of no part in the list") : " (" + names + ")"),
              false};
    }
  }
  return {};
}

JobOutcome PicVerifyOutcome(const VerifyResult& result, const ChipIdentity& identity,
                            std::string_view fileName) {
  if (auto outcome = ResultOutcome(result, fileName)) return *outcome;
  // A different part explains the failure better than the general identity text, so it is told
  // first.
  if (identity.What == ChipIdentity::Kind::Named && !identity.Expected.empty()) {
    return {"the chip is a " + identity.Name + ", not the " + identity.Expected, false};
  }
  const IdentifyOutcome identified = PicIdentifyOutcome(identity);
  if (!identified.Found) return {identified.Text, false};
  return {};
}

JobOutcome McsVerifyOutcome(const VerifyResult& result, const ChipIdentity& identity,
                            std::string_view fileName) {
  if (auto outcome = ResultOutcome(result, fileName)) return *outcome;
  if (identity.What == ChipIdentity::Kind::NoChip)
    return {McsIdentifyOutcome(identity).Text, false};
  return {};
}

}  // namespace qf
