// The exit statuses of quillpic; scripts and the front end's message window rely on them.
#pragma once

namespace quillpic {

constexpr int kExitOk = 0;
constexpr int kExitDiffers = 2;     // --verify: the chip differs from the input file
constexpr int kExitUsage = 64;      // bad command line
constexpr int kExitHexSyntax = 65;  // the input is not a usable Intel HEX file
constexpr int kExitNoInput = 66;    // the input file cannot be opened or read
constexpr int kExitIo =
    74;  // programmer missing or failing, erase or burn failed, output not written
constexpr int kExitDevice = 76;  // no device, or not the one asked for, or not supported

}  // namespace quillpic
