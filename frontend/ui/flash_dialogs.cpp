/*
 * Lays out the flash dialogs and carries their file name, and the device choice where there is a
 * list, between controls and settings. The controls common to both dialogs are placed by a member
 * object, built before the dialog's own constructor body adds further buttons around them. A
 * showing runs in the order Load, ShowVerdict, Run, Store, and the chosen job starts only after
 * the dialog is destroyed.
 */
#include "frontend/ui/flash_dialogs.h"

#include "frontend/core/file_chooser.h"
#include "frontend/core/shown_text.h"
#include "frontend/core/text_helpers.h"
#include "frontend/os/folders.h"
#include "frontend/ui/commands.h"
#include "frontend/ui/screen_text.h"

namespace qf {

namespace fc = finalcut;

FlashFileControls::FlashFileControls(ToolDialog& dialog, int fileTop, int verdictTop)
    : file_(dialog, &dialog), verdict_(&dialog), exit_(&dialog), select_(&dialog), flash_(&dialog) {
  const int buttonTop = fileTop + 2;
  ToolDialog::Place(file_, 2, fileTop, 59, fileTop + 1);
  file_.SetMaxBytes(kMaxTextLength);
  ToolDialog::Place(verdict_, 2, verdictTop, 59, verdictTop + 1);
  // Exit carries cmOK, the number on which RunUntilExit leaves its loop.
  dialog.SetupButton(exit_, "~E~xit", 50, buttonTop, 59, buttonTop + 2, cmOK, true);
  dialog.SetupButton(select_, "~S~elect Hex", 2, buttonTop, 17, buttonTop + 2, cmSelectHex);
  dialog.SetupButton(flash_, "~F~lash Hex", 18, buttonTop, 32, buttonTop + 2, cmFlashHex);
}

void FlashFileControls::Load(const std::string& fileName) { file_.SetBytes(fileName); }

void FlashFileControls::Store(std::string& fileName) const {
  // The old fileName is an input too, so the caller must still hold the name it gave to Load.
  fileName = TypedFileName(file_.Bytes(), fileName, HomeFolder(), CurrentFolder());
}

void FlashFileControls::ShowVerdict(const std::string& verdict) {
  verdict_.setText(ScreenString(ShownLine(verdict, TerminalColumns())));
}

DeviceFlashDialog::DeviceFlashDialog(const Kind& kind, fc::FWidget* parent)
    : ToolDialog(kind.Title, 24, 3, 85, 20, parent),
      shownIndex_(kind.ShownIndex),
      storedIndex_(kind.StoredIndex) {
  // The list box draws its own scroll bar in the column beside it.
  Place(list_, 2, 4, 19, 11);
  for (const std::string& d : kind.Devices) list_.insert(fc::FString{d});
  Place(devicesLabel_, 2, 2, 13, 3);
  for (const Note& n : kind.Notes) {
    auto label = std::make_unique<fc::FLabel>(fc::FString{n.Text}, this);
    Place(*label, 22, n.Top, 60, n.Top + 1);
    notes_.push_back(std::move(label));
  }
  SetupButton(read_, "~R~ead Flash", 33, 14, 48, 16, cmReadFlash);
  // In the free rows right of the list, above the notes.
  SetupButton(identify_, "~I~dentify", 22, 3, 35, 5, cmIdentify);
  SetupButton(verify_, "~V~erify", 37, 3, 48, 5, cmVerify);
  list_.setFocus();
}

std::uint32_t DeviceFlashDialog::Position() const {
  const std::size_t current = list_.currentItem();
  // The third device, item 3, gives position 2. Item 0 gives 0, since subtracting from it would
  // wrap the unsigned value to a huge one.
  return current > 0 ? static_cast<std::uint32_t>(current - 1) : 0;
}

McsFlashDialog::McsFlashDialog(fc::FWidget* parent)
    : ToolDialog("Flashing MCS-File", 24, 3, 85, 14, parent) {
  // Verify in the gap beside Flash Hex; Identify in two rows added below, the verdict under it.
  SetupButton(verify_, "~V~erify", 33, 5, 44, 7, cmVerify);
  SetupButton(identify_, "~I~dentify", 2, 7, 15, 9, cmIdentify);
  controls_.Focus();
}

}  // namespace qf
