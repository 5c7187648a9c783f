// Command numbers of the menu bar, the status line and the dialogs' buttons. A menu or status
// line command is a row of the command table (operations.cpp) under its number; the buttons
// have no row, as each ends its dialog's modal run with its number, the one result the
// toolkit's exec() gives back.
#pragma once

namespace qf {

enum Command : int {
  // 1 to 13 are the standard commands' numbers (quit, menu, window moves, dialog answers);
  // only these five are used, and no command of ours takes one of the others.
  cmQuit = 1,
  cmMenu = 3,
  cmOK = 10,
  cmCancel = 11,
  cmYes = 12,
  cmShowMessages = 101,
  cmAvrFlash = 201,
  cmIspClock = 202,
  cmAvrdudeVersion = 203,
  cmPortSetting = 204,
  cmPicFlash = 211,
  cmMcsFlash = 251,
  cmInstallFirmware = 301,  // the first firmware of the list; the others follow in its order
  cmBackupAvr = 401,        // each family's backup; restore and compare are the next two numbers
  cmBackupPic = 411,
  cmBackupMcs = 421,
  cmFuses = 1003,
  cmFuseRescue = 1004,
  cmReadFlash = 1200,
  cmFlashHex = 1201,
  cmSelectHex = 1202,
  cmIdentify = 1203,
  cmVerify = 1204,
};

}  // namespace qf
