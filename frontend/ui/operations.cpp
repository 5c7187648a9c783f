/*
 * Ties menu and status line commands to closures that work on the one FrontApp. A flash or fuse
 * command hands RunUntilExit a dialog factory, the part of the current record that the dialog
 * edits, and the jobs its command numbers start. Port and ISP clock go through ChooseSetting
 * instead, which runs one ChoiceDialog, stores the index and reports it. The closures hold the
 * FrontApp by reference, so it has to outlive the table.
 */
#include "frontend/ui/operations.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/core/avr_jobs.h"
#include "frontend/core/device_tables.h"
#include "frontend/core/file_chooser.h"
#include "frontend/core/firmware_install_jobs.h"
#include "frontend/core/hex_file_selection.h"
#include "frontend/core/identify_jobs.h"
#include "frontend/core/pic_mcs_jobs.h"
#include "frontend/core/settings_jobs.h"
#include "frontend/core/verify_jobs.h"
#include "frontend/core/version_jobs.h"
#include "frontend/firmware/firmware_images.h"
#include "frontend/ui/backup_operations.h"
#include "frontend/ui/commands.h"
#include "frontend/ui/dialog_cycle.h"
#include "frontend/ui/flash_dialogs.h"
#include "frontend/ui/front_app.h"
#include "frontend/ui/fuse_dialog.h"
#include "frontend/ui/settings_dialogs.h"

namespace qf {

namespace fc = finalcut;

namespace {

// Write, read, identify and verify of one family, and the file selection beside them.
struct FlashActions {
  // Read may stay empty; the other three are entered as dialog actions without a check, so they
  // have to be set.
  std::function<void()> Write, Read, Identify, Verify;
};

// fileName is captured by reference: cmSelectHex works on the caller's own string, which therefore
// has to outlive the dialog run.
DialogActions FlashDialogActions(FrontApp& front, std::string& fileName, const FlashActions& jobs) {
  DialogActions actions{
      {{cmFlashHex, jobs.Write},
       {cmIdentify, jobs.Identify},
       {cmVerify, jobs.Verify},
       {cmSelectHex, [&front, &fileName] { SelectHexFileInto(front, fileName); }, false}}};
  // An empty std::function tests false, so the MCS dialog, which passes nullptr for Read, gets no
  // cmReadFlash entry.
  if (jobs.Read) actions.Actions.push_back({cmReadFlash, jobs.Read});
  return actions;
}

template <typename Record>
void DeviceFlashCycle(FrontApp& front, const DeviceFlashDialog::Kind& kind, Record& record,
                      const FlashActions& jobs) {
  // The factory refers to the caller's kind instead of copying it, so kind has to live until
  // RunUntilExit returns.
  RunUntilExit(
      front, [&] { return std::make_unique<DeviceFlashDialog>(kind, &front); }, record,
      FlashDialogActions(front, record.FileName, jobs));
}

void AvrFlashOperation(FrontApp& front) {
  // The clock the commands will use; F8 cannot change it while the dialog is open.
  const std::string clock = "ISP-Clock      : " + front.State().Current.Record.IspClockOption;
  // clock is a named local declared before kind, so the pointer from c_str() stays valid as long
  // as kind exists. The two functions at the end turn a stored index into a list position and
  // back; for AVR the position is stored unchanged.
  const DeviceFlashDialog::Kind kind{
      "Flashing AVR-File",
      BuildAvrDeviceList(),
      {{7, clock.c_str()},
       {9, "To change the ISP - clockspeed "},
       {10, "leave this dialog and press F8"}},
      [](std::uint32_t i) { return ValidAvrIndex(i, kDefaultAvrFlashDevice); },
      [](std::uint32_t position) { return position; }};
  DeviceFlashCycle(
      front, kind, front.State().Current.Record.AvrFlash,
      {[&front] { WriteAvrFlash(front); }, [&front] { ReadAvrFlash(front); },
       [&front] { IdentifyAvr(front, AvrList::Flash); }, [&front] { VerifyAvrFlash(front); }});
}

void PicFlashOperation(FrontApp& front) {
  // Here a list position is not the stored index: PicListPosition converts one way and
  // PicStoredIndex the other. They have to stay inverse to each other, or merely opening the
  // dialog could change the selected device.
  const DeviceFlashDialog::Kind kind{
      "Flashing PIC-File",
      BuildPicDeviceList(),
      {{5, "With the exception of a PIC16F84 "},
       {6, "you can select auto-detect for  "},
       {7, "programming the device"}},
      [](std::uint32_t i) { return PicListPosition(ValidPicIndex(i)); },
      [](std::uint32_t position) { return PicStoredIndex(position); }};
  DeviceFlashCycle(front, kind, front.State().Current.Record.Pic,
                   {[&front] { WritePic(front); }, [&front] { ReadPic(front); },
                    [&front] { IdentifyPic(front); }, [&front] { VerifyPic(front); }});
}

void McsFlashOperation(FrontApp& front) {
  // With no device to choose, the record handed to RunUntilExit is the file name string itself,
  // the same one that cmSelectHex works on.
  auto& fileName = front.State().Current.Record.McsFileName;
  RunUntilExit(
      front, [&front] { return std::make_unique<McsFlashDialog>(&front); }, fileName,
      FlashDialogActions(front, fileName,
                         {[&front] { WriteMcs(front); }, nullptr, [&front] { IdentifyMcs(front); },
                          [&front] { VerifyMcs(front); }}));
}

// Unlike the flash dialogs, Esc leaves the fuse dialog. The fuse guard asks, naming the device,
// each value and each change.
void FuseOperation(FrontApp& front) {
  const std::vector<std::string> devices = BuildAvrDeviceList();
  // The flash command numbers are reused: here cmFlashHex writes fuses and cmReadFlash reads them.
  // The closing true, which FlashDialogActions leaves at its default, is what lets Esc leave.
  RunUntilExit(front, [&] { return std::make_unique<FuseDialog>(devices, &front); },
               front.State().Current.Record.Fuse,
               {{{cmFlashHex, [&front] { WriteFuses(front); }},
                 {cmReadFlash, [&front] { ReadFuses(front); }},
                 {cmIdentify, [&front] { IdentifyAvr(front, AvrList::Fuses); }}},
                true});
}

// Whatever ends a choice dialog, Esc included, the choice shown is the choice made; then
// Messages says what the setting now is.
void ChooseSetting(FrontApp& front, const ChoiceDialog::Layout& layout, std::int32_t& index,
                   void (*report)(JobHost&)) {
  {
    // The inner block destroys the dialog before report runs.
    ChoiceDialog dialog(layout, &front);
    dialog.Load(index);
    dialog.Run();
    // Chosen gives -1 when no button is checked, as after Load with an index outside the choices;
    // the stored index then stays as it was. index refers into the current record, so assigning it
    // updates the setting.
    if (const int chosen = dialog.Chosen(); chosen >= 0) index = chosen;
  }
  report(front);
}

void PortOperation(FrontApp& front) {
  ChooseSetting(front, PortDialogLayout(), front.State().Current.Record.PortIndex,
                ReportPortSetting);
}

void IspClockOperation(FrontApp& front) {
  ChooseSetting(front, IspClockDialogLayout(), front.State().Current.Record.IspClockIndex,
                ReportIspClockSetting);
}

// One entry per firmware of the build's list.
std::vector<CommandRow> FirmwareRows(FrontApp& front) {
  std::vector<CommandRow> rows;
  for (const Firmware& firmware : Firmwares()) {
    // Kind is an offset: a Kind of 2 gets cmInstallFirmware + 2. Each firmware needs its own Kind,
    // and the numbers after cmInstallFirmware have to stay free for them.
    rows.push_back({cmInstallFirmware + static_cast<int>(firmware.Kind),
                    firmware.MenuText,
                    fc::FKey::None,
                    {},
                    [&front, &firmware] {
                      // The closure keeps a reference to the list's element, so the list has to
                      // outlive the table.
                      InstallFirmware(front, {firmware.InstallLine, firmware.Records});
                    }});
  }
  return rows;
}

}  // namespace

CommandTable FrontCommands(FrontApp& front) {
  using K = fc::FKey;
  // Backup, Restore and Compare are called while the table is built, and the table keeps what they
  // return; backup itself ends with this function. Each family takes three numbers in a row, such
  // as cmBackupAvr to cmBackupAvr + 2, so the base constants must lie at least three apart.
  const BackupOperations backup(front);
  // A default-made row is the separator. In other rows the braces after the key hold the status
  // line's labels, and {} means none.
  const CommandRow separator;
  // clang-format off
  return {
      {"~F~ile", {
          {cmQuit, "E~x~it", K::Meta_x, {7, "Alt+X", "Exit", "Exit"},
           [] { fc::FApplication::getApplicationObject()->quit(); }}}},
      {"P~or~t", {
          {cmPortSetting, "~P~ort Setting  ", K::None, {}, [&front] { PortOperation(front); }}}},
      {"~F~irmwares", FirmwareRows(front)},
      {"~A~VR programmer", {
          {cmFuses, "F~u~ses                ", K::F4, {1, "F4", "AVR Fuses", "Fuses"},
           [&front] { FuseOperation(front); }},
          {cmFuseRescue, "~R~escue slow chip     ", K::None, {}, [&front] { RescueFuses(front); }},
          {cmAvrFlash, "~F~lash: Read/Write    ", K::F5, {2, "F5", "AVR Read/Write", "AVR R/W"},
           [&front] { AvrFlashOperation(front); }},
          separator,
          {cmIspClock, "~I~SP clockspeed       ", K::F8, {}, [&front] { IspClockOperation(front); }},
          separator,
          {cmAvrdudeVersion, "AVRDUDE ~V~ersion      ", K::None, {},
           [&front] { ShowAvrdudeVersion(front); }}}},
      {"~P~IC programmer", {
          {cmPicFlash, "~F~lash Read/write     ", K::F6, {3, "F6", "PIC Read/Write", "PIC R/W"},
           [&front] { PicFlashOperation(front); }}}},
      {"~M~CS programmer", {
          {cmMcsFlash, "~F~lash write           ", K::F7, {4, "F7", "MCS Write", "MCS"},
           [&front] { McsFlashOperation(front); }}}},
      {"~B~ackup", {
          {cmBackupAvr,     "~A~VR backup          ", K::None, {}, backup.Backup(BackupFamily::Avr)},
          {cmBackupAvr + 1, "AVR ~r~estore         ", K::None, {}, backup.Restore(BackupFamily::Avr)},
          {cmBackupAvr + 2, "AVR ~c~ompare         ", K::None, {}, backup.Compare(BackupFamily::Avr)},
          separator,
          {cmBackupPic,     "~P~IC backup          ", K::None, {}, backup.Backup(BackupFamily::Pic)},
          {cmBackupPic + 1, "PIC r~e~store         ", K::None, {}, backup.Restore(BackupFamily::Pic)},
          {cmBackupPic + 2, "PIC c~o~mpare         ", K::None, {}, backup.Compare(BackupFamily::Pic)},
          separator,
          {cmBackupMcs,     "AT89S ~b~ackup        ", K::None, {}, backup.Backup(BackupFamily::Mcs)},
          {cmBackupMcs + 1, "AT89S re~s~tore       ", K::None, {}, backup.Restore(BackupFamily::Mcs)},
          {cmBackupMcs + 2, "AT89S co~m~pare       ", K::None, {}, backup.Compare(BackupFamily::Mcs)}}},
      // The status line's F10 (the toolkit's own menu key) and F12.
      {nullptr, {
          {cmMenu, nullptr, K::None, {5, "F10", "Menu", "Menu"}, [&front] { front.EnterMenu(); }},
          {cmShowMessages, nullptr, K::F12, {6, "F12", "Messages", "Messages"},
           [&front] { front.ShowMessages(); }}}},
  };
  // clang-format on
}

}  // namespace qf
