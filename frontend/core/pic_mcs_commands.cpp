/*
 * Builds, without running anything, the ardpicprog calls that write, read or verify a PIC and the
 * hexmuleide calls that write, identify or verify an MCS-51 chip. The three PIC builders share one
 * helper and differ only in their options and in the flag before the file name; the MCS-51 ones
 * spell out their whole line. Literal words go in through Fixed, the parts that vary through
 * Value.
 */
#include "frontend/core/pic_mcs_commands.h"

#include "frontend/core/device_tables.h"

namespace qf {

namespace {

// "-d <device>" for a chosen device; nothing for auto-detect.
void AddDeviceOption(CommandLine& c, std::uint32_t deviceIndex) {
  // The checked index, not the caller's number, selects the entry in kPicDeviceNames.
  const std::uint32_t index = ValidPicIndex(deviceIndex);
  if (index != kPicAutoDetect) c.Fixed("-d ").Value(kPicDeviceNames[index]);
}

// ardpicprog <options>[-d <device>] -p <port><fileOption><file>. The blank before -d stays when
// there is no device: the display users know has two there.
CommandLine PicFileCommand(std::string_view options, std::uint32_t deviceIndex,
                           std::string_view port, std::string_view fileOption,
                           std::string_view fileName) {
  CommandLine c;
  c.Fixed("ardpicprog ").Fixed(options);
  AddDeviceOption(c, deviceIndex);
  c.Fixed(" -p ").Value(port).Fixed(fileOption).Value(fileName);
  return c;
}

}  // namespace

CommandLine PicWriteCommand(std::uint32_t deviceIndex, std::string_view port,
                            std::string_view fileName) {
  // The options must end with a blank, because "-d " is appended straight after them.
  return PicFileCommand("--erase --burn --speed 19200 ", deviceIndex, port, " -i ", fileName);
}

CommandLine PicReadCommand(std::uint32_t deviceIndex, std::string_view port,
                           std::string_view fileName) {
  // Here the file is the tool's output, hence -o; write and verify pass it with -i.
  return PicFileCommand("--speed 19200 ", deviceIndex, port, " -o ", fileName);
}

CommandLine PicVerifyCommand(std::uint32_t deviceIndex, std::string_view port,
                             std::string_view fileName) {
  return PicFileCommand("--verify --speed 19200 ", deviceIndex, port, " -i ", fileName);
}

CommandLine McsWriteCommand(std::string_view port, std::string_view fileName) {
  CommandLine c;
  c.Fixed("hexmuleide wr ").Value(port).Fixed(" ").Value(fileName).Fixed(" nowait");
  return c;
}

CommandLine McsIdentifyCommand(std::string_view port) {
  CommandLine c;
  // The "-" stands where the other two commands have the file name, so nowait stays the fourth
  // argument.
  c.Fixed("hexmuleide id ").Value(port).Fixed(" - nowait");
  return c;
}

CommandLine McsVerifyCommand(std::string_view port, std::string_view fileName) {
  CommandLine c;
  c.Fixed("hexmuleide vf ").Value(port).Fixed(" ").Value(fileName).Fixed(" nowait");
  return c;
}

}  // namespace qf
