#include "hexmulen/driver.h"

#include <optional>
#include <ostream>
#include <string_view>

#include "common/output_file.h"
#include "common/printable_text.h"
#include "common/regular_file.h"
#include "hexmulen/adapter_link.h"
#include "hexmulen/device_table.h"
#include "hexmulen/flash_image.h"
#include "hexmulen/hex_text.h"
#include "hexmulen/port_link.h"
#include "hexmulen/read_progress.h"
#include "hexmulen/verify_image.h"

namespace hexmulen {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kBootLoaderWait{1800};
constexpr milliseconds kSettlePause{200};
// An adapter left by a run killed in the middle of the end address takes the next digit for
// 400 ms after the last one; the identification comes later than that.
constexpr milliseconds kKilledRunPause{600};

struct RunSettings {
  std::string Action;
  std::string Port;
  std::string FileName;
  bool NoWait = false;
  // As messages show them.
  std::string ShownPort;
  std::string ShownFile;
};

// The densest layout of a full 64 KiB image, one byte a record with CR LF, takes 15 characters a
// byte, under 1 MiB; four times that leaves room for comments and records written twice.
constexpr std::size_t kMaxHexFileBytes = 4u << 20;

int LoadImage(const RunSettings& settings, FlashImage& image, std::ostream& out,
              std::ostream& err) {
  using Kind = qf::FileProblemKind;
  const std::string& shown = settings.ShownFile;
  std::string text;
  if (const auto problem = qf::ReadRegularFile(settings.FileName, kMaxHexFileBytes, text)) {
    switch (problem->Kind) {
      case Kind::kCannotOpen:
      case Kind::kCannotRead:
        out << "Error: file " << shown << " not found" << std::endl;
        err << "hexmulen: cannot read " << shown << ": " << problem->Reason << std::endl;
        return kExitNoInput;
      case Kind::kNotRegular:
        out << "Error: file " << shown << " is not a regular file" << std::endl;
        return kExitNoInput;
      case Kind::kTooLarge:
        out << "Error: file " << shown << " is larger than " << (kMaxHexFileBytes >> 20)
            << " MiB, more than any 64 KiB image needs" << std::endl;
        return kExitBadHex;
    }
  }
  if (const auto problem = LoadHexText(text, image)) {
    out << "Error: file " << shown << " line " << problem->Line << ": " << problem->Message
        << std::endl;
    return kExitBadHex;
  }
  if (!image.LastAddress) {
    out << "Error: file " << shown << " holds no data record" << std::endl;
    return kExitBadHex;
  }
  return kExitOk;
}

// The adapter stopped answering or the line went away: the run ends here.
int AdapterFailed(const AdapterLink& adapter, std::ostream& out) {
  out << "Error: " << adapter.Problem() << std::endl;
  return kExitAdapter;
}

// A reset with the settling pause and drain that follow it before a transfer.
bool ResetAndSettle(AdapterLink& adapter) {
  if (!adapter.ResetTarget()) return false;
  adapter.Pause(kSettlePause);
  return adapter.DrainInput();
}

int ImageTooLarge(std::uint16_t last, std::size_t flashSize, std::string_view chipName,
                  std::ostream& out) {
  out << "Error: the image ends at 0x" << HexWord(last) << " (" << last + 1u
      << " bytes), more than the " << flashSize << " bytes of flash of the " << chipName
      << std::endl;
  return kExitBadHex;
}

// The image is loaded before the adapter is touched, so a file that cannot be used costs
// neither a reset of the target nor a wait.
int WriteAction(AdapterLink& adapter, const FlashImage& image, std::uint8_t deviceCode,
                std::ostream& out) {
  if (!ResetAndSettle(adapter)) return AdapterFailed(adapter, out);
  const std::uint16_t last = *image.LastAddress;
  if (const auto device = FindDevice(deviceCode); device && last + 1u > device->FlashSize) {
    return ImageTooLarge(last, device->FlashSize, device->Name, out);
  }
  const bool written =
      adapter.WriteFlash(image, last, deviceCode, [&](const TransferProgress& progress) {
        if (progress.At == TransferProgress::Stage::kStarted) {
          out << "writing flash (" << progress.Total << " bytes)" << std::endl;
        } else if (progress.At == TransferProgress::Stage::kFinished) {
          out << "Flashing time: " << SecondsText(progress.Elapsed) << "s  " << std::endl;
        }
      });
  if (!written) return AdapterFailed(adapter, out);
  out << "hexmule done, thank you" << std::endl;
  if (!adapter.ResetTarget()) return AdapterFailed(adapter, out);
  adapter.AwaitRestart();
  return kExitOk;
}

// The whole chip, with the progress shown; the chip runs again afterwards. Nothing when the
// adapter failed.
std::optional<std::vector<std::uint8_t>> ReadChip(AdapterLink& adapter, bool outIsTerminal,
                                                  std::ostream& out) {
  if (!ResetAndSettle(adapter)) return std::nullopt;

  ReadProgressPrinter printer(out, outIsTerminal);
  auto bytes = adapter.ReadFlash([&](const TransferProgress& progress) {
    if (progress.At == TransferProgress::Stage::kUnits) {
      printer.Update(progress.Done, progress.Total, progress.Elapsed);
    } else if (progress.At == TransferProgress::Stage::kFinished) {
      printer.Finish(progress.Elapsed);
      out << "Reading time: " << SecondsText(progress.Elapsed) << "s  " << std::endl;
    }
  });
  if (!bytes || !adapter.ResetTarget()) return std::nullopt;
  adapter.AwaitRestart();
  return bytes;
}

int ReadAction(AdapterLink& adapter, const RunSettings& settings, bool outIsTerminal,
               std::ostream& out, std::ostream& err) {
  // Found out before the read rather than after it.
  if (const auto problem = qf::CheckOutputFile(settings.FileName)) {
    out << "Error: cannot write file " << settings.ShownFile << std::endl;
    err << "hexmulen: " << settings.ShownFile << ": " << *problem << std::endl;
    return kExitCantCreate;
  }
  const auto bytes = ReadChip(adapter, outIsTerminal, out);
  if (!bytes) return AdapterFailed(adapter, out);

  if (const auto problem = qf::WriteOutputFile(settings.FileName, SaveHexText(*bytes))) {
    out << "Error: cannot write file " << settings.ShownFile << std::endl;
    err << "hexmulen: " << settings.ShownFile << ": " << *problem << std::endl;
    return kExitCantCreate;
  }
  out << "hexmule done, thank you" << std::endl;
  return kExitOk;
}

// Reads the whole chip and compares it with the cells the file sets.
int VerifyAction(AdapterLink& adapter, const RunSettings& settings, const FlashImage& image,
                 std::uint8_t deviceCode, bool outIsTerminal, std::ostream& out) {
  const std::uint16_t last = *image.LastAddress;
  if (const auto device = FindDevice(deviceCode); device && last + 1u > device->FlashSize) {
    return ImageTooLarge(last, device->FlashSize, device->Name, out);
  }
  const auto bytes = ReadChip(adapter, outIsTerminal, out);
  if (!bytes) return AdapterFailed(adapter, out);
  if (last + 1u > bytes->size()) return ImageTooLarge(last, bytes->size(), "chip", out);

  const std::size_t fileBytes = image.Set.count();
  if (const auto difference = FirstDifference(image, *bytes)) {
    out << "Verify: " << settings.ShownFile << " differs at 0x" << HexWord(difference->Address)
        << " (chip " << HexByte(difference->Chip) << ", file " << HexByte(difference->File) << "), "
        << difference->Count << " of " << fileBytes << " bytes" << std::endl;
    return kExitDiffers;
  }
  out << "Verify: equal, " << fileBytes << " bytes of " << settings.ShownFile << std::endl;
  out << "hexmule done, thank you" << std::endl;
  return kExitOk;
}

int ResetAction(AdapterLink& adapter, std::ostream& out) {
  out << "Reset the mcu ... " << std::endl;
  if (!adapter.ResetTarget()) return AdapterFailed(adapter, out);
  out << "done, thank you" << std::endl;
  adapter.Pause(kSettlePause);
  if (!adapter.DrainInput()) return AdapterFailed(adapter, out);
  return kExitOk;
}

}  // namespace

const std::string& UsageText() {
  static const std::string text =
      "Syntax:\n"
      "hexmulen action port filename [nowait]\n"
      "\n"
      "  action    : wr  = upload (write) file to mcu\n"
      "              rd  = read (download) MCU to file\n"
      "              vf  = verify: compare MCU with file\n"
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
  const bool resetOnly = args.size() == 2 && args[0] == "res";
  if (!resetOnly && args.size() < 3) {
    out << UsageText() << std::flush;
    return kExitOk;
  }
  RunSettings settings;
  settings.Action = args[0];
  settings.Port = args[1];
  if (args.size() >= 3) settings.FileName = args[2];
  settings.NoWait = args.size() == 4 && args[3] == "nowait";
  settings.ShownPort = qf::PrintableText(settings.Port);
  settings.ShownFile = qf::PrintableText(settings.FileName);

  FlashImage image;  // only "wr" and "vf" fill it
  if (settings.Action == "wr" || settings.Action == "vf") {
    if (const int status = LoadImage(settings, image, out, err); status != kExitOk) {
      return status;
    }
  }

  qf::SerialLink port(AdapterPortText);
  // A port that cannot be used stays closed; the identification then finds
  // no answer and the run ends the usual way for that, with the reason told.
  if (const auto problem = OpenAdapterPort(port, settings.Port)) {
    err << "hexmulen: cannot use serial port " << settings.ShownPort << ": " << *problem
        << std::endl;
  }
  AdapterLink adapter(port);

  out << "waiting for sync. adapter..." << std::endl << std::endl;
  // Time for an adapter that starts through its boot loader when the port opens.
  adapter.Pause(settings.NoWait ? kKilledRunPause : kBootLoaderWait);
  if (!adapter.DrainInput()) return AdapterFailed(adapter, out);
  const auto identified = adapter.IdentifyTarget();
  if (!identified) return AdapterFailed(adapter, out);
  const std::uint8_t deviceCode = *identified;
  adapter.Pause(kSettlePause);
  if (!adapter.DrainInput()) return AdapterFailed(adapter, out);
  if (deviceCode == kNoAnswer) {
    if (const auto failure = port.Failure()) {
      err << "hexmulen: serial port " << settings.ShownPort << ": " << *failure << std::endl;
    }
    out << "Target device did not answer..." << std::endl;
    return kExitAdapter;
  }
  if (const auto device = FindDevice(deviceCode)) {
    out << device->DeviceLine << std::endl << device->PagemodeLine << std::endl;
  }

  if (settings.Action == "wr") return WriteAction(adapter, image, deviceCode, out);
  if (settings.Action == "rd") return ReadAction(adapter, settings, outIsTerminal, out, err);
  if (settings.Action == "vf")
    return VerifyAction(adapter, settings, image, deviceCode, outIsTerminal, out);
  if (settings.Action == "res") return ResetAction(adapter, out);
  return kExitOk;
}

}  // namespace hexmulen
