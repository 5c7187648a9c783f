// What the tools say about the chip in the socket: avrdude's signature line, ardpicprog's
// device line or refusal, hexmuleide's device line; and the sentence the front end makes of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/core/avr_signatures.h"

namespace qf {

struct ChipIdentity {
  enum class Kind {
    Silent,      // the tool said nothing about a chip (no programmer answered, a bad port)
    Named,       // the chip told who it is: Name
    NoChip,      // nothing in the socket answered
    NoIdentity,  // a chip answered but has no identity word (PIC16F84, 16F84A)
    Unknown,     // the chip's identity is one the tool does not know: Detail
  };
  Kind What = Kind::Silent;
  std::string Name;    // AVR: the signature "1e950f"; PIC: "pic16f628a"; AT89S: "AT89S52"
  std::string Detail;  // AVR: avrdude's guess of the part; PIC: the ID word
  AvrSignature Signature{};
  std::string Expected;  // PIC: the part the tool was told, where it found another (Name)
};

// avrdude with -F and no memory operation: "avrdude: device signature = 0x1e950f (probably
// m328p)", repeated while it retries. 000000 and ffffff are no chip: the lines of an empty
// socket read all zeros or all ones.
class AvrIdentityReader {
 public:
  void Line(std::string_view line);
  const ChipIdentity& Identity() const { return identity_; }

 private:
  ChipIdentity identity_;
};

// ardpicprog without -d: its "Device pic16f628a, program memory: ..." line, or the refusal of an
// empty socket, a chip without an ID or an unknown ID.
class PicIdentityReader {
 public:
  void Line(std::string_view line);
  const ChipIdentity& Identity() const { return identity_; }

 private:
  ChipIdentity identity_;
};

// hexmuleide: "Device   : AT89S52", or "Target device did not answer...". A chip whose code
// it does not know prints no device line and the run still ends with status 0, so the status
// decides that case.
class McsIdentityReader {
 public:
  void Line(std::string_view line);
  ChipIdentity Identity(int exitStatus) const;

 private:
  ChipIdentity identity_;
  bool noAnswer_ = false;
};

// What an identification comes to in a dialog with a device list: the sentence, whether the
// job found what it looked for, and the device to select (a stored index), if one.
struct IdentifyOutcome {
  std::string Text;
  bool Found = false;
  std::optional<std::uint32_t> Select;
};

// clockOption: the ISP clock the chip was asked at (" -B 10"), named when it did not answer.
IdentifyOutcome AvrIdentifyOutcome(const ChipIdentity& identity, std::string_view clockOption);
IdentifyOutcome PicIdentifyOutcome(const ChipIdentity& identity);
IdentifyOutcome McsIdentifyOutcome(const ChipIdentity& identity);

// "1e950f"
std::string SignatureText(const AvrSignature& signature);

}  // namespace qf
