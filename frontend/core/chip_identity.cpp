/*
 * Turns what a programming tool prints into a chip identity, and that identity into a sentence
 * and, where it can, a device to select. Each reader is fed the output one line at a time and
 * skips lines it does not recognise, so its identity stands for what has been read so far. The
 * matching outcome function then chooses its text by the identity's What. The AVR signature is
 * looked up as bytes, whereas a PIC is found by comparing its name with the device table.
 */
#include "frontend/core/chip_identity.h"

#include "common/hex_digits.h"
#include "frontend/core/device_tables.h"
#include "frontend/core/text_helpers.h"

namespace qf {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // A full stop is dropped at the end only, so a name that closes a tool's sentence comes out bare
  // while inner dots stay.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '.')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string LowerText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// " -B 10" -> "-B 10"; no clock option: the programmer's own clock.
std::string ClockName(std::string_view clockOption) {
  const std::string_view clock = Trimmed(clockOption);
  return clock.empty() ? std::string("the ISP clock") : std::string(clock);
}

}  // namespace

std::string SignatureText(const AvrSignature& signature) {
  std::string text;
  AppendLowerHexBytes(text, signature);
  return text;
}

void AvrIdentityReader::Line(std::string_view line) {
  // avrdude 7.1 writes "device signature", older ones "Device signature".
  constexpr std::string_view kMark = "DEVICE SIGNATURE = 0X";
  // The position is found in the upper-cased copy but used on the original line, so UpperText has
  // to keep the length of the text.
  const std::size_t at = UpperText(line).find(kMark);
  // Without -F avrdude stops there, before any signature line.
  if (at == std::string::npos && identity_.What == ChipIdentity::Kind::Silent &&
      line.find("initialization failed") != std::string_view::npos) {
    // Reached only from Silent, so a failure message on a retry does not wipe out a signature read
    // before it. A signature line that comes later still replaces this NoChip.
    identity_.What = ChipIdentity::Kind::NoChip;
  }
  if (at == std::string::npos) return;
  const std::string_view digits = line.substr(at + kMark.size());
  AvrSignature signature{};
  // A line cut short, or one with a character that is not a hex digit, returns before identity_ is
  // touched, so an earlier result stays.
  if (digits.size() < 6) return;
  for (std::size_t i = 0; i < 3; ++i) {
    const int high = HexDigitValue(digits[2 * i]);
    const int low = HexDigitValue(digits[2 * i + 1]);
    if (high < 0 || low < 0) return;
    // Two digits make one byte: "1e" gives 1 * 16 + 14 = 30, which is 0x1E. Three pairs fill the
    // signature in the order printed.
    signature[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  // Built afresh and assigned whole at the end, so the Detail of an earlier line cannot be left
  // beside a new signature. The last complete signature line decides, even when it is a blank one.
  ChipIdentity identity;
  identity.Signature = signature;
  identity.Name = SignatureText(signature);
  const bool blank =
      signature == AvrSignature{0, 0, 0} || signature == AvrSignature{0xFF, 0xFF, 0xFF};
  identity.What = blank ? ChipIdentity::Kind::NoChip : ChipIdentity::Kind::Named;
  constexpr std::string_view kGuess = "(probably ";
  if (const std::size_t guess = digits.find(kGuess); !blank && guess != std::string_view::npos) {
    const std::string_view rest = digits.substr(guess + kGuess.size());
    // With no closing bracket, find returns npos and the whole rest of the line becomes the guess.
    identity.Detail = std::string(rest.substr(0, rest.find(')')));
  }
  identity_ = std::move(identity);
}

// Recognises a line by its fixed wording and changes only the fields that wording supplies. Text
// from an earlier line may therefore remain, so What has to be consulted before Name or Detail is
// used.
void PicIdentityReader::Line(std::string_view line) {
  constexpr std::string_view kDevice = "Device ";
  constexpr std::string_view kUnsupported = "Unsupported device in programmer, ID = ";
  if (line.substr(0, kDevice.size()) == kDevice) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return;
    identity_.What = ChipIdentity::Kind::Named;
    // In "Device pic16f628a, program memory: ..." the comma is at 17 and the prefix is 7 long, so
    // the 10 characters between them are the name.
    identity_.Name = std::string(line.substr(kDevice.size(), comma - kDevice.size()));
  } else if (line.find("No device in the programmer") != std::string_view::npos) {
    identity_.What = ChipIdentity::Kind::NoChip;
  } else if (line.find("does not have an identifier") != std::string_view::npos) {
    identity_.What = ChipIdentity::Kind::NoIdentity;
  } else if (const std::size_t but = line.find(" but found ");
             but != std::string_view::npos && line.substr(0, 10) == "Expecting ") {
    identity_.What = ChipIdentity::Kind::Named;
    identity_.Expected = std::string(line.substr(10, but - 10));
    // The numbers are the lengths of the two phrases: 10 for "Expecting " and 11 for " but found
    // ". The chip really in the socket becomes Name, so it is the one looked up later, and the
    // part asked for goes to Expected.
    identity_.Name = std::string(Trimmed(line.substr(but + 11)));
  } else if (line.substr(0, kUnsupported.size()) == kUnsupported) {
    identity_.What = ChipIdentity::Kind::Unknown;
    identity_.Detail = std::string(Trimmed(line.substr(kUnsupported.size())));
  }
}

void McsIdentityReader::Line(std::string_view line) {
  // Only noted here: Identity weighs it against a device line, so the order in which the two are
  // printed does not matter.
  if (line.substr(0, 28) == "Target device did not answer") noAnswer_ = true;
  if (line.substr(0, 6) != "Device") return;
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  identity_.What = ChipIdentity::Kind::Named;
  identity_.Name = std::string(Trimmed(line.substr(colon + 1)));
}

// Call it after the last line, once the exit status is known. A device line outweighs everything
// else, then the missing answer, and only then the status. A failed run with neither message stays
// Silent.
ChipIdentity McsIdentityReader::Identity(int exitStatus) const {
  if (identity_.What == ChipIdentity::Kind::Named) return identity_;
  ChipIdentity identity;
  if (noAnswer_) {
    identity.What = ChipIdentity::Kind::NoChip;
  } else if (exitStatus == 0) {
    identity.What = ChipIdentity::Kind::Unknown;
  }
  return identity;
}

IdentifyOutcome AvrIdentifyOutcome(const ChipIdentity& identity, std::string_view clockOption) {
  IdentifyOutcome outcome;
  switch (identity.What) {
    case ChipIdentity::Kind::Named: {
      outcome.Found = true;
      // The parts are indices into kAvrDevices. A signature can belong to one part, to none or to
      // several, and just the single match is selected.
      const std::vector<std::uint32_t> parts = AvrPartsWithSignature(identity.Signature);
      if (parts.size() == 1) {
        outcome.Text = std::string(kAvrDevices[parts[0]].Name) + " (signature " + identity.Name +
                       "), selected";
        outcome.Select = parts[0];
      } else if (parts.empty()) {
        // A guess that is empty, starts with a dot or reads "Unknown" names no part, so it is kept
        // out of the sentence.
        const bool guessed = !identity.Detail.empty() && identity.Detail.front() != '.' &&
                             identity.Detail != "Unknown";
        outcome.Text = "signature " + identity.Name +
                       (guessed ? " (" + identity.Detail + " to avrdude)" : std::string()) +
                       ", not in the list";
      } else {
        std::string names;
        for (std::size_t i = 0; i < parts.size(); ++i) {
          // Separators are chosen by position: three parts read "a, b or c" and two read "a or b".
          // Select stays empty, because the signature alone cannot tell them apart.
          names += (i == 0 ? "" : i + 1 == parts.size() ? " or " : ", ");
          names += kAvrDevices[parts[i]].Name;
        }
        outcome.Text = names + " (signature " + identity.Name + "): choose one";
      }
      break;
    }
    case ChipIdentity::Kind::NoChip:
      // avrdude's lines above show what it read (000000, ffffff).
      outcome.Text =
          "no chip answers: empty socket, or a clock too slow for " + ClockName(clockOption);
      break;
    default:
      break;  // the tool's own verdict says it
  }
  return outcome;
}

IdentifyOutcome PicIdentifyOutcome(const ChipIdentity& identity) {
  IdentifyOutcome outcome;
  switch (identity.What) {
    case ChipIdentity::Kind::Named: {
      outcome.Found = true;
      // The table's names are in lower case and the comparison is exact, so the name is lowered
      // first.
      const std::string name = LowerText(identity.Name);
      for (std::uint32_t i = 0; i < kPicDeviceCount; ++i) {
        // Auto-detect is an entry of the table but not a chip, so it can never be the match.
        if (i != kPicAutoDetect && name == kPicDeviceNames[i]) outcome.Select = i;
      }
      // This tests whether Select holds a value, not whether the value is nonzero: index 0,
      // pic12f629, counts as selected.
      outcome.Text = name + (outcome.Select ? ", selected" : ", not in the list");
      break;
    }
    case ChipIdentity::Kind::NoChip:
      outcome.Text = "no chip found: empty socket, or no 13 V programming supply";
      break;
    case ChipIdentity::Kind::NoIdentity:
      outcome.Text = "the chip has no device ID (PIC16F84, 16F84A): choose it";
      break;
    case ChipIdentity::Kind::Unknown:
      // A chip did answer, so the search counts as successful although there is nothing to select.
      outcome.Found = true;
      outcome.Text = "device ID " + identity.Detail + ", a chip the programmer does not support";
      break;
    case ChipIdentity::Kind::Silent:
      break;
  }
  return outcome;
}

// Select is never set here; the result is the sentence and Found alone. Silent and the kinds this
// tool does not report leave the text empty.
IdentifyOutcome McsIdentifyOutcome(const ChipIdentity& identity) {
  IdentifyOutcome outcome;
  switch (identity.What) {
    case ChipIdentity::Kind::Named:
      outcome.Found = true;
      outcome.Text = identity.Name;
      break;
    case ChipIdentity::Kind::NoChip:
      outcome.Text = "no chip answers: empty socket, or the Uno runs no MCS Flasher";
      break;
    case ChipIdentity::Kind::Unknown:
      outcome.Found = true;
      outcome.Text = "a device code hexmuleide does not know";
      break;
    default:
      break;
  }
  return outcome;
}

}  // namespace qf
