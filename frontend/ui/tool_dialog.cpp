#include "frontend/ui/tool_dialog.h"

#include "frontend/core/dialog_placement.h"
#include "frontend/ui/commands.h"
#include "frontend/ui/modal_scope.h"

namespace qf {

namespace fc = finalcut;

fc::FString HotKeyText(std::string_view tildeText) {
  std::string text;
  bool marked = false;
  bool open = false;
  for (char c : tildeText) {
    if (c == '~') {
      open = !open;
      if (open && !marked) {
        text.push_back('&');
        marked = true;
      }
      continue;
    }
    text.push_back(c);
  }
  return fc::FString{text};
}

namespace {

void AltOnlyHotKey(fc::FButton& button) {
  const fc::FKey hotkey = fc::getHotkey(button.getText());
  if (hotkey == fc::FKey::None) return;
  button.delAccelerator();
  const auto letter = static_cast<std::uint32_t>(hotkey);
  if (letter >= 'A' && letter <= 'Z') {
    button.addAccelerator(fc::FKey::Meta_offset + (letter - 'A' + 'a'));
  } else if (letter < 0x80) {
    button.addAccelerator(fc::FKey::Meta_offset + letter);
  }
}

}  // namespace

void AltOnlyHotKeys(fc::FWidget& parent, const fc::FString& text) {
  if (!parent.hasChildren()) return;
  for (fc::FObject* child : parent.getChildren()) {
    auto* button = dynamic_cast<fc::FButton*>(child);
    if (button != nullptr && button->getText() == text) AltOnlyHotKey(*button);
  }
}

bool IsDialogKey(fc::FKey key) {
  if (key == fc::FKey::Escape || key == fc::FKey::Escape_mintty) return true;
  // The toolkit codes Alt with a character as one block, Alt+Tab to Alt+"~".
  return key >= fc::FKey::Meta_tab && key <= fc::FKey::Meta_tilde;
}

ToolDialog::ToolDialog(std::string_view title, int left, int top, int right, int bottom,
                       fc::FWidget* parent)
    : fc::FDialog(fc::FString{std::string(title)}, parent),
      // Dialog rectangles count from 0 at the desktop's corner; the toolkit counts from 1. Its
      // dialogs have a title bar above the top frame line, so they are one row taller.
      left_(left),
      top_(top),
      width_(right - left),
      height_(bottom - top + 1) {
  PlaceOnDesktop();
  setModal();
}

void ToolDialog::PlaceOnDesktop() {
  ScreenRect rect{left_, top_, width_, height_};
  // The desktop is the root's client area: the rows between the menu bar and the status line.
  if (const fc::FWidget* root = getRootWidget(); root != nullptr) {
    rect = FitOnDesktop(rect, static_cast<int>(root->getClientWidth()),
                        static_cast<int>(root->getClientHeight()));
  }
  setGeometry(
      fc::FPoint{rect.Left + 1, rect.Top + 1},
      fc::FSize{static_cast<std::size_t>(rect.Width), static_cast<std::size_t>(rect.Height)},
      false);
}

void ToolDialog::SetRectangle(int left, int top, int right, int bottom) {
  left_ = left;
  top_ = top;
  width_ = right - left;
  height_ = bottom - top + 1;
  PlaceOnDesktop();
}

void ToolDialog::adjustSize() {
  PlaceOnDesktop();
  fc::FDialog::adjustSize();  // the controls follow the frame
  redraw();
}

void ToolDialog::Place(fc::FWidget& widget, int left, int top, int right, int bottom) {
  // Controls count from the dialog's corner, frame included; the toolkit counts from 1 inside
  // the frame, below the title bar and the top frame line.
  widget.setGeometry(
      fc::FPoint{left, top - 1},
      fc::FSize{static_cast<std::size_t>(right - left), static_cast<std::size_t>(bottom - top)},
      false);
}

void ToolDialog::SetupButton(fc::FButton& button, std::string_view text, int left, int top,
                             int right, int bottom, int command, bool isDefault) {
  SetupButton(
      button, text, left, top, right, bottom, [this, command] { EndWith(command); }, isDefault);
}

void ToolDialog::SetupButton(fc::FButton& button, std::string_view text, int left, int top,
                             int right, int bottom, std::function<void()> action, bool isDefault) {
  button.setText(HotKeyText(text));
  AltOnlyHotKey(button);
  // The toolkit draws the shadow outside the size; keep the button inside its rectangle.
  Place(button, left, top, right - 1, bottom - 1);
  button.addCallback("clicked", action);
  if (isDefault) {
    defaultButton_ = &button;
    defaultAction_ = std::move(action);
  }
}

int ToolDialog::Run() {
  ModalScope modal;
  const auto code = exec();
  const int command = static_cast<int>(code);
  // Esc and the close box end the run without a command of ours.
  if (command == static_cast<int>(fc::FDialog::ResultCode::Reject)) return cmCancel;
  return command;
}

void ToolDialog::EndWith(int command) { done(static_cast<fc::FDialog::ResultCode>(command)); }

void ToolDialog::PressDefault() {
  if (defaultAction_) defaultAction_();
}

void ToolDialog::onKeyPress(fc::FKeyEvent* ev) {
  const fc::FKey key = ev->key();
  if ((key == fc::FKey::Enter || key == fc::FKey::Return) && defaultButton_ != nullptr) {
    const fc::FWidget* focus = fc::FWidget::getFocusWidget();
    if (focus == nullptr || !focus->isInstanceOf("FButton")) {
      ev->accept();
      PressDefault();
      return;
    }
  }
  fc::FDialog::onKeyPress(ev);
}

}  // namespace qf
