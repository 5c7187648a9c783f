#include "frontend/ui/frame_menus.h"

namespace qf {

namespace fc = finalcut;

void FrameMenuBar::Enter() {
  fc::FAccelEvent ev{fc::Event::Accelerator, fc::FWidget::getFocusWidget()};
  fc::FApplication::sendEvent(this, &ev);
}

FrameMenu::FrameMenu(const fc::FString& title, std::function<void()> onLeft, FrameMenuBar* bar)
    : fc::FMenu(fc::FString{title}, bar), onLeft_(std::move(onLeft)) {}

void FrameMenu::onKeyPress(fc::FKeyEvent* ev) {
  // Esc on a drop-down with no window to go back to leaves the focus on the hidden menu's item,
  // still selected: the toolkit would then hand the menu every key, and a selected item ignores
  // its own key (F4 and the like).
  if (!isShown()) {
    unselectItem();
    if (fc::FWidget* item = fc::FWidget::getFocusWidget(); item != nullptr) item->unsetFocus();
    if (onLeft_) onLeft_();
    ev->ignore();
    return;
  }
  fc::FMenu::onKeyPress(ev);
}

}  // namespace qf
