#include "frontend/core/pic_mcs_commands.h"

#include "frontend/core/device_tables.h"

namespace qf {

namespace {

// "-d <device>" for a chosen device; nothing for auto-detect.
void AddDeviceOption(CommandLine& c, std::uint32_t deviceIndex) {
  const std::uint32_t index = ValidPicIndex(deviceIndex);
  if (index != kPicAutoDetect) c.Fixed("-d ").Value(kPicDeviceNames[index]);
}

}  // namespace

CommandLine PicWriteCommand(std::uint32_t deviceIndex, std::string_view port,
                            std::string_view fileName) {
  CommandLine c;
  c.Fixed("ardpicprog --erase --burn --speed 19200 ");
  AddDeviceOption(c, deviceIndex);
  c.Fixed(" -p ").Value(port).Fixed(" -i ").Value(fileName);
  return c;
}

CommandLine PicReadCommand(std::uint32_t deviceIndex, std::string_view port,
                           std::string_view fileName) {
  CommandLine c;
  c.Fixed("ardpicprog --speed 19200 ");
  AddDeviceOption(c, deviceIndex);
  c.Fixed(" -p ").Value(port).Fixed(" -o ").Value(fileName);
  return c;
}

CommandLine PicVerifyCommand(std::uint32_t deviceIndex, std::string_view port,
                             std::string_view fileName) {
  CommandLine c;
  c.Fixed("ardpicprog --verify --speed 19200 ");
  AddDeviceOption(c, deviceIndex);
  c.Fixed(" -p ").Value(port).Fixed(" -i ").Value(fileName);
  return c;
}

CommandLine McsWriteCommand(std::string_view port, std::string_view fileName) {
  CommandLine c;
  c.Fixed("hexmuleide wr ").Value(port).Fixed(" ").Value(fileName).Fixed(" nowait");
  return c;
}

CommandLine McsIdentifyCommand(std::string_view port) {
  CommandLine c;
  c.Fixed("hexmuleide id ").Value(port).Fixed(" - nowait");
  return c;
}

CommandLine McsVerifyCommand(std::string_view port, std::string_view fileName) {
  CommandLine c;
  c.Fixed("hexmuleide vf ").Value(port).Fixed(" ").Value(fileName).Fixed(" nowait");
  return c;
}

}  // namespace qf
