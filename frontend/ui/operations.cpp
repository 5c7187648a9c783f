#include "frontend/ui/operations.h"

#include "frontend/core/avr_jobs.h"
#include "frontend/core/device_tables.h"
#include "frontend/core/file_chooser.h"
#include "frontend/core/firmware_installer.h"
#include "frontend/core/hex_file_selection.h"
#include "frontend/core/identify_jobs.h"
#include "frontend/core/pic_mcs_jobs.h"
#include "frontend/core/settings_reports.h"
#include "frontend/core/verify_jobs.h"
#include "frontend/core/version_display.h"
#include "frontend/firmware/firmware_images.h"
#include "frontend/os/folders.h"
#include "frontend/ui/backup_operations.h"
#include "frontend/ui/commands.h"
#include "frontend/ui/flash_dialogs.h"
#include "frontend/ui/front_app.h"
#include "frontend/ui/fuse_dialog.h"
#include "frontend/ui/settings_dialogs.h"

namespace qf {

namespace fc = finalcut;

namespace {

// The AVR and PIC flash dialogs come back after every job until "Exit". Each showing is a new
// dialog, so none is on the screen while a job runs. shownIndex gives the list position of a
// stored index (a bad one repaired), storedIndex the stored index of a list position.
// A name typed into the file field counts as the hex-file dialog would count it.
std::string TakeTypedName(const std::string& typed, const std::string& previous) {
  return TypedFileName(typed, previous, HomeFolder(), CurrentFolder());
}

void DeviceFlashCycle(FrontApp& front, const char* title, const std::vector<std::string>& devices,
                      const std::vector<DeviceFlashDialog::Note>& notes,
                      std::uint32_t shownIndex(std::uint32_t),
                      std::uint32_t storedIndex(std::uint32_t), std::uint32_t& deviceIndex,
                      std::string& fileName, void write(JobHost&), void read(JobHost&),
                      void identify(JobHost&), void verify(JobHost&)) {
  std::string verdict;
  for (;;) {
    int command;
    {
      DeviceFlashDialog dialog(title, devices, notes, &front);
      dialog.Load(shownIndex(deviceIndex), fileName);
      dialog.ShowVerdict(verdict);
      command = dialog.Run();
      deviceIndex = storedIndex(dialog.DeviceIndex());
      fileName = TakeTypedName(dialog.FileName(), fileName);
    }
    if (fc::FApplication::isQuit()) return;
    if (command == cmFlashHex) write(front);
    if (command == cmReadFlash) read(front);
    if (command == cmIdentify) identify(front);
    if (command == cmVerify) verify(front);
    if (command == cmFlashHex || command == cmReadFlash || command == cmIdentify ||
        command == cmVerify) {
      verdict = front.State().Verdict;
    }
    if (command == cmSelectHex) SelectHexFileInto(front, fileName);
    if (command == cmOK) return;
  }
}

void AvrFlashOperation(FrontApp& front) {
  auto& data = front.State().Current.Record.AvrFlash;
  // The clock the commands will use; F8 cannot change it while the dialog is open.
  const std::string clock = "ISP-Clock      : " + front.State().Current.Record.IspClockOption;
  DeviceFlashCycle(
      front, "Flashing AVR-File", BuildAvrDeviceList(),
      {{7, clock.c_str()},
       {9, "To change the ISP - clockspeed "},
       {10, "leave this dialog and press F8"}},
      [](std::uint32_t i) { return ValidAvrIndex(i, kDefaultAvrFlashDevice); },
      [](std::uint32_t position) { return position; }, data.DeviceIndex, data.FileName,
      WriteAvrFlash, ReadAvrFlash, [](JobHost& host) { IdentifyAvr(host, AvrList::Flash); },
      VerifyAvrFlash);
}

void PicFlashOperation(FrontApp& front) {
  auto& data = front.State().Current.Record.Pic;
  DeviceFlashCycle(
      front, "Flashing PIC-File", BuildPicDeviceList(),
      {{5, "With the exception of a PIC16F84 "},
       {6, "you can select auto-detect for  "},
       {7, "programming the device"}},
      [](std::uint32_t i) { return PicListPosition(ValidPicIndex(i)); },
      [](std::uint32_t position) { return PicStoredIndex(position); }, data.DeviceIndex,
      data.FileName, WritePic, ReadPic, IdentifyPic, VerifyPic);
}

void McsFlashOperation(FrontApp& front) {
  auto& fileName = front.State().Current.Record.McsFileName;
  std::string verdict;
  for (;;) {
    int command;
    {
      McsFlashDialog dialog(&front);
      dialog.Load(fileName);
      dialog.ShowVerdict(verdict);
      command = dialog.Run();
      fileName = TakeTypedName(dialog.FileName(), fileName);
    }
    if (fc::FApplication::isQuit()) return;
    if (command == cmFlashHex) WriteMcs(front);
    if (command == cmIdentify) IdentifyMcs(front);
    if (command == cmVerify) VerifyMcs(front);
    if (command == cmFlashHex || command == cmIdentify || command == cmVerify) {
      verdict = front.State().Verdict;
    }
    if (command == cmSelectHex) SelectHexFileInto(front, fileName);
    if (command == cmOK) return;
  }
}

// Unlike the flash dialogs, Esc leaves the fuse dialog.
void FuseOperation(FrontApp& front) {
  auto& data = front.State().Current.Record.Fuse;
  for (;;) {
    int command;
    {
      FuseDialog dialog(BuildAvrDeviceList(), &front);
      FuseDialogData shown = data;
      shown.DeviceIndex = ValidAvrIndex(data.DeviceIndex, kDefaultFuseDevice);
      dialog.Load(shown);
      command = dialog.Run();
      dialog.Store(data);
    }
    // The fuse guard asks, naming the device, each value and each change.
    if (command == cmFlashHex) WriteFuses(front);
    if (command == cmReadFlash) ReadFuses(front);
    if (command == cmIdentify) IdentifyAvr(front, AvrList::Fuses);
    if (command == cmOK || command == cmCancel) return;
  }
}

// Whatever ends these dialogs, Esc included, the choice shown is the choice made.
void PortOperation(FrontApp& front) {
  auto& record = front.State().Current.Record;
  {
    ChoiceDialog dialog(PortDialogLayout(), &front);
    dialog.Load(record.PortIndex);
    dialog.Run();
    if (const int chosen = dialog.Chosen(); chosen >= 0) record.PortIndex = chosen;
  }
  ReportPortSetting(front);
}

void IspClockOperation(FrontApp& front) {
  auto& record = front.State().Current.Record;
  {
    ChoiceDialog dialog(IspClockDialogLayout(), &front);
    dialog.Load(record.IspClockIndex);
    dialog.Run();
    if (const int chosen = dialog.Chosen(); chosen >= 0) record.IspClockIndex = chosen;
  }
  ReportIspClockSetting(front);
}

}  // namespace

void RegisterOperations(FrontApp& front) {
  front.SetOperation(cmAvrFlash, [&front] { AvrFlashOperation(front); });
  front.SetOperation(cmFuses, [&front] { FuseOperation(front); });
  front.SetOperation(cmFuseRescue, [&front] { RescueFuses(front); });
  front.SetOperation(cmPicFlash, [&front] { PicFlashOperation(front); });
  front.SetOperation(cmMcsFlash, [&front] { McsFlashOperation(front); });
  front.SetOperation(cmPortSetting, [&front] { PortOperation(front); });
  front.SetOperation(cmIspClock, [&front] { IspClockOperation(front); });
  front.SetOperation(cmAvrdudeVersion, [&front] { ShowAvrdudeVersion(front); });
  for (const Firmware& firmware : Firmwares()) {
    front.SetOperation(cmInstallFirmware + static_cast<int>(firmware.Kind), [&front, &firmware] {
      InstallFirmware(front, {firmware.InstallLine, firmware.Records});
    });
  }
  RegisterBackupOperations(front);
}

}  // namespace qf
