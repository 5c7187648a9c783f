#include "frontend/ui/key_routing.h"

#include <final/final.h>

#include <utility>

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

// The key an Alt key of the Esc-prefixed form stands for after its Esc.
fc::FKey KeyAfterEsc(fc::FKey key) {
  using K = fc::FKey;
  static constexpr std::pair<K, K> kPairs[] = {
      {K::Meta_insert, K::Insert},   {K::Meta_del_char, K::Del_char},
      {K::Meta_home, K::Home},       {K::Meta_end, K::End},
      {K::Meta_page_up, K::Page_up}, {K::Meta_page_down, K::Page_down},
      {K::Meta_f1, K::F1},           {K::Meta_f2, K::F2},
      {K::Meta_f4, K::F4},           {K::Meta_f5, K::F5},
      {K::Meta_f6, K::F6},           {K::Meta_f7, K::F7},
      {K::Meta_f8, K::F8},           {K::Meta_f9, K::F9},
      {K::Meta_f10, K::F10},         {K::Meta_f11, K::F11},
      {K::Meta_f12, K::F12},         {K::Meta_up, K::Up},
      {K::Meta_down, K::Down},       {K::Meta_right, K::Right},
      {K::Meta_left, K::Left},
  };
  for (const auto& [alt, plain] : kPairs) {
    if (alt == key) return plain;
  }
  return K::None;
}

// One key as the toolkit hands it on: to the keyboard widget (and up through its parents), and
// when none takes it, to the accelerator of its window or of the root (the status keys).
void HandOn(fc::FKey key) {
  fc::FWidget* widget = fc::FApplication::getKeyboardWidget();
  if (widget == nullptr) return;
  fc::FKeyEvent down{fc::Event::KeyDown, key};
  fc::FApplication::sendEvent(widget, &down);
  fc::FKeyEvent press{fc::Event::KeyPress, key};
  fc::FApplication::sendEvent(widget, &press);
  if (down.isAccepted() || press.isAccepted()) return;
  for (const fc::FWidget* owner :
       {static_cast<const fc::FWidget*>(fc::FWindow::getWindowWidget(widget)),
        static_cast<const fc::FWidget*>(widget->getRootWidget())}) {
    if (owner == nullptr) continue;
    for (const auto& accelerator : owner->getAcceleratorList()) {
      if (accelerator.key != key) continue;
      fc::FAccelEvent event{fc::Event::Accelerator, fc::FWidget::getFocusWidget()};
      fc::FApplication::sendEvent(accelerator.object, &event);
      return;
    }
  }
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
    if (const fc::FKey plain = KeyAfterEsc(up.key()); plain != fc::FKey::None) {
      for (const fc::FKey key : {fc::FKey::Escape, plain}) {
        HandOn(key);
        fc::FApplication::setKeyboardWidget(KeyboardWidgetNow());
      }
    }
  }});
}

}  // namespace qf
