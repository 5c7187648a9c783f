// The frame's menu bar and its drop-down menus: the toolkit's, except that a cancelled menu
// gives the keyboard back to the frame even when no window is open to take it.
#pragma once

#include <final/final.h>

#include <functional>

namespace qf {

class FrameMenuBar final : public finalcut::FMenuBar {
 public:
  using finalcut::FMenuBar::FMenuBar;

  // Highlights the first menu title, as F10 does.
  void Enter();
};

class FrameMenu final : public finalcut::FMenu {
 public:
  // onLeft runs when a key reaches the menu after it was closed; it says where the focus goes.
  FrameMenu(const finalcut::FString& title, std::function<void()> onLeft, FrameMenuBar* bar);

  void onKeyPress(finalcut::FKeyEvent* ev) override;

 private:
  std::function<void()> onLeft_;
};

}  // namespace qf
