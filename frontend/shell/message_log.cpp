#include "message_log.h"

#include "text_helpers.h"

namespace qf {

void MessageLog::AddMessage(std::string_view text) {
  std::string line(text.substr(0, kMaxTextLength));
  if (Count() < kSlots) {
    lines_.push_back(std::move(line));
    return;
  }
  if (omitted_ == 0) {
    // The notice takes a slot of its own: drop the two oldest lines for it and the new one.
    lines_.erase(lines_.begin(), lines_.begin() + 2);
    omitted_ = 2;
    lines_.push_back(std::move(line));
    return;
  }
  // Full with a notice: overwrite the oldest line in place (ring) to keep adding O(1).
  lines_[first_] = std::move(line);
  first_ = (first_ + 1) % lines_.size();
  ++omitted_;
}

void MessageLog::ClearMessages() {
  lines_.clear();
  omitted_ = 0;
  first_ = 0;
}

std::string MessageLog::Line(std::size_t i) const {
  if (omitted_ > 0) {
    if (i == 0) return "... " + std::to_string(omitted_) + " earlier lines were left out ...";
    --i;
  }
  if (i >= lines_.size()) return {};
  return lines_[(first_ + i) % lines_.size()];
}

}  // namespace qf
