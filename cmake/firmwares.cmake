# The programmer firmwares the front end installs on the Arduino, one row each, in menu order.
# This list drives the AVR build (arduino/<folder>, giving <folder>.hex), the embedding into
# the front end, FirmwareKind (row order: 0, 1, ...), the Firmwares menu (commands 301
# upwards) and the installer's message line. A row without a folder is on the menu before its
# firmware exists; installing it says that this build holds no such firmware.
# Included by the host build, by arduino/CMakeLists.txt and by embed_firmware.cmake.
#
#   qf_firmware(<kind> <folder or ""> <menu text> <message line>)
#   kind: the FirmwareKind name; menu text: hot key in tildes, trailing blanks are kept.

set(QF_FIRMWARES "")
macro(qf_firmware kind folder menu message)
  if("${kind}" IN_LIST QF_FIRMWARES)
    message(FATAL_ERROR "cmake/firmwares.cmake: firmware ${kind} is listed twice")
  endif()
  list(APPEND QF_FIRMWARES ${kind})
  set(QF_FIRMWARE_${kind}_FOLDER "${folder}")
  set(QF_FIRMWARE_${kind}_MENU "${menu}")
  set(QF_FIRMWARE_${kind}_MESSAGE "${message}")
endmacro()

qf_firmware(Stk stk500v2 "~A~VR Flasher (STK500v2) "
            "Installing new firmware: quillforge as a AVR STK500v2 programmer")
qf_firmware(Mcs mcs51 "~M~CS Flasher  "
            "Installing new firmware: quillforge as a MCS51 programmer")
qf_firmware(Pic pic16f "~P~ic16F Flasher  "
            "Installing new firmware: quillforge as a PIC16F programmer")

# The firmwares that are built: their folders, in list order.
set(QF_FIRMWARE_FOLDERS "")
foreach(kind IN LISTS QF_FIRMWARES)
  if(NOT "${QF_FIRMWARE_${kind}_FOLDER}" STREQUAL "")
    list(APPEND QF_FIRMWARE_FOLDERS ${QF_FIRMWARE_${kind}_FOLDER})
  endif()
endforeach()
