#include "quillpic/options.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "common/printable_text.h"

namespace quillpic {
namespace {

constexpr std::array kSpeeds = {9600, 19200, 38400, 57600, 115200, 230400};

struct Flag {
  const char* name;
  bool Options::*member;
};

constexpr std::array kFlags = {
    Flag{"--erase", &Options::erase},
    Flag{"--burn", &Options::burn},
    Flag{"--force-calibration", &Options::forceCalibration},
    Flag{"--skip-ones", &Options::skipOnes},
    Flag{"--list-devices", &Options::listDevices},
    Flag{"--help", &Options::help},
    Flag{"-h", &Options::help},
    Flag{"--version", &Options::version},
};

struct Valued {
  const char* shortName;
  const char* longName;
  std::string Options::*member;
};

constexpr std::array kValued = {
    Valued{"-d", "--device", &Options::device},
    Valued{"-p", "--port", &Options::port},
    Valued{"-i", "--input", &Options::input},
    Valued{"-o", "--output", &Options::output},
};

}  // namespace

std::variant<Options, UsageError> ParseArguments(const std::vector<std::string>& args, const Environment& environment) {
  Options options;
  bool deviceGiven = false;
  bool portGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto flag = std::find_if(kFlags.begin(), kFlags.end(), [&](const Flag& f) { return arg == f.name; });
    if (flag != kFlags.end()) {
      options.*(flag->member) = true;
      continue;
    }
    // Split --name=value; short options take no glued value.
    std::string name = arg;
    std::optional<std::string> value;
    if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
      name = arg.substr(0, arg.find('='));
      value = arg.substr(arg.find('=') + 1);
    }
    const auto valued = std::find_if(kValued.begin(), kValued.end(),
                                     [&](const Valued& v) { return name == v.shortName || name == v.longName; });
    const bool isSpeed = name == "--speed";
    if (valued == kValued.end() && !isSpeed) {
      if (arg.starts_with("-") && arg != "-") return UsageError{"unknown option " + qf::PrintableText(arg)};
      return UsageError{"unexpected argument " + qf::PrintableText(arg)};
    }
    if (!value) {
      if (i + 1 >= args.size()) return UsageError{"option " + qf::PrintableText(name) + " needs a value"};
      value = args[++i];
    }
    if (isSpeed) {
      int speed = 0;
      const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), speed);
      if (error != std::errc() || end != value->data() + value->size() ||
          std::find(kSpeeds.begin(), kSpeeds.end(), speed) == kSpeeds.end()) {
        return UsageError{"--speed " + qf::PrintableText(*value) +
                          " is not one of 9600, 19200, 38400, 57600, 115200, 230400"};
      }
      options.speed = speed;
      continue;
    }
    if (valued->member == &Options::device) deviceGiven = true;
    if (valued->member == &Options::port) portGiven = true;
    options.*(valued->member) = *value;
  }
  if (!deviceGiven && environment.picDevice) options.device = *environment.picDevice;
  if (!portGiven && environment.picPort) options.port = *environment.picPort;
  if (options.help || options.version) return options;
  if (portGiven && options.port.empty()) return UsageError{"-p needs a port"};
  if (options.port.empty()) options.port = kDefaultPort;
  if (options.burn && options.input.empty()) return UsageError{"--burn needs an input file (-i FILE)"};
  return options;
}

std::string UsageText() {
  return "Usage: quillpic [options]\n"
         "Writes and reads PIC12F/PIC16F microcontrollers through the PIC programmer firmware\n"
         "on an Arduino.\n"
         "\n"
         "  -p, --port PORT          serial port of the Arduino (default $PIC_PORT, else\n"
         "                           " +
         std::string(kDefaultPort) +
         ")\n"
         "  --speed BAUD             9600, 19200 (default), 38400, 57600, 115200 or 230400\n"
         "  -d, --device NAME        the chip in the socket, e.g. pic16f628a (default $PIC_DEVICE);\n"
         "                           'auto' or none asks the chip, which a PIC16F84 cannot answer\n"
         "  --list-devices           list the devices the programmer supports\n"
         "  --erase                  bulk-erase the chip, keeping its calibration words\n"
         "  --burn                   write the input file into the chip (after --erase, if given)\n"
         "  -i, --input FILE         Intel HEX file to burn\n"
         "  -o, --output FILE        read the chip (after any erase or burn) into an Intel HEX file\n"
         "  --force-calibration      erase and write the calibration words too; the input file must\n"
         "                           hold them\n"
         "  --skip-ones              leave words that are all ones out of the output file\n"
         "  -h, --help               this text\n"
         "  --version                the program's version\n"
         "\n"
         "Exit status: 0 done, 64 usage error, 65 bad HEX file, 66 input file not readable,\n"
         "74 programmer not found, I/O error, erase or burn failed or output not written,\n"
         "76 no device, or not the one named, or not supported.\n";
}

}  // namespace quillpic
