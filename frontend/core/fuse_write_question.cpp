/*
 * Brackets a fuse write with a question before it and a report after it. AskFuseWrite lets the
 * guard judge the wanted values, logs its findings and asks the user. SayReadBack compares written
 * values with those read back. VerifiedFuses supplies such values from the tool's verification
 * output: it is fed line by line and remembers which byte is being verified, so the lines must
 * arrive in their original order.
 */
#include "frontend/core/fuse_write_question.h"

#include <cstdlib>

namespace qf {

namespace {

void AddLines(MessageLog& log, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) log.AddMessage(line);
}

}  // namespace

bool AskFuseWrite(JobHost& host, const AvrFuseRow& row, const std::string& deviceName,
                  const FuseValues& wanted, const FuseValues& reference, bool fromChip,
                  const std::string& intro, FuseWriteCheck& check) {
  MessageLog& log = host.State().Log;
  // Filled before the refusal test, so the caller's check is overwritten even when the answer is
  // false.
  check = CheckFuseWrite(row, deviceName, wanted, reference);
  if (check.Level == GuardLevel::Refused) {
    log.AddMessage("Not written: " + check.Refusal);
    host.ShowEndOfMessages();
    host.ShowInfo("Not written:\n" + check.Refusal);
    return false;
  }
  log.AddMessage("To be written:");
  AddLines(log, MeaningLines(row, check.Values));
  log.AddMessage(fromChip ? "Changes against the values last read:"
                          : "Changes against the factory values (nothing was read):");
  if (check.Changes.empty()) log.AddMessage("  none");
  for (const std::string& change : check.Changes) log.AddMessage("  " + change);
  for (const std::string& danger : check.Dangers) log.AddMessage("DANGER: " + danger);
  AddLines(log, check.Notes);
  host.ShowEndOfMessages();
  const std::string text = intro + FuseWarningText(deviceName, row, check, reference, fromChip);
  // An empty typed word asks for plain confirmation; only the TypeName level demands the device
  // name.
  return host.ConfirmFuseWrite(text, check.Level == GuardLevel::TypeName ? deviceName : "");
}

bool SayReadBack(JobHost& host, const AvrFuseRow& row, const FuseValues& written,
                 const FuseValues& readBack) {
  MessageLog& log = host.State().Log;
  const std::vector<std::string> mismatches = ReadBackMismatches(row, written, readBack);
  // One mismatch ends the report here, so neither unverified bytes nor matching ones are listed
  // then.
  if (!mismatches.empty()) {
    AddLines(log, mismatches);
    return false;
  }
  std::string same;
  for (int r = 0; r < kFuseRowCount; ++r) {
    if (!written.Bytes[r]) continue;
    if (row.Bytes[r].Readable == 0) {
      log.AddMessage(std::string(row.Bytes[r].Memory) + " cannot be read over ISP: not verified");
      continue;
    }
    same += std::string(same.empty() ? " " : ", ") + row.Bytes[r].Memory + " " +
            HexPair(*written.Bytes[r]);
  }
  log.AddMessage("Read back as written:" + same);
  return true;
}

void VerifiedFuses::Line(std::string_view line) {
  constexpr std::string_view kVerifying = "verifying ";
  if (const std::size_t at = line.find(kVerifying); at != std::string_view::npos) {
    const std::string_view rest = line.substr(at + kVerifying.size());
    const std::string_view memory = rest.substr(0, rest.find(" memory"));
    // Each new announcement drops the byte still pending. Without this, results for a memory that
    // was not written would be stored under the previous fuse.
    pending_ = -1;
    for (int r = 0; r < kFuseRowCount; ++r) {
      if (written_.Bytes[r] && row_.Bytes[r].Memory != nullptr && memory == row_.Bytes[r].Memory) {
        pending_ = r;
        reached_.Bytes[r] = written_.Bytes[r];
      }
    }
    return;
  }
  // Result lines count only between an announcement and its first result.
  if (pending_ < 0) return;
  if (line.find(" verified") != std::string_view::npos &&
      line.find(std::string(" of ") + row_.Bytes[pending_].Memory) != std::string_view::npos) {
    values_.Bytes[pending_] = written_.Bytes[pending_];
    pending_ = -1;
    return;
  }
  constexpr std::string_view kDevice = "device 0x";
  const std::size_t at = line.find(kDevice);
  if (at == std::string_view::npos || line.find("!=", at) == std::string_view::npos) return;
  // "device 0xd9 != input 0xf9" gives the digits "d9" and so the value 0xD9, what the chip holds.
  // Unless exactly two characters are there and both convert, the line is ignored and the byte
  // stays pending.
  const std::string digits(line.substr(at + kDevice.size(), 2));
  char* end = nullptr;
  const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
  if (end != digits.c_str() + digits.size() || digits.size() != 2) return;
  values_.Bytes[pending_] = static_cast<std::uint8_t>(value);
  pending_ = -1;
}

}  // namespace qf
