/*
 * Builds the command lines for ardpicprog and hexmuleide and runs them as jobs. The builders
 * depend only on their arguments; the job functions take device, port and file name from the
 * current settings, after ApplyPortAndClock, and pass the result to RunToolJob.
 */
#include "pic_mcs_jobs.h"

#include "device_tables.h"
#include "hex_file_selection.h"
#include "shell/tool_job.h"

namespace qf {

namespace {

// "-d <device>" for a chosen device; nothing for auto-detect.
void AddDeviceOption(CommandLine& c, std::uint32_t deviceIndex) {
  // The index is checked first, because it then selects an entry of kPicDeviceNames; auto-detect
  // has to be ruled out before that lookup.
  const std::uint32_t index = ValidPicIndex(deviceIndex);
  if (index != kPicAutoDetect) c.Fixed("-d ").Value(kPicDeviceNames[index]);
}

}  // namespace

CommandLine PicWriteCommand(std::uint32_t deviceIndex, std::string_view port,
                            std::string_view fileName) {
  CommandLine c;
  c.Fixed("ardpicprog --erase --burn --speed 19200 ");
  AddDeviceOption(c, deviceIndex);
  // Port and file name go in through Value, apart from the fixed option text. Here -i names the
  // file to burn; the read command uses -o for the file to create.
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

CommandLine McsWriteCommand(std::string_view port, std::string_view fileName) {
  CommandLine c;
  c.Fixed("hexmuleide wr ").Value(port).Fixed(" ").Value(fileName).Fixed(" nowait");
  return c;
}

void WritePic(JobHost& host) {
  Settings& s = host.State().Current;
  ApplyPortAndClock(s);
  RunToolJob(host, {"Flashing MCU", Separator(53)},
             PicWriteCommand(s.Record.Pic.DeviceIndex, s.PortPath, s.Record.Pic.FileName));
}

void ReadPic(JobHost& host) {
  Settings& s = host.State().Current;
  // The overwrite question comes before the port is applied and the log is cleared, so a refusal
  // changes nothing.
  if (!MayReadInto(host, s.Record.Pic.FileName)) return;
  ApplyPortAndClock(s);
  RunToolJob(host, {"Reading MCU", Separator(53)},
             PicReadCommand(s.Record.Pic.DeviceIndex, s.PortPath, s.Record.Pic.FileName));
}

void WriteMcs(JobHost& host) {
  Settings& s = host.State().Current;
  ApplyPortAndClock(s);
  RunToolJob(host, {"Flashing MCU", Separator(53)}, McsWriteCommand(s.PortPath, s.Record.McsFileName));
}

}  // namespace qf
