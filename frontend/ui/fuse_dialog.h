// The fuse dialog: a device list and, per fuse byte of the chosen device, a tick and a value,
// exchanged with the fuse group of the settings.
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

  // A device index outside the list shows the default device.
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

}  // namespace qf
