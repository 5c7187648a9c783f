// The question before a fuse or lock write. Cancel is the default, so Enter alone never writes;
// Write (Alt+W) does, and where the change ends ISP for good only once the device name is typed.
#pragma once

#include <final/final.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/ui/tool_dialog.h"

namespace qf {

class FuseConfirmDialog final : public ToolDialog {
 public:
  // typedWord empty: no typing needed.
  FuseConfirmDialog(const std::vector<std::string>& lines, const std::string& typedWord, int width,
                    finalcut::FWidget* parent);

  // Runs the dialog; true for Write.
  bool Confirmed();

 private:
  void Write();

  std::string typedWord_;
  std::vector<std::unique_ptr<finalcut::FLabel>> lines_;
  std::unique_ptr<DialogLineEdit> typed_;
  std::unique_ptr<finalcut::FLabel> refusal_;
  finalcut::FButton write_{this};
  finalcut::FButton cancel_{this};
};

// The text cut into lines of at most width columns, at blanks where it can; no more than
// maxLines: then the last paragraph stays, and a line before it says Messages has the rest.
std::vector<std::string> WrapForDialog(const std::string& text, std::size_t width,
                                       std::size_t maxLines);

}  // namespace qf
