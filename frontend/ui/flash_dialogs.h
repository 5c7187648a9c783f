// The flash dialogs: AVR and PIC (a device list, a file name and six buttons) and MCS-51
// (a file name and five buttons). Each exchanges its data with one group of the settings.
#pragma once

#include <final/final.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/ui/byte_line_edit.h"
#include "frontend/ui/tool_dialog.h"

namespace qf {

// What every flash dialog has, made in this focus order: the file line, the verdict row, and
// Exit, Select Hex and Flash Hex two rows below the file line.
class FlashFileControls {
 public:
  FlashFileControls(ToolDialog& dialog, int fileTop, int verdictTop);

  void Load(const std::string& fileName);
  // A name typed into the file line counts as the hex-file dialog would count it.
  void Store(std::string& fileName) const;
  // The last job's verdict: the dialog covers the Messages window on a small screen.
  void ShowVerdict(const std::string& verdict);
  void Focus() { file_.setFocus(); }

 private:
  DialogByteLineEdit file_;
  finalcut::FLabel verdict_;
  finalcut::FButton exit_;
  finalcut::FButton select_;
  finalcut::FButton flash_;
};

class DeviceFlashDialog final : public ToolDialog {
 public:
  struct Note {
    int Top;
    const char* Text;
  };
  // What tells the AVR dialog from the PIC one.
  struct Kind {
    const char* Title;
    std::vector<std::string> Devices;
    std::vector<Note> Notes;
    // The list position of a stored index (a bad one repaired), and back.
    std::uint32_t (*ShownIndex)(std::uint32_t stored);
    std::uint32_t (*StoredIndex)(std::uint32_t position);
  };

  DeviceFlashDialog(const Kind& kind, finalcut::FWidget* parent);

  // The AVR and the PIC group of the settings: each a device index and a file name.
  template <typename Record>
  void Load(const Record& record) {
    list_.setCurrentItem(shownIndex_(record.DeviceIndex) + 1);  // the toolkit counts from 1
    controls_.Load(record.FileName);
  }
  template <typename Record>
  void Store(Record& record) const {
    record.DeviceIndex = storedIndex_(Position());
    controls_.Store(record.FileName);
  }
  void ShowVerdict(const std::string& verdict) { controls_.ShowVerdict(verdict); }

 private:
  std::uint32_t Position() const;

  std::uint32_t (*shownIndex_)(std::uint32_t);
  std::uint32_t (*storedIndex_)(std::uint32_t);
  DialogListBox list_{*this, this};
  finalcut::FLabel devicesLabel_{"Devices", this};
  std::vector<std::unique_ptr<finalcut::FLabel>> notes_;
  FlashFileControls controls_{*this, 12, 16};
  finalcut::FButton read_{this};
  finalcut::FButton identify_{this};
  finalcut::FButton verify_{this};
};

class McsFlashDialog final : public ToolDialog {
 public:
  explicit McsFlashDialog(finalcut::FWidget* parent);

  void Load(const std::string& fileName) { controls_.Load(fileName); }
  void Store(std::string& fileName) const { controls_.Store(fileName); }
  void ShowVerdict(const std::string& verdict) { controls_.ShowVerdict(verdict); }

 private:
  FlashFileControls controls_{*this, 3, 9};
  finalcut::FButton verify_{this};
  finalcut::FButton identify_{this};
};

}  // namespace qf
