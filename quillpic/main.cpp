// quillpic: writes and reads PIC12F/PIC16F chips through the PIC programmer firmware on an
// Arduino, answering to the command lines the front end builds for F6.
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "common/serial_link.h"
#include "common/standard_fds.h"
#include "quillpic/driver.h"
#include "quillpic/exit_status.h"
#include "quillpic/options.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnStopSignal(int) { stopRequested = 1; }

// Ctrl-C ends the current wait, so the run still ends an open transfer and powers the socket
// off on its way out. No SA_RESTART, so that a blocked poll() returns; a second signal ends
// the program at once.
void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
  // A reader that goes away must not stop a half-written chip.
  signal(SIGPIPE, SIG_IGN);
}

std::optional<std::string> FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qf::EnsureStandardDescriptors()) return quillpic::kExitIo;
  CatchStopSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed =
      quillpic::ParseArguments(args, {FromEnvironment("PIC_DEVICE"), FromEnvironment("PIC_PORT")});
  if (const auto* error = std::get_if<quillpic::UsageError>(&parsed)) {
    std::cerr << "quillpic: " << error->Message << "\nTry 'quillpic --help' for more information."
              << std::endl;
    return quillpic::kExitUsage;
  }
  const auto& options = std::get<quillpic::Options>(parsed);
  if (options.Help) {
    std::cout << quillpic::UsageText() << std::flush;
    return std::cout ? quillpic::kExitOk : quillpic::kExitIo;
  }
  if (options.Version) {
    std::cout << "quillpic " QUILLPIC_VERSION " (PIC programmer protocol 1.x)" << std::endl;
    return std::cout ? quillpic::kExitOk : quillpic::kExitIo;
  }
  const auto openPort = [](const std::string& path, int baud,
                           std::string& problem) -> std::unique_ptr<qf::ByteLink> {
    auto link = std::make_unique<qf::SerialLink>();
    if (const auto why = link->Port().Open(path, {.Baud = baud})) {
      problem = link->Say(*why);
      return nullptr;
    }
    link->Port().SetStopFlag(&stopRequested);
    return link;
  };
  return quillpic::RunQuillpic(options, std::cout, std::cerr, openPort);
}
