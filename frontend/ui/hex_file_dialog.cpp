/*
 * Lets the user browse folders and pick a file by list or by name. ShowFolder fills the list, and
 * RowChanged copies the highlighted entry to the name line. OpenEntry and OpenName each turn the
 * user's choice into a ChooserStep, and Take carries it out: it shows another folder, or stores
 * the path in chosen_ and ends the dialog for Choose to return.
 */
#include "frontend/ui/hex_file_dialog.h"

#include <utility>

#include "frontend/core/shown_text.h"
#include "frontend/core/text_helpers.h"
#include "frontend/os/folders.h"
#include "frontend/ui/commands.h"
#include "frontend/ui/screen_text.h"

namespace qf {

namespace fc = finalcut;

void HexFileDialog::EntryList::onKeyPress(fc::FKeyEvent* ev) {
  if (IsDialogKey(ev->key())) {
    // An ignored key goes on to the parent, here the dialog; the return keeps the list box from
    // acting on it too.
    ev->ignore();
    return;
  }
  fc::FListBox::onKeyPress(ev);
}

HexFileDialog::HexFileDialog(const std::string& folder, fc::FWidget* parent)
    : ToolDialog("Hex-File", 24, 2, 85, 20, parent) {
  Place(name_, 13, 2, 59, 3);
  name_.setLabelText(HotKeyText("~F~ile name"));
  name_.SetMaxBytes(kMaxTextLength);
  Place(list_, 2, 4, 59, 15);
  list_.addCallback("row-changed", [this] { RowChanged(); });
  list_.addCallback("clicked", [this] { OpenEntry(); });
  SetupButton(cancel_, "~C~ancel", 33, 16, 45, 18, cmCancel);
  SetupButton(
      open_, "~O~pen", 47, 16, 59, 18, [this] { OpenName(); }, true);
  // If "/" cannot be read either, the dialog opens with an empty list.
  if (!ShowFolder(folder, patterns_)) ShowFolder("/", patterns_);
  name_.setFocus();
}

std::string HexFileDialog::Choose() {
  chosen_.clear();
  return Run() == cmOK ? chosen_ : std::string();
}

bool HexFileDialog::ShowFolder(const std::string& folder, std::string patterns) {
  const auto entries = ReadFolder(folder);
  // Nothing has changed yet, so after a failure the previous folder, rows and filter stay in use.
  if (!entries) return false;
  folder_ = folder;
  patterns_ = std::move(patterns);
  rows_ = ChooserRows(*entries, patterns_, folder_ == "/");
  const ColumnsOf columns = TerminalColumns();
  list_.clear();
  // List item n shows rows_[n - 1]. Only the shown text is adapted to the terminal; rows_ keeps
  // the real names for building paths.
  for (const FolderEntry& row : rows_) {
    list_.insert(ScreenString(ShownName(row.Name, columns) + (row.IsFolder ? "/" : "")));
  }
  // The frame's corners and a blank on either side leave the rest of the top line for the path.
  const int room = static_cast<int>(list_.getWidth()) - 4;
  list_.setText(ScreenString(ShownNameEnd(folder_, room, columns)));
  if (!rows_.empty()) list_.setCurrentItem(1);
  // Comes after the row selection, so the name line ends up holding the filter and not an entry.
  name_.SetBytesToTypeOver(patterns_);
  redraw();
  return true;
}

void HexFileDialog::RowChanged() {
  const std::size_t current = list_.currentItem();
  // Item 0 means no row. The upper bound matters while ShowFolder has replaced rows_ but not yet
  // refilled the list.
  if (current == 0 || current > rows_.size()) return;
  const FolderEntry& row = rows_[current - 1];
  name_.SetBytes(row.IsFolder ? row.Name + "/" : row.Name);
  name_.redraw();
}

void HexFileDialog::OpenEntry() {
  const std::size_t current = list_.currentItem();
  if (current == 0 || current > rows_.size()) return;
  const FolderEntry& row = rows_[current - 1];
  // Taken as it is: an entry's name is never a filter, whatever it holds.
  ChooserStep step;
  step.What = row.IsFolder ? ChooserStep::Kind::ShowFolder : ChooserStep::Kind::Choose;
  (row.IsFolder ? step.Folder : step.File) = PlainPath(folder_ + "/" + row.Name);
  // step has its own strings, which matters because ShowFolder replaces rows_ and row then refers
  // to nothing.
  Take(step);
}

void HexFileDialog::OpenName() {
  Take(StepForName(folder_, name_.Bytes(), HomeFolder(), IsReadableFolder));
}

void HexFileDialog::Take(const ChooserStep& step) {
  switch (step.What) {
    case ChooserStep::Kind::Nothing:
      break;
    case ChooserStep::Kind::ShowFolder:
      // A step without patterns, such as each one from OpenEntry, keeps the current filter.
      if (!ShowFolder(step.Folder, step.Patterns.empty() ? patterns_ : step.Patterns)) {
        fc::FMessageBox::info(this, "Hex-File",
                              ReadableString("Cannot read the folder\n" + step.Folder));
      }
      break;
    case ChooserStep::Kind::Choose:
      // The settings keep at most 255 bytes, and a cut path would name another file: the user
      // chooses again from here.
      if (step.File.size() > kMaxTextLength) {
        fc::FMessageBox::info(this, "Hex-File",
                              ReadableString("The path of that file is longer\nthan 255 "
                                             "characters;\nplease move it to a shorter path."));
        break;
      }
      // Set before EndWith, because Choose reads it once Run returns cmOK.
      chosen_ = step.File;
      EndWith(cmOK);
      break;
  }
}

}  // namespace qf
