#include "frontend/ui/flash_dialogs.h"

#include "frontend/core/shown_text.h"
#include "frontend/core/text_helpers.h"
#include "frontend/ui/commands.h"
#include "frontend/ui/screen_text.h"

namespace qf {

namespace fc = finalcut;

DeviceFlashDialog::DeviceFlashDialog(const char* title, const std::vector<std::string>& devices,
                                     const std::vector<Note>& notes, fc::FWidget* parent)
    : ToolDialog(title, 24, 3, 85, 20, parent) {
  // The list box draws its own scroll bar in the column beside it.
  Place(list_, 2, 4, 19, 11);
  for (const std::string& d : devices) list_.insert(fc::FString{d});
  Place(devicesLabel_, 2, 2, 13, 3);
  for (const Note& n : notes) {
    auto label = std::make_unique<fc::FLabel>(fc::FString{n.Text}, this);
    Place(*label, 22, n.Top, 60, n.Top + 1);
    notes_.push_back(std::move(label));
  }
  Place(file_, 2, 12, 59, 13);
  file_.SetMaxBytes(kMaxTextLength);
  Place(verdict_, 2, 16, 59, 17);
  SetupButton(exit_, "~E~xit", 50, 14, 59, 16, cmOK, true);
  SetupButton(select_, "~S~elect Hex", 2, 14, 17, 16, cmSelectHex);
  SetupButton(flash_, "~F~lash Hex", 18, 14, 32, 16, cmFlashHex);
  SetupButton(read_, "~R~ead Flash", 33, 14, 48, 16, cmReadFlash);
  // In the free rows right of the list, above the notes.
  SetupButton(identify_, "~I~dentify", 22, 3, 35, 5, cmIdentify);
  SetupButton(verify_, "~V~erify", 37, 3, 48, 5, cmVerify);
  list_.setFocus();
}

void DeviceFlashDialog::Load(std::uint32_t deviceIndex, const std::string& fileName) {
  list_.setCurrentItem(deviceIndex + 1);  // the toolkit counts items from 1
  file_.SetBytes(fileName);
}

std::uint32_t DeviceFlashDialog::DeviceIndex() const {
  const std::size_t current = list_.currentItem();
  return current > 0 ? static_cast<std::uint32_t>(current - 1) : 0;
}

std::string DeviceFlashDialog::FileName() const { return file_.Bytes(); }

void DeviceFlashDialog::ShowVerdict(const std::string& verdict) {
  verdict_.setText(ScreenString(ShownLine(verdict, TerminalColumns())));
}

McsFlashDialog::McsFlashDialog(fc::FWidget* parent)
    : ToolDialog("Flashing MCS-File", 24, 3, 85, 14, parent) {
  Place(file_, 2, 3, 59, 4);
  file_.SetMaxBytes(kMaxTextLength);
  Place(verdict_, 2, 9, 59, 10);
  SetupButton(exit_, "~E~xit", 50, 5, 59, 7, cmOK, true);
  SetupButton(select_, "~S~elect Hex", 2, 5, 17, 7, cmSelectHex);
  SetupButton(flash_, "~F~lash Hex", 18, 5, 32, 7, cmFlashHex);
  // Verify in the gap beside Flash Hex; Identify in two rows added below, the verdict under it.
  SetupButton(verify_, "~V~erify", 33, 5, 44, 7, cmVerify);
  SetupButton(identify_, "~I~dentify", 2, 7, 15, 9, cmIdentify);
  file_.setFocus();
}

void McsFlashDialog::Load(const std::string& fileName) { file_.SetBytes(fileName); }

std::string McsFlashDialog::FileName() const { return file_.Bytes(); }

void McsFlashDialog::ShowVerdict(const std::string& verdict) {
  verdict_.setText(ScreenString(ShownLine(verdict, TerminalColumns())));
}

}  // namespace qf
