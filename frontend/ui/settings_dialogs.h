// The fuse dialog and the two settings dialogs (port, ISP clock).
#pragma once

#include <final/final.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "frontend/core/config_record.h"
#include "frontend/ui/byte_line_edit.h"
#include "frontend/ui/tool_dialog.h"

namespace qf {

class FuseDialog final : public ToolDialog {
 public:
  FuseDialog(const std::vector<std::string>& devices, finalcut::FWidget* parent);

  void Load(const FuseDialogData& data);
  // Stores device, ticks and values; the rest of data is left alone. A row the device lacks
  // is never ticked.
  void Store(FuseDialogData& data) const;

 private:
  // Shows the rows of the chosen device: its single fuse byte in the low row, "n/a" and no
  // tick for a byte it lacks (or that ISP can neither read nor write).
  void ShowRowsOfDevice();
  std::uint32_t Device() const;

  DialogListBox list_{*this, this};
  std::array<std::string, 4> texts_;  // the values, also of rows shown as not available
  std::array<std::unique_ptr<DialogCheckBox>, 4> ticks_;
  std::array<std::unique_ptr<DialogByteLineEdit>, 4> values_;
  std::vector<std::unique_ptr<finalcut::FLabel>> labels_;
  // Made after the values: the focus moves in the order the controls were made.
  std::unique_ptr<finalcut::FButton> read_;
  std::unique_ptr<finalcut::FButton> flash_;
  std::unique_ptr<finalcut::FButton> exit_;
  std::unique_ptr<finalcut::FButton> identify_;
};

// A dialog of one group of radio buttons and an OK button: the port and the ISP clock.
class ChoiceDialog final : public ToolDialog {
 public:
  struct Layout {
    const char* Title;
    int Left, Top, Right, Bottom;  // the dialog
    std::vector<std::string> Choices;
    int GroupLeft, GroupTop, GroupRight;  // the radio buttons, one per row
    const char* Heading;
    std::vector<std::pair<int, const char*>> Notes;  // (row, text) at column 19
    int OkLeft, OkTop;
  };

  ChoiceDialog(const Layout& layout, finalcut::FWidget* parent);

  void Load(int index);
  int Chosen() const;

 private:
  void Choose(std::size_t index);

  finalcut::FButtonGroup group_{this};
  // Each selects itself when it gets the focus: the arrow keys move the choice, not only the
  // highlight.
  std::vector<std::unique_ptr<DialogRadioButton>> buttons_;
  std::vector<std::unique_ptr<finalcut::FLabel>> labels_;
  finalcut::FButton ok_{this};
};

ChoiceDialog::Layout PortDialogLayout();
ChoiceDialog::Layout IspClockDialogLayout();

}  // namespace qf
