// One run of quillpic: load the input, open the port, find the programmer and the device,
// then erase, burn and read as asked, and always power the socket off at the end.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "common/byte_link.h"
#include "quillpic/options.h"

namespace quillpic {

// Opens the port at the speed; nothing, with the reason in `problem`, when it cannot.
using PortOpener = std::function<std::unique_ptr<qf::ByteLink>(const std::string& path, int baud,
                                                               std::string& problem)>;

// The exit status (exit_status.h). Progress goes to `out`, problems to `err`.
int RunQuillpic(const Options& options, std::ostream& out, std::ostream& err,
                const PortOpener& openPort);

}  // namespace quillpic
