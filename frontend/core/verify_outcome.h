// What a verify prints: avrdude's "-U flash:v:" and the "Verify:" lines of hexmuleide vf and
// ardpicprog --verify; and the verdict made of it ("the chip equals blink.hex").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/core/chip_identity.h"
#include "frontend/core/judged_job.h"

namespace qf {

struct VerifyResult {
  enum class Kind { Unknown, Equal, Differs };
  Kind What = Kind::Unknown;
  std::optional<std::uint32_t> Address;  // the first difference, where the tool names it
  std::string Chip, File;                // what each holds there, in hexadecimal
  std::string Memory;                    // the PIC's memory of the address ("data memory")
  std::string Count;                     // "2 of 600 bytes", "2181 words", as the tool counts
};

class VerifyReader {
 public:
  void Line(std::string_view line);
  const VerifyResult& Result() const { return result_; }

 private:
  VerifyResult result_;
  bool valuesNext_ = false;  // older avrdude: the values follow on the line after the address
};

// fileName: the file compared with (its name only is said). expected: the part the dialog
// named; identity: what the tool said of the chip, for one that is not there or another part.
JobOutcome AvrVerifyOutcome(const VerifyResult& result, const ChipIdentity& identity,
                            std::string_view expected, std::string_view fileName,
                            std::string_view clockOption);
JobOutcome PicVerifyOutcome(const VerifyResult& result, const ChipIdentity& identity,
                            std::string_view fileName);
JobOutcome McsVerifyOutcome(const VerifyResult& result, const ChipIdentity& identity,
                            std::string_view fileName);

}  // namespace qf
