/*
 * Builds the port and ISP clock dialogs from a Layout of positions and texts. The choices keep the
 * order of the settings' tables, so a button's position is the index that Load takes and Chosen
 * returns. Focus on a button leads to Choose, which moves the check mark; the caller therefore
 * calls Load, runs the dialog and then asks Chosen.
 */
#include "frontend/ui/settings_dialogs.h"

#include <functional>

#include "frontend/core/config_record.h"
#include "frontend/ui/commands.h"

namespace qf {

namespace fc = finalcut;

namespace {

// A radio button that becomes the choice when it gets the focus.
class ChoiceButton final : public DialogRadioButton {
 public:
  ChoiceButton(ToolDialog& dialog, std::function<void()> onFocus, const fc::FString& text,
               fc::FWidget* parent)
      : DialogRadioButton(dialog, text, parent), onFocus_(std::move(onFocus)) {}

  // The base class handles the focus first; then the callback moves the check mark.
  void onFocusIn(fc::FFocusEvent* ev) override {
    DialogRadioButton::onFocusIn(ev);
    if (onFocus_) onFocus_();
  }

 private:
  std::function<void()> onFocus_;
};

}  // namespace

ChoiceDialog::ChoiceDialog(const Layout& l, fc::FWidget* parent)
    : ToolDialog(l.Title, l.Left, l.Top, l.Right, l.Bottom, parent) {
  const int rows = static_cast<int>(l.Choices.size());
  // The group's frame takes a cell on every side of the buttons.
  Place(group_, l.GroupLeft - 1, l.GroupTop - 1, l.GroupRight + 1, l.GroupTop + rows + 1);
  for (int i = 0; i < rows; ++i) {
    auto button = std::make_unique<ChoiceButton>(
        *this, [this, i] { Choose(static_cast<std::size_t>(i)); }, fc::FString{l.Choices[i]},
        &group_);
    // Button positions count from 1 inside the group. For the port, columns 3 to 17 give buttons
    // 14 wide in a frame 16 wide.
    button->setGeometry(fc::FPoint{1, i + 1},
                        fc::FSize{static_cast<std::size_t>(l.GroupRight - l.GroupLeft), 1});
    buttons_.push_back(std::move(button));
  }
  // The heading sits in the group's top frame line, right above the buttons.
  group_.setText(fc::FString{l.Heading});
  for (const auto& [row, text] : l.Notes) {
    auto note = std::make_unique<fc::FLabel>(fc::FString{text}, this);
    Place(*note, 19, row, 57, row + 1);
    labels_.push_back(std::move(note));
  }
  SetupButton(ok_, "~O~K", l.OkLeft, l.OkTop, l.OkLeft + 9, l.OkTop + 2, cmOK, true);
  // Focus starts on OK because a radio button that gets it becomes the choice, which would
  // override the stored setting.
  ok_.setFocus();
}

void ChoiceDialog::Load(int index) {
  if (index >= 0 && index < static_cast<int>(buttons_.size())) {
    Choose(static_cast<std::size_t>(index));
  }
}

// Keeps one button checked and redraws only those that change: going from 2 to 0 touches buttons 0
// and 2. An index past the end would uncheck them all, so Load checks the range first.
void ChoiceDialog::Choose(std::size_t index) {
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i]->isChecked() != (i == index)) {
      buttons_[i]->setChecked(i == index);
      buttons_[i]->redraw();
    }
  }
}

int ChoiceDialog::Chosen() const {
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i]->isChecked()) return static_cast<int>(i);
  }
  return -1;
}

namespace {

// The choices are the settings' own texts, shown without "/dev/" or the leading blank.
std::vector<std::string> PortChoices() {
  std::vector<std::string> choices;
  for (std::string_view path : kPortPaths) {
    // The prefix is cut by length alone, so every path has to begin with kPortDirectory.
    choices.emplace_back(path.substr(kPortDirectory.size()));
  }
  return choices;
}

std::vector<std::string> ClockChoices() {
  std::vector<std::string> choices;
  for (std::string_view option : kIspClockOptions) choices.emplace_back(option.substr(1));
  return choices;
}

}  // namespace

ChoiceDialog::Layout PortDialogLayout() {
  return {"Portsetting",
          19,
          3,
          80,
          17,
          PortChoices(),
          3,
          3,
          17,
          "Port",
          {{3, "If the Arduino-Uno is a china clone"},
           {4, "chose ttyUSBx as used port."},
           {6, "If the Arduino-Uno is an original one"},
           {7, "chose ttyACMx as used port."}},
          6,
          11};
}

ChoiceDialog::Layout IspClockDialogLayout() {
  // At 23 columns wide, this dialog has no room for notes, which start at column 19 and are 38
  // wide.
  return {"ISP-clk", 39, 3, 62, 14, ClockChoices(), 5, 3, 17, "ISP-Clk", {}, 7, 8};
}

}  // namespace qf
