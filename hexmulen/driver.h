// hexmulen's driver: from the command line to the exit status. Every line the program shows
// is written here; the adapter link reports how far a write or a read has come.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace hexmulen {

// Exit statuses. The BSD sysexits values let scripts tell the causes apart.
inline constexpr int kExitOk = 0;
inline constexpr int kExitAdapter = 1;      // no answer, stopped answering, line lost
inline constexpr int kExitDiffers = 2;      // "vf": the chip differs from the file
inline constexpr int kExitBadHex = 65;      // EX_DATAERR: HEX file unusable or too large
inline constexpr int kExitNoInput = 66;     // EX_NOINPUT: HEX file missing or unreadable
inline constexpr int kExitSystem = 71;      // EX_OSERR: no /dev/null for a closed 0, 1 or 2
inline constexpr int kExitCantCreate = 73;  // EX_CANTCREAT: "rd" cannot write its file
inline constexpr int kExitOutput = 74;      // EX_IOERR: standard output failed

// The usage text, 16 lines.
const std::string& UsageText();

// args are the words after the program name. Progress and results go to out,
// reasons for failures of the system (files, devices) to err.
int RunFlasher(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               bool outIsTerminal);

}  // namespace hexmulen
