#include "frontend/core/message_log.h"

#include "frontend/core/text_helpers.h"
#include "frontend/core/utf8.h"

namespace qf {

void MessageLog::AddMessage(std::string_view text) {
  text = CutAtCharacter(text, kMaxTextLength);
  if (Count() < kSlots) {
    lines_.emplace_back(text);
    return;
  }
  if (omitted_ == 0) {
    // The notice takes a slot of its own: drop the two oldest lines for it and the new one.
    lines_.erase(lines_.begin(), lines_.begin() + 2);
    omitted_ = 2;
    lines_.emplace_back(text);
    return;
  }
  // Full with a notice: overwrite the oldest line in place (a ring, reusing its storage), so
  // a tool printing millions of lines costs no allocation per line.
  lines_[first_].assign(text);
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
