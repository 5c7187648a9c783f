// One run of the bench: the simulated Uno, its target model and its pty, driven until a
// stop request, the time limit or a firmware crash.
#pragma once

#include <csignal>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "simuno/bench_options.h"
#include "simuno/pic_shield_wiring.h"
#include "simuno/pty_port.h"
#include "simuno/serial_wire.h"
#include "simuno/sim_clock_file.h"
#include "simuno/sim_uno.h"
#include "simuno/target_model.h"
#include "simuno/wall_clock_throttle.h"

namespace simuno {

enum class BenchEnd { Stopped = 0, TimeLimit = 3, FirmwareCrashed = 4 };

// Requests from signal handlers, looked at every simulated millisecond.
struct BenchRequests {
  volatile std::sig_atomic_t Stop = 0;
  volatile std::sig_atomic_t PinReport = 0;
};

class UnoBench {
 public:
  // Loads the firmware and opens the pty; throws std::runtime_error when it cannot.
  explicit UnoBench(const BenchOptions& options);

  const std::string& PortPath() const { return pty_.SlavePath(); }
  // Runs until a stop is requested, the time limit passes or the firmware crashes; prints
  // the pin report whenever one is requested.
  BenchEnd Run(BenchRequests& requests);
  // Dumps the model's memories (with --dump) and prints the pin report and the timing
  // summary on stderr.
  void Finish();

 private:
  void ServeHost();
  void ServeUnoInput(std::uint64_t now);
  void DeliverToUno(std::uint64_t now);
  void TakeHostLine();
  void PassToHost(const ReceivedChar& received);
  void PrintPinReport() const;

  BenchOptions options_;
  SimUno uno_;
  std::unique_ptr<TargetModel> model_;
  std::unique_ptr<PicShieldWiring> picWiring_;  // only with a PIC on the shield
  PtyPort pty_;
  WallClockThrottle throttle_;
  std::optional<SimClockFile> clock_;
  // The serial line, each way at its sender's speed and format, sampled at the receiver's.
  std::deque<std::uint8_t> toUno_;  // read from the pty, not on the wire yet
  SerialWire toUnoWire_;
  double nextUnoInput_ = 0;  // cycle of the next character the Uno's receiver will have
  SerialWire toHostWire_;
  PtyLineSettings hostLine_;
  FrameFormat hostSends_;
  FrameFormat hostReceives_;
  std::deque<std::uint8_t> toHost_;
};

}  // namespace simuno
