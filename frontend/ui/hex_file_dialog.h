// The hex-file dialog of the three flash dialogs: a name line, the list of a folder, Cancel and
// Open. The name line decides: what was typed there is the result, and moving in the list puts
// the highlighted entry there.
#pragma once

#include <final/final.h>

#include <string>
#include <string_view>
#include <vector>

#include "frontend/core/file_chooser.h"
#include "frontend/ui/byte_line_edit.h"
#include "frontend/ui/tool_dialog.h"

namespace qf {

class HexFileDialog final : public ToolDialog {
 public:
  // Lists folder, an absolute path.
  HexFileDialog(const std::string& folder, finalcut::FWidget* parent);

  // Runs the dialog: the chosen file's path, or empty when it was cancelled.
  std::string Choose();

 private:
  // The folder's rows, Esc and Alt keys left to the dialog; Enter and a double click open the
  // highlighted entry.
  class EntryList final : public finalcut::FListBox {
   public:
    using finalcut::FListBox::FListBox;
    void onKeyPress(finalcut::FKeyEvent* ev) override;
  };

  bool ShowFolder(const std::string& folder, std::string patterns);
  void RowChanged();
  void OpenEntry();
  void OpenName();
  void Take(const ChooserStep& step);

  std::string folder_;
  std::string patterns_{kHexFilePatterns};
  std::vector<FolderEntry> rows_;
  std::string chosen_;
  DialogByteLineEdit name_{*this, this};
  EntryList list_{this};
  finalcut::FButton cancel_{this};
  finalcut::FButton open_{this};
};

}  // namespace qf
