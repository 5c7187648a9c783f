#include "frontend/ui/settings_dialogs.h"

#include <functional>

#include "frontend/core/avr_fuse_table.h"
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

  void onFocusIn(fc::FFocusEvent* ev) override {
    DialogRadioButton::onFocusIn(ev);
    if (onFocus_) onFocus_();
  }

 private:
  std::function<void()> onFocus_;
};

}  // namespace

FuseDialog::FuseDialog(const std::vector<std::string>& devices, fc::FWidget* parent)
    : ToolDialog("Fuse Settings", 39, 3, 84, 17, parent) {
  Place(list_, 24, 4, 41, 10);
  for (const std::string& d : devices) list_.insert(fc::FString{d});
  const char* rowTexts[] = {"h Low", "h High", "h Extended", "h Lock"};
  for (int i = 0; i < 4; ++i) {
    ticks_[i] = std::make_unique<DialogCheckBox>(*this, fc::FString{" "}, this);
    Place(*ticks_[i], 2, 4 + i, 7, 5 + i);
  }
  for (int i = 0; i < 4; ++i) {
    values_[i] = std::make_unique<DialogByteLineEdit>(*this, this);
    Place(*values_[i], 7, 4 + i, 12, 5 + i);
    values_[i]->SetMaxBytes(kFuseTextLength);
    // A shadow would cover the value in the row below.
    values_[i]->unsetShadow();
  }
  for (int i = 0; i < 4; ++i) {
    auto label = std::make_unique<fc::FLabel>(fc::FString{rowTexts[i]}, this);
    Place(*label, 12, 4 + i, 22, 5 + i);
    labels_.push_back(std::move(label));
  }
  auto fuses = std::make_unique<fc::FLabel>(fc::FString{"Fuses"}, this);
  Place(*fuses, 7, 2, 21, 3);
  labels_.push_back(std::move(fuses));
  auto devicesLabel = std::make_unique<fc::FLabel>(fc::FString{"Devices"}, this);
  Place(*devicesLabel, 25, 2, 36, 3);
  labels_.push_back(std::move(devicesLabel));
  read_ = std::make_unique<fc::FButton>(this);
  flash_ = std::make_unique<fc::FButton>(this);
  exit_ = std::make_unique<fc::FButton>(this);
  SetupButton(*read_, "~R~ead", 2, 11, 11, 13, cmReadFlash);
  SetupButton(*flash_, "~F~lash", 12, 11, 21, 13, cmFlashHex);
  SetupButton(*exit_, "~E~xit", 32, 11, 41, 13, cmOK, true);
  // Below the fuse rows, above Read.
  identify_ = std::make_unique<fc::FButton>(this);
  SetupButton(*identify_, "~I~dentify", 2, 9, 15, 11, cmIdentify);
  list_.addCallback("row-changed", [this] { ShowRowsOfDevice(); });
  list_.setFocus();
}

std::uint32_t FuseDialog::Device() const {
  const std::size_t current = list_.currentItem();
  return current > 0 ? static_cast<std::uint32_t>(current - 1) : kDefaultFuseDevice;
}

void FuseDialog::ShowRowsOfDevice() {
  const AvrFuseRow& row = AvrFuseRowAt(Device(), kDefaultFuseDevice);
  const char* rowTexts[] = {"h Low", "h High", "h Extended", "h Lock"};
  for (int i = 0; i < 4; ++i) {
    const FuseByteData& data = row.Bytes[i];
    const bool present = data.Memory != nullptr && (data.Readable != 0 || data.Writable != 0);
    // The text of a row that is not shown survives a look at another device.
    if (values_[i]->isEnabled()) texts_[i] = values_[i]->Bytes();
    if (!present) ticks_[i]->setChecked(false);
    ticks_[i]->setEnable(present);
    values_[i]->setEnable(present);
    values_[i]->SetBytes(present ? texts_[i] : "");
    const bool single = i == 0 && data.Memory != nullptr && std::string_view(data.Memory) == "fuse";
    const char* absentTexts[] = {single ? "Fuse: n/a" : "Low: n/a", "High: n/a", "Ext.: n/a",
                                 "Lock: n/a"};
    labels_[i]->setText(fc::FString{present ? (single ? "h Fuse" : rowTexts[i]) : absentTexts[i]});
    ticks_[i]->redraw();
    values_[i]->redraw();
    labels_[i]->redraw();
  }
}

void FuseDialog::Load(const FuseDialogData& data) {
  list_.setCurrentItem(data.DeviceIndex + 1);
  const std::string* texts[] = {&data.LowFuse, &data.HighFuse, &data.ExtFuse, &data.LockBits};
  for (int i = 0; i < 4; ++i) {
    ticks_[i]->setChecked((data.FuseMask >> i) & 1);
    values_[i]->SetBytes(*texts[i]);
    values_[i]->setEnable(true);
  }
  ShowRowsOfDevice();
}

void FuseDialog::Store(FuseDialogData& data) const {
  const std::size_t current = list_.currentItem();
  if (current > 0) data.DeviceIndex = static_cast<std::uint32_t>(current - 1);
  std::uint32_t mask = 0;
  std::string* texts[] = {&data.LowFuse, &data.HighFuse, &data.ExtFuse, &data.LockBits};
  for (int i = 0; i < 4; ++i) {
    if (ticks_[i]->isChecked() && ticks_[i]->isEnabled()) mask |= 1u << i;
    *texts[i] = values_[i]->isEnabled() ? values_[i]->Bytes() : texts_[i];
  }
  data.FuseMask = mask;
}

ChoiceDialog::ChoiceDialog(const Layout& l, fc::FWidget* parent)
    : ToolDialog(l.Title, l.Left, l.Top, l.Right, l.Bottom, parent) {
  const int rows = static_cast<int>(l.Choices.size());
  // The group's frame takes a cell on every side of the buttons.
  Place(group_, l.GroupLeft - 1, l.GroupTop - 1, l.GroupRight + 1, l.GroupTop + rows + 1);
  for (int i = 0; i < rows; ++i) {
    auto button = std::make_unique<ChoiceButton>(
        *this, [this, i] { Choose(static_cast<std::size_t>(i)); }, fc::FString{l.Choices[i]},
        &group_);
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
  ok_.setFocus();
}

void ChoiceDialog::Load(int index) {
  if (index >= 0 && index < static_cast<int>(buttons_.size())) {
    Choose(static_cast<std::size_t>(index));
  }
}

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
  return {"ISP-clk", 39, 3, 62, 14, ClockChoices(), 5, 3, 17, "ISP-Clk", {}, 7, 8};
}

}  // namespace qf
