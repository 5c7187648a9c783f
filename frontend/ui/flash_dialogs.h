// The flash dialogs: AVR and PIC (a device list, a file name and six buttons) and MCS-51
// (a file name and five buttons). Each exchanges its data with one group of the settings.
#pragma once

#include <final/final.h>

#include <string>
#include <vector>

#include "frontend/ui/byte_line_edit.h"
#include "frontend/ui/tool_dialog.h"

namespace qf {

class DeviceFlashDialog final : public ToolDialog {
 public:
  struct Note {
    int Top;
    const char* Text;
  };

  DeviceFlashDialog(const char* title, const std::vector<std::string>& devices,
                    const std::vector<Note>& notes, finalcut::FWidget* parent);

  void Load(std::uint32_t deviceIndex, const std::string& fileName);
  std::uint32_t DeviceIndex() const;
  std::string FileName() const;
  // The last job's verdict, in the row above the buttons: the dialog covers the Messages
  // window on a small screen.
  void ShowVerdict(const std::string& verdict);

 private:
  DialogListBox list_{*this, this};
  finalcut::FLabel devicesLabel_{"Devices", this};
  std::vector<std::unique_ptr<finalcut::FLabel>> notes_;
  DialogByteLineEdit file_{*this, this};
  finalcut::FLabel verdict_{this};
  finalcut::FButton exit_{this};
  finalcut::FButton select_{this};
  finalcut::FButton flash_{this};
  finalcut::FButton read_{this};
  finalcut::FButton identify_{this};
  finalcut::FButton verify_{this};
};

class McsFlashDialog final : public ToolDialog {
 public:
  explicit McsFlashDialog(finalcut::FWidget* parent);

  void Load(const std::string& fileName);
  std::string FileName() const;
  void ShowVerdict(const std::string& verdict);

 private:
  DialogByteLineEdit file_{*this, this};
  finalcut::FLabel verdict_{this};
  finalcut::FButton exit_{this};
  finalcut::FButton select_{this};
  finalcut::FButton flash_{this};
  finalcut::FButton verify_{this};
  finalcut::FButton identify_{this};
};

}  // namespace qf
