// The one dialog type of the front end: run modally, it ends with a command number.
#pragma once

#include <final/final.h>

#include <functional>
#include <string_view>
#include <utility>

namespace qf {

// "~F~lash Hex" marks hot keys with tildes; the toolkit marks one letter with "&".
finalcut::FString HotKeyText(std::string_view tildeText);

class ToolDialog : public finalcut::FDialog {
 public:
  ToolDialog(std::string_view title, int left, int top, int right, int bottom,
             finalcut::FWidget* parent);

  // Runs the dialog modally. Returns the command that ended it: a button's command, or
  // cmCancel for Esc and the close box.
  int Run();
  // Ends the modal run with this command (the buttons' action).
  void EndWith(int command);
  // Enter on anything but a button presses the default button.
  void PressDefault();

  // Places a control at a rectangle (left, top, right, bottom) given relative to the dialog's
  // top-left corner, right and bottom exclusive.
  static void Place(finalcut::FWidget& widget, int left, int top, int right, int bottom);
  // A push button that ends the dialog with a command.
  void SetupButton(finalcut::FButton& button, std::string_view text, int left, int top, int right,
                   int bottom, int command, bool isDefault = false);
  // A push button that does something else; the dialog goes on unless the action ends it.
  void SetupButton(finalcut::FButton& button, std::string_view text, int left, int top, int right,
                   int bottom, std::function<void()> action, bool isDefault = false);

 protected:
  void onKeyPress(finalcut::FKeyEvent* ev) override;
  // After a terminal resize: back on the desktop whole, as when it was built.
  void adjustSize() override;
  // For a dialog that learns its size only after it is built: the rectangle it keeps, in the
  // constructor's terms.
  void SetRectangle(int left, int top, int right, int bottom);

 private:
  void PlaceOnDesktop();

  int left_, top_, width_, height_;  // the rectangle asked for, toolkit rows included
  finalcut::FButton* defaultButton_ = nullptr;
  std::function<void()> defaultAction_;
};

// The toolkit presses a button by its plain hot-key letter too, whenever the focused control
// does not take the letter (a button does not): typing a device name with the focus on a
// button would start a job. The buttons in parent whose text is text answer to Alt+letter only
// (and Enter, Space, a click).
void AltOnlyHotKeys(finalcut::FWidget& parent, const finalcut::FString& text);

// True for Esc and the Alt keys of characters (the buttons' hot keys): keys of the dialog, never
// of the focused control.
bool IsDialogKey(finalcut::FKey key);

// A control whose Enter key presses its dialog's default button, as Enter does everywhere in
// a dialog; the toolkit's controls would toggle, select or ignore it instead. Esc and hot keys go
// to the dialog whatever the control holds (a full input line would swallow them).
template <typename Control>
class EnterPressesDefault : public Control {
 public:
  template <typename... Args>
  explicit EnterPressesDefault(ToolDialog& dialog, Args&&... args)
      : Control(std::forward<Args>(args)...), dialog_(dialog) {}

  void onKeyPress(finalcut::FKeyEvent* ev) override {
    if (ev->key() == finalcut::FKey::Enter || ev->key() == finalcut::FKey::Return) {
      ev->accept();
      dialog_.PressDefault();
      return;
    }
    if (IsDialogKey(ev->key())) {
      ev->ignore();
      return;
    }
    Control::onKeyPress(ev);
  }

 private:
  ToolDialog& dialog_;
};

using DialogListBox = EnterPressesDefault<finalcut::FListBox>;
using DialogLineEdit = EnterPressesDefault<finalcut::FLineEdit>;
using DialogCheckBox = EnterPressesDefault<finalcut::FCheckBox>;
using DialogRadioButton = EnterPressesDefault<finalcut::FRadioButton>;

}  // namespace qf
