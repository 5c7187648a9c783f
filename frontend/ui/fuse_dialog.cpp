/*
 * Lets the user pick a device and edit its fuse and lock bytes. Load puts the settings into the
 * controls, ShowRowsOfDevice fits the four rows to the device on each change of the list, and
 * Store collects the result. Index 0 to 3 means low, high, extended and lock in each array and in
 * the bits of FuseMask. texts_ keeps the values of rows the current device lacks, so they survive
 * until Store.
 */
#include "frontend/ui/fuse_dialog.h"

#include "frontend/core/avr_fuse_table.h"
#include "frontend/core/device_tables.h"
#include "frontend/ui/commands.h"

namespace qf {

namespace fc = finalcut;

FuseDialog::FuseDialog(const std::vector<std::string>& devices, fc::FWidget* parent)
    : ToolDialog("Fuse Settings", 39, 3, 84, 17, parent) {
  Place(list_, 24, 4, 41, 10);
  for (const std::string& d : devices) list_.insert(fc::FString{d});
  const char* rowTexts[] = {"h Low", "h High", "h Extended", "h Lock"};
  for (int i = 0; i < 4; ++i) {
    ticks_[i] = std::make_unique<DialogCheckBox>(*this, fc::FString{" "}, this);
    Place(*ticks_[i], 2, 4 + i, 7, 5 + i);
  }
  // A separate loop, so that all four ticks are made, and take the focus, before the first value.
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
  // The headings go in after the four row labels, since ShowRowsOfDevice expects those at
  // labels_[0] to labels_[3].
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

// List items count from 1 and 0 means none is current, so item 5 is device 4.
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
    // Unlike the text, a cleared tick does not come back when a device with this byte is chosen
    // again.
    if (!present) ticks_[i]->setChecked(false);
    ticks_[i]->setEnable(present);
    // The enabled state also marks whether the field holds the real text, so it may change only
    // after the text was saved to texts_ above.
    values_[i]->setEnable(present);
    values_[i]->SetBytes(present ? texts_[i] : "");
    // A device whose first byte has the memory name "fuse" gets "Fuse" instead of "Low" in that
    // row.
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
  list_.setCurrentItem(ValidAvrIndex(data.DeviceIndex, kDefaultFuseDevice) + 1);
  const std::string* texts[] = {&data.LowFuse, &data.HighFuse, &data.ExtFuse, &data.LockBits};
  for (int i = 0; i < 4; ++i) {
    ticks_[i]->setChecked((data.FuseMask >> i) & 1);
    values_[i]->SetBytes(*texts[i]);
    // ShowRowsOfDevice saves text from enabled fields only. Without this, a row disabled for the
    // previous device would keep its old entry in texts_ and the loaded value would be lost.
    values_[i]->setEnable(true);
  }
  ShowRowsOfDevice();
}

void FuseDialog::Store(FuseDialogData& data) const {
  const std::size_t current = list_.currentItem();
  // With no current item the stored device stays as it was.
  if (current > 0) data.DeviceIndex = static_cast<std::uint32_t>(current - 1);
  std::uint32_t mask = 0;
  std::string* texts[] = {&data.LowFuse, &data.HighFuse, &data.ExtFuse, &data.LockBits};
  for (int i = 0; i < 4; ++i) {
    // Low and lock ticked give 1 | 8 = 9.
    if (ticks_[i]->isChecked() && ticks_[i]->isEnabled()) mask |= 1u << i;
    *texts[i] = values_[i]->isEnabled() ? values_[i]->Bytes() : texts_[i];
  }
  data.FuseMask = mask;
}

}  // namespace qf
