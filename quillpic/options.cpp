/*
 * Turns the words of the command line into an Options value or a UsageError, and builds the help
 * text. Both work from the same table of rows: ParseArguments looks a word up there and calls the
 * row's setter, and UsageText prints the rows in table order. The environment and the default port
 * are filled in only after the last word has been read. The checks between options come after
 * that, since they depend on the whole command line.
 */
#include "quillpic/options.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>

#include "common/printable_text.h"
#include "common/serial_port.h"

namespace quillpic {
namespace {

// The speeds the command line has always taken: the serial port's from 9600 baud up.
constexpr int kSlowestSpeed = 9600;

// Filters without sorting, so the slowest-first order that Speeds() promises rests on the order of
// qf::BaudRates().
std::vector<int> MakeSpeeds() {
  std::vector<int> speeds;
  for (const qf::BaudRate& rate : qf::BaudRates()) {
    if (rate.Baud >= kSlowestSpeed) speeds.push_back(rate.Baud);
  }
  return speeds;
}

// Built on the first call and not changed afterwards. Speeds() hands out a span over it, which
// stays valid because the vector is static.
const std::vector<int>& SpeedTable() {
  static const std::vector<int> speeds = MakeSpeeds();
  return speeds;
}

// The speeds as "9600, 19200, ..." with `last` before the last one; the default marked when
// `markDefault`.
std::string SpeedList(const char* last, bool markDefault) {
  const auto& speeds = SpeedTable();
  std::string text;
  for (std::size_t i = 0; i < speeds.size(); ++i) {
    // The separator goes in front of a speed, so 9600, 19200 and 38400 with " or " as `last` would
    // read "9600, 19200 or 38400".
    if (i > 0) text += i + 1 == speeds.size() ? last : ", ";
    text += std::to_string(speeds[i]);
    // A temporary Options supplies the default, so the mark follows the member's initializer.
    if (markDefault && speeds[i] == Options{}.Speed) text += " (default)";
  }
  return text;
}

// Takes an option's value into the options; the reason when the value is not one it takes.
using Setter = std::optional<std::string> (*)(Options& options, const std::string& value);

// The member is a template argument, so that each instance is a plain function that fits Setter.
template <bool Options::*Member>
std::optional<std::string> SetFlag(Options& options, const std::string&) {
  options.*Member = true;
  return std::nullopt;
}

// Takes any text, even an empty one; when an option is repeated, the last value stands.
template <std::string Options::*Member>
std::optional<std::string> SetText(Options& options, const std::string& value) {
  options.*Member = value;
  return std::nullopt;
}

std::optional<std::string> SetSpeed(Options& options, const std::string& value) {
  const auto& speeds = SpeedTable();
  int speed = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), speed);
  // The whole value must be one listed number: "19200x" stops short of the end and is refused, and
  // so is "+19200", since from_chars takes no plus sign. A refused value leaves options.Speed as
  // it was.
  if (error != std::errc() || end != value.data() + value.size() ||
      std::find(speeds.begin(), speeds.end(), speed) == speeds.end()) {
    return "--speed " + qf::PrintableText(value) + " is not one of " + SpeedList(", ", false);
  }
  options.Speed = speed;
  return std::nullopt;
}

// One row per option, in the order the usage text lists them. A row without a value name is a
// flag. Help lines after the first are indented under the first.
struct OptionRow {
  const char* ShortName;  // or nullptr
  const char* LongName;
  const char* ValueName;  // nullptr: a flag
  Setter Set;
  std::string Help;
};

const std::vector<OptionRow>& OptionTable() {
  static const std::vector<OptionRow> rows = {
      {"-p", "--port", "PORT", SetText<&Options::Port>,
       "serial port of the Arduino (default $PIC_PORT, else\n" + std::string(kDefaultPort) + ")"},
      {nullptr, "--speed", "BAUD", SetSpeed, SpeedList(" or ", true)},
      {"-d", "--device", "NAME", SetText<&Options::Device>,
       "the chip in the socket, e.g. pic16f628a (default $PIC_DEVICE);\n"
       "'auto' or none asks the chip, which a PIC16F84 cannot answer"},
      {nullptr, "--list-devices", nullptr, SetFlag<&Options::ListDevices>,
       "list the devices the programmer supports"},
      {nullptr, "--erase", nullptr, SetFlag<&Options::Erase>,
       "bulk-erase the chip, keeping its calibration words"},
      {nullptr, "--burn", nullptr, SetFlag<&Options::Burn>,
       "write the input file into the chip (after --erase, if given)"},
      {nullptr, "--verify", nullptr, SetFlag<&Options::Verify>,
       "compare the chip (after any erase or burn) with the input file"},
      {"-i", "--input", "FILE", SetText<&Options::Input>, "Intel HEX file to burn or verify"},
      {"-o", "--output", "FILE", SetText<&Options::Output>,
       "read the chip (after any erase or burn) into an Intel HEX file"},
      {nullptr, "--force-calibration", nullptr, SetFlag<&Options::ForceCalibration>,
       "erase and write the calibration words too; the input file must\n"
       "hold them, and with --erase it needs --burn"},
      {nullptr, "--skip-ones", nullptr, SetFlag<&Options::SkipOnes>,
       "leave words that are all ones out of the output file"},
      {"-h", "--help", nullptr, SetFlag<&Options::Help>, "this text"},
      {nullptr, "--version", nullptr, SetFlag<&Options::Version>, "the program's version"},
  };
  return rows;
}

// "  -p, --port PORT          serial port ...": names and value in 27 columns, then the help.
std::string UsageLine(const OptionRow& row) {
  constexpr std::size_t kHelpColumn = 27;
  std::string names = "  ";
  if (row.ShortName) names += std::string(row.ShortName) + ", ";
  names += row.LongName;
  if (row.ValueName) names += std::string(" ") + row.ValueName;
  // Names of 17 characters, as in the --port row, are padded to 27. Names of 27 or more would get
  // a single blank and push their help to the right.
  names.resize(std::max(kHelpColumn, names.size() + 1), ' ');
  std::string text = names;
  for (const char c : row.Help) {
    text += c;
    if (c == '\n') text += std::string(kHelpColumn, ' ');
  }
  return text + "\n";
}

}  // namespace

// Returns at the first problem, so an unknown word is reported even when --help came before it.
std::variant<Options, UsageError> ParseArguments(const std::vector<std::string>& args,
                                                 const Environment& environment) {
  Options options;
  // Holds views of the table's string literals, which outlive the call. Using the long name makes
  // -p and --port count as the same option.
  std::set<std::string_view> given;  // long names
  const auto& table = OptionTable();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Split --name=value; short options take no glued value, flags none at all.
    std::string name = arg;
    std::optional<std::string> value;
    // The split is at the first '=': --output=a=b.hex gives the value "a=b.hex", and --output=
    // gives an empty one. A short form such as -p=x stays whole and matches no row.
    if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
      name = arg.substr(0, arg.find('='));
      value = arg.substr(arg.find('=') + 1);
    }
    const auto row = std::find_if(table.begin(), table.end(), [&](const OptionRow& r) {
      return (r.ShortName && name == r.ShortName) || name == r.LongName;
    });
    // A flag with a value, such as --burn=1, ends up here like an unknown option.
    if (row == table.end() || (!row->ValueName && value)) {
      if (arg.starts_with("-") && arg != "-")
        return UsageError{"unknown option " + qf::PrintableText(arg)};
      return UsageError{"unexpected argument " + qf::PrintableText(arg)};
    }
    if (row->ValueName && !value) {
      if (i + 1 >= args.size())
        return UsageError{"option " + qf::PrintableText(name) + " needs a value"};
      // The next word is the value whatever it looks like, so "-o --burn" names an output file and
      // sets no burn. The increment keeps the loop from reading that word again as an option.
      value = args[++i];
    }
    if (const auto problem = row->Set(options, value.value_or(""))) return UsageError{*problem};
    given.insert(row->LongName);
  }
  const bool portGiven = given.contains("--port");
  // An option that was typed wins over the environment even when its value is empty: an empty -d
  // means auto-detect although PIC_DEVICE is set.
  if (!given.contains("--device") && environment.PicDevice) options.Device = *environment.PicDevice;
  if (!portGiven && environment.PicPort) options.Port = *environment.PicPort;
  // Leaves before the checks below, so that --help also works beside an incomplete request such as
  // --burn without -i.
  if (options.Help || options.Version) return options;
  // Must come before the default is filled in, which would hide an empty -p value.
  if (portGiven && options.Port.empty()) return UsageError{"-p needs a port"};
  if (options.Port.empty()) options.Port = kDefaultPort;
  // An empty -i value counts as no input file, here and for --verify.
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

std::span<const int> Speeds() { return SpeedTable(); }

std::string UsageText() {
  std::string text =
      "Usage: quillpic [options]\n"
      "Writes and reads PIC12F/PIC16F microcontrollers through the PIC programmer firmware\n"
      "on an Arduino.\n"
      "\n";
  for (const OptionRow& row : OptionTable()) text += UsageLine(row);
  return text +
         "\n"
         "Exit status: 0 done (with --verify: equal), 2 the chip differs from the input file,\n"
         "64 usage error, 65 bad HEX file, 66 input file not readable,\n"
         "74 programmer not found, I/O error, erase or burn failed or output not written,\n"
         "76 no device, or not the one named, or not supported.\n";
}

}  // namespace quillpic
