/*
 * Carries out one command line: RunFlasher checks the arguments, loads the image for a write,
 * opens the port, identifies the target and then hands over to the write, read or reset action.
 * The order matters, since a bad file ends the run before the port is opened, and a target that
 * does not answer ends it before an action starts. The outcome travels back as an exit status, and
 * an AdapterError thrown on the way is turned into one at the end of RunFlasher. Progress and
 * results go to out, the system's reasons to err.
 */
#include "run_sequence.hpp"

#include <cstring>
#include <ostream>

#include "adapter_link.hpp"
#include "device_table.hpp"
#include "flash_image.hpp"
#include "hex_text.hpp"
#include "read_progress.hpp"
#include "serial_port.hpp"
#include "text_file.hpp"
#include "visible_text.hpp"

namespace hexmulen {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kBootLoaderWait{1800};
constexpr milliseconds kSettlePause{200};

struct RunSettings {
  std::string action;
  std::string port;
  std::string fileName;
  bool noWait = false;
  // As messages show them.
  std::string shownPort;
  std::string shownFile;
};

// The densest layout of a full 64 KiB image, one byte a record with CR LF, takes 15 characters a
// byte, under 1 MiB; four times that leaves room for comments and records written twice.
constexpr std::size_t kMaxHexFileBytes = 4u << 20;

// Fills image from the file and returns kExitOk, or prints the reason and returns the status the
// run ends with. On kExitOk image.LastAddress is set, which WriteAction relies on when it
// dereferences it.
int LoadImage(const RunSettings& settings, FlashImage& image, std::ostream& out, std::ostream& err) {
  using Kind = ReadProblem::Kind;
  const std::string& fileName = settings.shownFile;
  std::string text;
  if (const auto problem = ReadRegularFile(settings.fileName, kMaxHexFileBytes, text)) {
    // Every kind returns, so the parser below sees only text that was read whole.
    switch (problem->kind) {
      case Kind::kCannotOpen:
      case Kind::kCannotRead:
        out << "Error: file " << fileName << " not found" << std::endl;
        err << "hexmulen: cannot read " << fileName << ": " << std::strerror(problem->error)
            << std::endl;
        return kExitNoInput;
      case Kind::kNotRegular:
        out << "Error: file " << fileName << " is not a regular file" << std::endl;
        return kExitNoInput;
      case Kind::kTooLarge:
        out << "Error: file " << fileName << " is larger than " << (kMaxHexFileBytes >> 20)
            << " MiB, more than any 64 KiB image needs" << std::endl;
        return kExitBadHex;
    }
  }
  if (const auto problem = LoadHexText(text, image)) {
    out << "Error: file " << fileName << " line " << problem->line << ": " << problem->message
        << std::endl;
    return kExitBadHex;
  }
  if (!image.LastAddress) {
    out << "Error: file " << fileName << " holds no data record" << std::endl;
    return kExitBadHex;
  }
  return kExitOk;
}

// The image is loaded before the adapter is touched, so a file that cannot be used costs
// neither a reset of the target nor a wait.
int WriteAction(AdapterLink& adapter, const FlashImage& image, std::uint8_t deviceCode,
                std::ostream& out) {
  // Whatever arrives during the reset and the pause is thrown away, so that it is not taken for an
  // answer to the commands that follow.
  adapter.ResetTarget();
  adapter.Pause(kSettlePause);
  adapter.DrainInput();
  const std::uint16_t last = *image.LastAddress;
  // last + 1u is computed as unsigned int, so 0xFFFF gives 65536 and does not wrap to 0. With 8192
  // bytes of flash, a last address of 0x1FFF passes, while 0x2000, which makes 8193 bytes, is
  // refused before anything is written. A code that FindDevice does not know skips the check.
  if (const auto device = FindDevice(deviceCode); device && last + 1u > device->flashSize) {
    out << "Error: the image ends at 0x" << HexWord(last) << " (" << last + 1u
        << " bytes), more than the " << device->flashSize << " bytes of flash of the "
        << device->name << std::endl;
    return kExitBadHex;
  }
  adapter.WriteFlash(image, last, deviceCode, out);
  adapter.ResetTarget();
  return kExitOk;
}

int ReadAction(AdapterLink& adapter, const RunSettings& settings, bool outIsTerminal,
               std::ostream& out, std::ostream& err) {
  // Found out before the read rather than after it.
  if (const int error = CheckWritable(settings.fileName); error != 0) {
    out << "Error: cannot write file " << settings.shownFile << std::endl;
    err << "hexmulen: " << settings.shownFile << ": " << std::strerror(error) << std::endl;
    return kExitCantCreate;
  }
  adapter.ResetTarget();
  adapter.Pause(kSettlePause);
  adapter.DrainInput();

  // Taken after the reset and the pause, so the reading time covers ReadFlash alone.
  const auto start = adapter.Now();
  ReadProgressPrinter progress(out, outIsTerminal, start);
  const auto bytes = adapter.ReadFlash(
      [&](std::size_t done, std::size_t total) { progress.Update(done, total, adapter.Now()); });
  const auto end = adapter.Now();
  progress.Finish(end);
  out << "Reading time: " << SecondsText(end - start) << "s  " << std::endl;
  // The target is reset before the file is written, so an error in writing the file cannot leave
  // this step out.
  adapter.ResetTarget();

  if (const int error = WriteTextFile(settings.fileName, SaveHexText(bytes)); error != 0) {
    out << "Error: cannot write file " << settings.shownFile << std::endl;
    err << "hexmulen: " << settings.shownFile << ": " << std::strerror(error) << std::endl;
    return kExitCantCreate;
  }
  out << "hexmule done, thank you" << std::endl;
  return kExitOk;
}

// RunFlasher has identified the target by now, so a chip that does not answer never gets this far.
int ResetAction(AdapterLink& adapter, std::ostream& out) {
  out << "Reset the mcu ... " << std::endl;
  adapter.ResetTarget();
  out << "done, thank you" << std::endl;
  adapter.Pause(kSettlePause);
  adapter.DrainInput();
  return kExitOk;
}

}  // namespace

// The text is built once, on the first call, and the reference stays valid until the program's
// statics are destroyed.
const std::string& UsageText() {
  static const std::string text =
      "Syntax:\n"
      "hexmulen action port filename [nowait]\n"
      "\n"
      "  action    : wr  = upload (write) file to mcu\n"
      "              rd  = read (download) MCU to file\n"
      "              res = reset microccontroller\n"
      "  port      : port were the adapter is connected\n"
      "  filename  : file to be uploaded\n"
      "  nowait    : optional parameter: don'delay programstart\n"
      "              You can use this option if you have\n"
      "              a programmer WITHOUT a bootloader\n"
      "\n"
      "  Example   : hexmulen wr /dev/ttyUSB0 helloworld.ihx nowait\n"
      "\n"
      "\n";
  return text;
}

int RunFlasher(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               bool outIsTerminal) {
  // "res" needs no file name, so two arguments are enough for it; any other call with fewer than
  // three gets the usage text and kExitOk.
  const bool resetOnly = args.size() == 2 && args[0] == "res";
  if (!resetOnly && args.size() < 3) {
    out << UsageText() << std::flush;
    return kExitOk;
  }
  RunSettings settings;
  settings.action = args[0];
  settings.port = args[1];
  if (args.size() >= 3) settings.fileName = args[2];
  // "nowait" counts only as the last of exactly four arguments.
  settings.noWait = args.size() == 4 && args[3] == "nowait";
  // The messages print these copies; the port and the file are opened by the raw strings.
  settings.shownPort = Visible(settings.port);
  settings.shownFile = Visible(settings.fileName);

  FlashImage image;  // only "wr" fills it
  if (settings.action == "wr") {
    if (const int status = LoadImage(settings, image, out, err); status != kExitOk) {
      return status;
    }
  }

  SerialPort serial;
  // A port that cannot be used stays closed; the identification then finds
  // no answer and the run ends the usual way for that, with the reason told.
  if (const auto problem = serial.Open(settings.port)) {
    err << "hexmulen: cannot use serial port " << settings.shownPort << ": " << *problem << std::endl;
  }
  AdapterLink adapter(serial);

  out << "waiting for sync. adapter..." << std::endl << std::endl;
  try {
    // Time for an adapter that starts through its boot loader when the port opens.
    if (!settings.noWait) adapter.Pause(kBootLoaderWait);
    // Boot loader output still waiting here could otherwise be read as the answer to the
    // identification.
    adapter.DrainInput();
    const std::uint8_t deviceCode = adapter.IdentifyTarget();
    adapter.Pause(kSettlePause);
    adapter.DrainInput();
    if (deviceCode == kNoAnswer) {
      if (const auto failure = serial.Failure()) {
        err << "hexmulen: serial port " << settings.shownPort << ": " << *failure << std::endl;
      }
      out << "Target device did not answer..." << std::endl;
      return kExitAdapter;
    }
    // An unknown code prints no device lines, and the run goes on.
    if (const auto device = FindDevice(deviceCode)) {
      out << device->deviceLine << std::endl << device->pagemodeLine << std::endl;
    }

    if (settings.action == "wr") return WriteAction(adapter, image, deviceCode, out);
    if (settings.action == "rd") return ReadAction(adapter, settings, outIsTerminal, out, err);
    if (settings.action == "res") return ResetAction(adapter, out);
    return kExitOk;
  } catch (const AdapterError& error) {
    out << "Error: " << error.what() << std::endl;
    return kExitAdapter;
  }
}

}  // namespace hexmulen
