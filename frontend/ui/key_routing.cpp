#include "frontend/ui/key_routing.h"

#include <final/final.h>

namespace qf {

namespace fc = finalcut;

namespace {

// The widget the toolkit would pick at the start of its next pass.
fc::FWidget* KeyboardWidgetNow() {
  if (fc::FWidget* focus = fc::FWidget::getFocusWidget(); focus != nullptr) {
    fc::FWidget* moving = fc::FWidget::getMoveSizeWidget();
    return moving != nullptr ? moving : focus;
  }
  fc::FWidget* main = fc::FWidget::getMainWidget();
  if (main != nullptr && main->numOfChildren() >= 1) main->focusFirstChild();
  return main;
}

}  // namespace

void RouteEachKeyToTheFocus() {
  // The release handler runs after each key's press handler, before the next key of the same
  // pass. It does what the toolkit's own does (the key-up event to the keyboard widget), then
  // picks the widget for the next key.
  fc::FKeyboard::getInstance().setReleaseCommand(fc::FKeyboardCommand{[] {
    fc::FKeyEvent up{fc::Event::KeyUp, fc::FKeyboard::getInstance().getKey()};
    fc::FApplication::sendEvent(fc::FApplication::getKeyboardWidget(), &up);
    fc::FApplication::setKeyboardWidget(KeyboardWidgetNow());
  }});
}

}  // namespace qf
