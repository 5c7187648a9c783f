// Counts the modal dialogs on the screen. The frame's keys (F4 to F8, F12) open their dialogs
// from the main loop only; inside a dialog they would stack a second dialog on the first.
#pragma once

namespace qf {

class ModalScope {
 public:
  ModalScope() { ++depth_; }
  ~ModalScope() { --depth_; }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

  static bool Active() { return depth_ > 0; }

 private:
  static inline int depth_ = 0;
};

}  // namespace qf
