// The lines of the Messages window. They outlive any window: closing the window loses nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

class MessageLog {
 public:
  static constexpr std::size_t kSlots = 300;

  // Adds a line, cut to 255 bytes without splitting a character. When all slots are in use the
  // oldest lines give way, because a tool's errors come last; the first slot then says how many
  // were left out.
  void AddMessage(std::string_view text);
  void ClearMessages();

  std::size_t Count() const { return lines_.size() + (omitted_ > 0 ? 1 : 0); }
  // The line in slot i (0 <= i < Count()); an empty line shows as a blank row.
  std::string Line(std::size_t i) const;
  std::size_t Omitted() const { return omitted_; }

 private:
  std::vector<std::string> lines_;
  std::size_t omitted_ = 0;
  std::size_t first_ = 0;  // index in lines_ of the oldest line (lines_ is a ring when full)
};

}  // namespace qf
