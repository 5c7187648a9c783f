#include "quillpic/options.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "common/printable_text.h"

namespace quillpic {
namespace {

// The speeds --speed takes, each one the serial port can set; the texts below are made from
// this list.
constexpr std::array kSpeeds = {9600, 19200, 38400, 57600, 115200, 230400};

// The speeds as "9600, 19200, ..." with `last` before the last one; the default marked when
// `markDefault`.
std::string SpeedList(const char* last, bool markDefault) {
  std::string text;
  for (std::size_t i = 0; i < kSpeeds.size(); ++i) {
    if (i > 0) text += i + 1 == kSpeeds.size() ? last : ", ";
    text += std::to_string(kSpeeds[i]);
    if (markDefault && kSpeeds[i] == Options{}.Speed) text += " (default)";
  }
  return text;
}

struct Flag {
  const char* Name;
  bool Options::*Member;
};

constexpr std::array kFlags = {
    Flag{"--erase", &Options::Erase},
    Flag{"--burn", &Options::Burn},
    Flag{"--verify", &Options::Verify},
    Flag{"--force-calibration", &Options::ForceCalibration},
    Flag{"--skip-ones", &Options::SkipOnes},
    Flag{"--list-devices", &Options::ListDevices},
    Flag{"--help", &Options::Help},
    Flag{"-h", &Options::Help},
    Flag{"--version", &Options::Version},
};

struct Valued {
  const char* ShortName;
  const char* LongName;
  std::string Options::*Member;
};

constexpr std::array kValued = {
    Valued{"-d", "--device", &Options::Device},
    Valued{"-p", "--port", &Options::Port},
    Valued{"-i", "--input", &Options::Input},
    Valued{"-o", "--output", &Options::Output},
};

}  // namespace

std::variant<Options, UsageError> ParseArguments(const std::vector<std::string>& args,
                                                 const Environment& environment) {
  Options options;
  bool deviceGiven = false;
  bool portGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto flag =
        std::find_if(kFlags.begin(), kFlags.end(), [&](const Flag& f) { return arg == f.Name; });
    if (flag != kFlags.end()) {
      options.*(flag->Member) = true;
      continue;
    }
    // Split --name=value; short options take no glued value.
    std::string name = arg;
    std::optional<std::string> value;
    if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
      name = arg.substr(0, arg.find('='));
      value = arg.substr(arg.find('=') + 1);
    }
    const auto valued = std::find_if(kValued.begin(), kValued.end(), [&](const Valued& v) {
      return name == v.ShortName || name == v.LongName;
    });
    const bool isSpeed = name == "--speed";
    if (valued == kValued.end() && !isSpeed) {
      if (arg.starts_with("-") && arg != "-")
        return UsageError{"unknown option " + qf::PrintableText(arg)};
      return UsageError{"unexpected argument " + qf::PrintableText(arg)};
    }
    if (!value) {
      if (i + 1 >= args.size())
        return UsageError{"option " + qf::PrintableText(name) + " needs a value"};
      value = args[++i];
    }
    if (isSpeed) {
      int speed = 0;
      const auto [end, error] =
          std::from_chars(value->data(), value->data() + value->size(), speed);
      if (error != std::errc() || end != value->data() + value->size() ||
          std::find(kSpeeds.begin(), kSpeeds.end(), speed) == kSpeeds.end()) {
        return UsageError{"--speed " + qf::PrintableText(*value) + " is not one of " +
                          SpeedList(", ", false)};
      }
      options.Speed = speed;
      continue;
    }
    if (valued->Member == &Options::Device) deviceGiven = true;
    if (valued->Member == &Options::Port) portGiven = true;
    options.*(valued->Member) = *value;
  }
  if (!deviceGiven && environment.PicDevice) options.Device = *environment.PicDevice;
  if (!portGiven && environment.PicPort) options.Port = *environment.PicPort;
  if (options.Help || options.Version) return options;
  if (portGiven && options.Port.empty()) return UsageError{"-p needs a port"};
  if (options.Port.empty()) options.Port = kDefaultPort;
  if (options.Burn && options.Input.empty())
    return UsageError{"--burn needs an input file (-i FILE)"};
  if (options.Verify && options.Input.empty())
    return UsageError{"--verify needs an input file (-i FILE)"};
  // Such an erase takes the calibration words, and only a burn puts them back.
  if (options.Erase && options.ForceCalibration && !options.Burn) {
    return UsageError{
        "--erase --force-calibration needs --burn, which writes the calibration words back from "
        "the input file"};
  }
  return options;
}

std::span<const int> Speeds() { return kSpeeds; }

std::string UsageText() {
  return "Usage: quillpic [options]\n"
         "Writes and reads PIC12F/PIC16F microcontrollers through the PIC programmer firmware\n"
         "on an Arduino.\n"
         "\n"
         "  -p, --port PORT          serial port of the Arduino (default $PIC_PORT, else\n"
         "                           " +
         std::string(kDefaultPort) +
         ")\n"
         "  --speed BAUD             " +
         SpeedList(" or ", true) +
         "\n"
         "  -d, --device NAME        the chip in the socket, e.g. pic16f628a (default "
         "$PIC_DEVICE);\n"
         "                           'auto' or none asks the chip, which a PIC16F84 cannot answer\n"
         "  --list-devices           list the devices the programmer supports\n"
         "  --erase                  bulk-erase the chip, keeping its calibration words\n"
         "  --burn                   write the input file into the chip (after --erase, if given)\n"
         "  --verify                 compare the chip (after any erase or burn) with the input "
         "file\n"
         "  -i, --input FILE         Intel HEX file to burn or verify\n"
         "  -o, --output FILE        read the chip (after any erase or burn) into an Intel HEX "
         "file\n"
         "  --force-calibration      erase and write the calibration words too; the input file "
         "must\n"
         "                           hold them, and with --erase it needs --burn\n"
         "  --skip-ones              leave words that are all ones out of the output file\n"
         "  -h, --help               this text\n"
         "  --version                the program's version\n"
         "\n"
         "Exit status: 0 done (with --verify: equal), 2 the chip differs from the input file,\n"
         "64 usage error, 65 bad HEX file, 66 input file not readable,\n"
         "74 programmer not found, I/O error, erase or burn failed or output not written,\n"
         "76 no device, or not the one named, or not supported.\n";
}

}  // namespace quillpic
