// The steps of a guarded fuse write that F4, Rescue and the AVR restore share: the guard's check
// said in Messages and asked as one question, and the values read back after the write.
#pragma once

#include <string>
#include <string_view>

#include "frontend/core/fuse_guard.h"
#include "frontend/core/job_host.h"

namespace qf {

// Checks wanted against reference (fromChip: the chip's values as read; else the factory ones),
// lists what would be written and changed in Messages and asks, intro heading the question.
// The part name must be typed for a change that ends ISP for good. A refusal is said in
// Messages and a box; check gets the values to write. True when the user chose Write.
bool AskFuseWrite(JobHost& host, const AvrFuseRow& row, const std::string& deviceName,
                  const FuseValues& wanted, const FuseValues& reference, bool fromChip,
                  const std::string& intro, FuseWriteCheck& check);

// After the write: "Read back as written: lfuse E2" (a byte ISP cannot read is said to be
// unverified), or each byte that differs, by bit. True when everything read back as written.
bool SayReadBack(JobHost& host, const AvrFuseRow& row, const FuseValues& written,
                 const FuseValues& readBack);

// What avrdude's own verification of a write says each byte read back as: "verifying lfuse
// memory against 0xe2" then "1 byte of lfuse verified" (as written) or "device 0xd9 != input
// 0xf9" (what the chip holds). A byte avrdude never got to has no value.
class VerifiedFuses {
 public:
  VerifiedFuses(const AvrFuseRow& row, const FuseValues& written) : row_(row), written_(written) {}
  void Line(std::string_view line);
  const FuseValues& Values() const { return values_; }
  // The written bytes avrdude began to verify; the rest it never reached.
  const FuseValues& Reached() const { return reached_; }

 private:
  const AvrFuseRow& row_;
  FuseValues written_;
  FuseValues values_;
  FuseValues reached_;
  int pending_ = -1;
};

}  // namespace qf
