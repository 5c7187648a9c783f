// The two settings dialogs: port and ISP clock.
#pragma once

#include <final/final.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frontend/ui/tool_dialog.h"

namespace qf {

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
