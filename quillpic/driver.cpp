/*
 * Carries out one run of the PIC tool, from options to exit status. Run::Go loads the input file
 * and checks the output path first, then opens the port, connects and settles on a device, and
 * after that erases, burns, verifies and reads as the options ask. The steps share the image from
 * LoadInput and the device description from FindDevice, so both must be in place before blocks or
 * ranges are planned. A step that does not return kExitOk ends the run.
 */
#include "quillpic/driver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "common/output_file.h"
#include "common/printable_text.h"
#include "common/regular_file.h"
#include "quillpic/burn_plan.h"
#include "quillpic/device_info.h"
#include "quillpic/exit_status.h"
#include "quillpic/pic_hex.h"
#include "quillpic/programmer_client.h"
#include "quillpic/verify_plan.h"

namespace quillpic {
namespace {

// Far above any PIC's image (a full 8 K-word part is about 45 KB of HEX text).
constexpr std::size_t kMaxHexFileBytes = 1 << 20;

using qf::PrintableText;

// Powers the socket off however the run ends.
class PowerOffAtExit {
 public:
  explicit PowerOffAtExit(ProgrammerClient& client) : client_(client) {}
  // Runs on every return from Go once the guard is made, also when Connect failed; connected_
  // tells PowerOff which case it is.
  ~PowerOffAtExit() { client_.PowerOff(connected_); }
  void Connected() { connected_ = true; }

 private:
  ProgrammerClient& client_;
  bool connected_ = false;
};

// A name the programmer can take as one word of a command line.
bool IsPlainName(const std::string& name) {
  // A blank or line break in the name would change the command sent to the programmer, so only
  // letters, digits, '_' and '-' pass, at most 32 of them.
  return !name.empty() && name.size() <= 32 &&
         std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

void PrintDeviceList(std::ostream& out, const std::vector<std::string>& names) {
  std::string line;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string item = PrintableText(names[i]) + (i + 1 < names.size() ? "," : "");
    // The 1 is the blank before the item: after 60 characters an item of 11 still fits in 72
    // columns, one of 12 starts a new line. An item longer than 72 gets a line to itself, since an
    // empty line never wraps.
    if (!line.empty() && line.size() + 1 + item.size() > 72) {
      out << line << '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + item;
  }
  if (!line.empty()) out << line << '\n';
  out << "* = autodetected" << std::endl;
}

// DEVICES and its listing; nothing when the programmer did not give one.
std::optional<std::vector<std::string>> AskDevices(ProgrammerClient& client) {
  // A refused command and a listing that could not be read give the same empty result; the caller
  // takes the reason from client.Problem().
  if (!client.Command("DEVICES")) return std::nullopt;
  const auto body = client.ReadBody();
  if (!body) return std::nullopt;
  return ParseDeviceList(*body);
}

// Two kinds of lines go to the user. Our own reasons start "quillpic: ". The sentences without
// that prefix ("Device X, program memory: ...", "Expecting X but found Y.", "Device X is not
// supported by the programmer.", "Input does not have calibration data. ...", "Erasing
// device." and the like) keep the wording of the other ardpicprog, which the front end may run
// in our place: it reads the device lines from either program (frontend/core/chip_identity.cpp,
// frontend/core/pic_backup.cpp), and scripts written for that program find the same lines. A hint
// that goes on from one of our lines (the firmware's speed) is unprefixed too, as is main's
// "Try 'quillpic --help'".
class Run {
 public:
  Run(const Options& options, std::ostream& out, std::ostream& err)
      : options_(options), out_(out), err_(err) {}

  int Go(const PortOpener& openPort) {
    // The file is read and parsed before the port is opened, so a bad file ends the run with the
    // chip untouched.
    if (!options_.Input.empty()) {
      if (const int status = LoadInput(); status != kExitOk) return status;
    }
    // The path is tested now, so that a bad one shows before the device is touched and not after
    // the read.
    if (!options_.Output.empty()) {
      if (const auto problem = qf::CheckOutputFile(options_.Output)) {
        err_ << "quillpic: cannot write " << PrintableText(options_.Output) << ": " << *problem
             << std::endl;
        return kExitIo;
      }
    }
    std::string problem;
    const auto link = openPort(options_.Port, options_.Speed, problem);
    if (!link) {
      err_ << "quillpic: cannot use serial port " << PrintableText(options_.Port) << ": " << problem
           << std::endl;
      return kExitIo;
    }
    // Keep link, client and powerOff in this order: locals are destroyed in reverse, so the guard
    // sends its power-off while client and link still exist.
    ProgrammerClient client(*link, options_.Speed);
    PowerOffAtExit powerOff(client);
    if (!client.Connect()) {
      err_ << "quillpic: did not find a compatible PIC programmer on "
           << PrintableText(options_.Port) << ": " << client.Problem() << std::endl;
      // A line at another speed than the firmware's carries only garbage either way.
      if (options_.Speed != kFirmwareSpeed) {
        err_ << "The PIC programmer firmware runs at " << kFirmwareSpeed
             << " baud; this run used --speed " << options_.Speed << "." << std::endl;
      }
      return kExitIo;
    }
    powerOff.Connected();
    // Listing needs no chip in the socket, so it returns before FindDevice can refuse an empty
    // one.
    if (options_.ListDevices) return ListDevices(client);
    if (const int status = FindDevice(client); status != kExitOk) return status;
    // This test and the width test below need device_ from FindDevice, and both stand before the
    // erase, so an unsuitable file leaves the chip's contents as they were.
    if (options_.Verify && PlanVerify(image_, device_, options_.ForceCalibration).empty()) {
      err_ << "quillpic: " << PrintableText(options_.Input) << ": no word of it lies in the "
           << PrintableText(device_.Name) << "'s memories, so there is nothing to verify"
           << std::endl;
      return kExitHexSyntax;
    }
    if (options_.Burn || options_.Verify) {
      if (const auto wide = FindWordTooWide(image_, device_)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "word %04X at %04X does not fit the device's %d-bit %s memory",
                      static_cast<unsigned>(wide->Word), static_cast<unsigned>(wide->Address),
                      wide->Bits, wide->Memory);
        err_ << "quillpic: " << PrintableText(options_.Input) << ": " << text << std::endl;
        return kExitHexSyntax;
      }
    }
    // The order matters: the erase must precede the burn, and the verify reads what the burn left.
    // A failed step returns at once, so a verify that finds a difference also skips the read into
    // the output file.
    if (options_.Erase) {
      if (const int status = Erase(client); status != kExitOk) return status;
    }
    if (options_.Burn) {
      if (const int status = Burn(client); status != kExitOk) return status;
    }
    if (options_.Verify) {
      if (const int status = Verify(client); status != kExitOk) return status;
    }
    if (!options_.Output.empty()) return Read(client);
    return kExitOk;
  }

 private:
  int LoadInput() {
    const std::string shownName = PrintableText(options_.Input);
    std::string text;
    if (const auto problem = qf::ReadRegularFile(options_.Input, kMaxHexFileBytes, text)) {
      err_ << "quillpic: cannot read " << shownName << ": " << *problem << std::endl;
      return kExitNoInput;
    }
    auto parsed = ParsePicHex(text);
    if (const auto* error = std::get_if<HexError>(&parsed)) {
      err_ << "quillpic: " << shownName;
      if (error->Line > 0) err_ << " line " << error->Line;
      err_ << ": " << error->Reason << std::endl;
      return kExitHexSyntax;
    }
    image_ = std::move(std::get<WordImage>(parsed));
    return kExitOk;
  }

  int IoFailure(const std::string& what, const ProgrammerClient& client) {
    // The reason is taken from the client at this moment, so callers return this right after the
    // call that failed, with no command in between.
    err_ << "quillpic: " << what << ": " << client.Problem() << std::endl;
    return kExitIo;
  }

  int ListDevices(ProgrammerClient& client) {
    const auto names = AskDevices(client);
    if (!names) return IoFailure("cannot list the devices", client);
    out_ << "Devices the programmer supports:\n";
    PrintDeviceList(out_, *names);
    return kExitOk;
  }

  // DEVICE, and SETDEVICE where -d has to name a chip that cannot tell its own name.
  int FindDevice(ProgrammerClient& client) {
    const bool deviceOk = client.Command("DEVICE");
    // Refusal and silence differ here: an answered refusal goes on with no fields, and
    // ChooseDevice turns it into the message about a missing device, while silence is reported as
    // an I/O failure.
    if (!deviceOk && !client.Answered()) return IoFailure("no answer to DEVICE", client);
    std::vector<std::string> lines;
    if (deviceOk) {
      const auto body = client.ReadBody();
      if (!body) return IoFailure("DEVICE", client);
      lines = *body;
    }
    DeviceFields fields = ParseDeviceFields(lines);
    const DeviceChoice choice = ChooseDevice(deviceOk, fields, options_.Device);
    if (choice.Action == DeviceAction::kRefuse) {
      err_ << choice.Message << std::endl;
      return kExitDevice;
    }
    if (choice.Action == DeviceAction::kRefuseMismatch) {
      err_ << choice.Message << std::endl;
      // A name the programmer does not know at all (a typing error) is worth saying too.
      const auto names = AskDevices(client);
      // The listing is only an extra here: if it cannot be had, the mismatch message and status
      // stand alone.
      if (names && !Lists(*names, options_.Device)) NotSupported(*names);
      return kExitDevice;
    }
    if (choice.Action == DeviceAction::kAskSetDevice) {
      // The chip has no device ID: a part that has one would have answered with it.
      const auto names = AskDevices(client);
      if (!names) return IoFailure("cannot list the devices", client);
      // This test must come before Lists, which ignores the '*' and would let an identified part
      // through to SETDEVICE.
      if (ListsIdentified(*names, options_.Device)) {
        // A device sentence, unprefixed (see Run).
        err_ << "Expecting " << PrintableText(options_.Device)
             << " but found a chip without a device ID" << WithoutId(*names) << "." << std::endl;
        return kExitDevice;
      }
      if (!Lists(*names, options_.Device)) {
        NotSupported(names);
        return kExitDevice;
      }
      const bool known =
          IsPlainName(options_.Device) && client.Command("SETDEVICE " + options_.Device);
      if (!known) {
        // No answer at all is an I/O failure; an answered refusal, or a name that was not plain
        // and so never sent, is reported as unsupported.
        if (IsPlainName(options_.Device) && !client.Answered())
          return IoFailure("no answer to SETDEVICE", client);
        NotSupported(AskDevices(client));
        return kExitDevice;
      }
      const auto body = client.ReadBody();
      if (!body) return IoFailure("SETDEVICE", client);
      // From here the SETDEVICE reply replaces the fields from DEVICE, so ranges and widths are
      // those given for the named part.
      fields = ParseDeviceFields(*body);
    }
    // The fallback matters only after SETDEVICE, since ChooseDevice accepts the reply to DEVICE
    // only when it carries a name; "auto" therefore never becomes a device name.
    const auto device = DeviceFromFields(fields, Lower(options_.Device));
    if (!device) {
      // A device sentence, unprefixed (see Run).
      err_ << "Device details from programmer are malformed." << std::endl;
      return kExitDevice;
    }
    device_ = *device;
    out_ << "Device " << PrintableText(device_.Name)
         << ", program memory: " << device_.ProgramWords()
         << " words, data memory: " << device_.DataBytes() << " bytes." << std::endl;
    return kExitOk;
  }

  void NotSupported(const std::optional<std::vector<std::string>>& names) {
    err_ << "Device " << PrintableText(options_.Device) << " is not supported by the programmer."
         << std::endl;
    if (!names) return;
    err_ << "Supported devices:\n";
    PrintDeviceList(err_, *names);
  }

  // Whether the listing marks `wanted` as a part DEVICE identifies (a trailing '*').
  static bool ListsIdentified(const std::vector<std::string>& names, const std::string& wanted) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      return name.ends_with('*') && Lower(name) == Lower(wanted) + "*";
    });
  }

  // " (a pic16f84?)": the parts of the listing without a device ID.
  static std::string WithoutId(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
      if (!name.ends_with('*')) text += (text.empty() ? "" : " or ") + PrintableText(name);
    }
    return text.empty() ? "" : " (a " + text + "?)";
  }

  static bool Lists(const std::vector<std::string>& names, const std::string& wanted) {
    // The name is taken by value, so cutting the star leaves the caller's list as it was.
    return std::any_of(names.begin(), names.end(), [&](std::string name) {
      if (name.ends_with('*')) name.pop_back();
      return Lower(name) == Lower(wanted);
    });
  }

  int Erase(ProgrammerClient& client) {
    const bool noPreserve = options_.ForceCalibration;
    // Erasing the calibration words is allowed only if the file brings some of its own or the
    // device reserves none. Without an input file image_ is empty, so a device with reserved words
    // is refused too.
    if (noPreserve && !HasCalibrationData(image_, device_)) {
      err_ << "Input does not have calibration data. Will not erase device." << std::endl;
      return kExitIo;
    }
    out_ << (noPreserve ? "Erasing device, calibration words included." : "Erasing device.")
         << std::endl;
    if (!client.Command(noPreserve ? "ERASE NOPRESERVE" : "ERASE"))
      return IoFailure("erase failed", client);
    return kExitOk;
  }

  int BurnArea(ProgrammerClient& client, const char* what, const char* unit,
               const std::vector<WriteBlock>& blocks) {
    std::size_t words = 0;
    for (const WriteBlock& block : blocks) words += block.Words.size();
    // An area without words prints nothing and counts as success, so a file with no data words
    // burns without mention of data memory.
    if (words == 0) return kExitOk;
    out_ << "Burning " << what << ": " << words << " " << unit << "." << std::endl;
    for (const WriteBlock& block : blocks) {
      if (!client.WriteWords(block.Address, block.Words, options_.ForceCalibration)) {
        return IoFailure(std::string("burning ") + what + " failed", client);
      }
    }
    return kExitOk;
  }

  int Burn(ProgrammerClient& client) {
    // The same flag goes to WriteWords in BurnArea, so the plan and the write commands agree on
    // whether calibration words are forced.
    const BurnPlan plan = PlanBurn(image_, device_, options_.ForceCalibration);
    if (plan.WordsOutside > 0) {
      out_ << "Note: " << plan.WordsOutside
           << " words of the input lie outside the device's memory and are not written."
           << std::endl;
    }
    // A failure in one area keeps the later ones from being sent, so configuration is reached only
    // after program and data memory went through.
    if (const int status = BurnArea(client, "program memory", "words", plan.Program);
        status != kExitOk)
      return status;
    if (const int status = BurnArea(client, "data memory", "bytes", plan.Data); status != kExitOk)
      return status;
    return BurnArea(client, "configuration memory", "words", plan.Config);
  }

  int Verify(ProgrammerClient& client) {
    const VerifyPlan plan = PlanVerify(image_, device_, options_.ForceCalibration);
    out_ << "Verifying device." << std::endl;
    WordImage chip;
    // The words go into an image keyed by address, so the ranges may come in any order: index 5 of
    // a range from 2100 lands at 2105.
    for (const AddressRange& range : VerifyReads(plan, device_)) {
      const auto words = client.ReadWords(range.First, range.Last);
      if (!words) return IoFailure("reading failed", client);
      for (std::size_t i = 0; i < words->size(); ++i)
        chip[range.First + static_cast<std::uint32_t>(i)] = (*words)[i];
    }
    const std::string file = PrintableText(options_.Input);
    if (const auto difference = FirstDifference(plan, chip)) {
      char text[96];
      std::snprintf(text, sizeof text, " differs at 0x%04X (%s: chip %04X, file %04X), ",
                    static_cast<unsigned>(difference->Address), difference->Memory,
                    difference->Chip, difference->File);
      out_ << "Verify: " << file << text << difference->Count << " of " << plan.size() << " words"
           << std::endl;
      return kExitDiffers;
    }
    out_ << "Verify: equal, " << plan.size() << " words of " << file << std::endl;
    return kExitOk;
  }

  int Read(ProgrammerClient& client) {
    out_ << "Reading device." << std::endl;
    WordImage read;
    // A memory the device lacks is skipped. The text is saved only after all ranges are in, so a
    // failed read returns without saving a partial image.
    for (const auto& range : {device_.Program, device_.Data, device_.Config}) {
      if (!range) continue;
      const auto words = client.ReadWords(range->First, range->Last);
      if (!words) return IoFailure("reading failed", client);
      for (std::size_t i = 0; i < words->size(); ++i)
        read[range->First + static_cast<std::uint32_t>(i)] = (*words)[i];
    }
    const std::string text = FormatPicHex(LayoutForSaving(device_, read, options_.SkipOnes));
    if (const auto problem = qf::WriteOutputFile(options_.Output, text)) {
      err_ << "quillpic: cannot write " << PrintableText(options_.Output) << ": " << *problem
           << std::endl;
      return kExitIo;
    }
    out_ << "Saved to " << PrintableText(options_.Output) << "." << std::endl;
    return kExitOk;
  }

  // Only references are kept, so the options and both streams must outlive the Run; RunQuillpic
  // uses it within one expression.
  const Options& options_;
  std::ostream& out_;
  std::ostream& err_;
  WordImage image_;
  DeviceInfo device_;
};

}  // namespace

int RunQuillpic(const Options& options, std::ostream& out, std::ostream& err,
                const PortOpener& openPort) {
  return Run(options, out, err).Go(openPort);
}

}  // namespace quillpic
