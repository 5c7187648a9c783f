#include "simuno/uno_bench.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>

#include "simuno/intel_hex_file.h"
#include "simuno/isp_core.h"
#include "simuno/target_factory.h"

namespace simuno {
namespace {

// The UART input is fed every 50 us of simulated time. The pty and the wall clock are
// looked at every millisecond: often enough for the host's 1 ms receive time-outs, and
// system calls at that rate cost little next to the simulation itself.
constexpr std::uint64_t kServiceCycles = 800;
constexpr std::uint64_t kHostServiceCycles = 16000;
constexpr std::size_t kMaxQueuedOutput = 1 << 16;

}  // namespace

UnoBench::UnoBench(const BenchOptions& options)
    : options_(options),
      uno_(options.Firmware, options.BootLoader),
      model_(
          MakeTargetModel(options.Target, {options.VppSupply, options.SocketEmpty, options.Avr})),
      throttle_(kUnoClockHz, options.Speed) {
  if (!options.ClockFile.empty()) {
    clock_.emplace(options.ClockFile);
  }
  uno_.AttachTarget(model_.get());
  picWiring_ = WirePicShield(uno_, model_.get());
  uno_.OnUartOutput([this](std::uint8_t byte) {
    toHostWire_.Send(byte, static_cast<double>(uno_.Cycle()), uno_.UartFrame());
  });
  TakeHostLine();
}

BenchEnd UnoBench::Run(BenchRequests& requests) {
  std::uint64_t nextService = 0;
  std::uint64_t nextHostService = 0;
  for (;;) {
    if (!uno_.Step()) {
      std::cerr << "simuno: firmware " << (uno_.Crashed() ? "crashed" : "stopped") << '\n';
      return BenchEnd::FirmwareCrashed;
    }
    const std::uint64_t now = uno_.Cycle();
    if (static_cast<double>(now) >= nextUnoInput_) {
      DeliverToUno(now);  // at the cycle the Uno's receiver has the character
    }
    if (now < nextService) {
      continue;
    }
    nextService = now + kServiceCycles;
    if (requests.Stop) {
      return BenchEnd::Stopped;
    }
    if (now >= nextHostService) {
      nextHostService = now + kHostServiceCycles;
      ServeHost();
      if (requests.PinReport) {
        requests.PinReport = 0;
        PrintPinReport();
      }
      if (clock_) {
        clock_->Publish(now);
      }
      throttle_.Pace(now);
      if (throttle_.WallSeconds() > options_.MaxSeconds) {
        std::cerr << "simuno: time limit of " << options_.MaxSeconds << " s reached\n";
        return BenchEnd::TimeLimit;
      }
    }
    ServeUnoInput(now);
  }
}

// The host's UART sends what it has back to back, once the Uno's receiver is on (the bytes a
// new program sent while the Uno restarts wait for it); the Uno's receiver samples them with
// the settings its firmware made.
void UnoBench::ServeUnoInput(std::uint64_t now) {
  uno_.MatchUartByteTime();
  const double at = static_cast<double>(now);
  while (!toUno_.empty() && uno_.UartAcceptsInput() && toUnoWire_.FreeAt() < at + kServiceCycles) {
    toUnoWire_.Send(toUno_.front(), at, hostSends_);
    toUno_.pop_front();
  }
  DeliverToUno(now);
}

void UnoBench::DeliverToUno(std::uint64_t now) {
  const FrameFormat uno = uno_.UartFrame();
  while (const auto received = toUnoWire_.Receive(static_cast<double>(now), uno)) {
    uno_.UartInput(received->Byte);
  }
  nextUnoInput_ = toUnoWire_.NextAt(uno).value_or(std::numeric_limits<double>::infinity());
}

// The host's settings as it set them on the pty: its speeds and stop bits (a pty has 8 data
// bits and no parity).
void UnoBench::TakeHostLine() {
  if (const auto line = pty_.HostLine()) {
    hostLine_ = *line;
  }
  auto frame = [this](unsigned baud) {
    FrameFormat format;
    format.BitCycles = baud > 0 ? kUnoClockHz / baud : 0;
    format.StopBits = hostLine_.TwoStopBits ? 2 : 1;
    return format;
  };
  hostSends_ = frame(hostLine_.OutBaud);
  hostReceives_ = frame(hostLine_.InBaud);
}

// What a character with a bad stop bit becomes, as a Linux serial driver and its line
// discipline make it: a break (all bits low) or a framing error is dropped with IGNBRK or
// IGNPAR, marked with PARMRK, a 0 byte otherwise; a framing error is taken as the character
// it looks like unless INPCK asks for the check.
void UnoBench::PassToHost(const ReceivedChar& received) {
  // Nobody reading: the rest is lost, as on a wire; with the port closed, all of it.
  if (!pty_.Held() || toHost_.size() >= kMaxQueuedOutput) {
    return;
  }
  const bool bad = received.FramingError || received.ParityError;
  const bool isBreak = received.FramingError && received.Byte == 0;
  if (!bad || (!isBreak && !hostLine_.CheckErrors && !hostLine_.IgnoreErrors)) {
    toHost_.push_back(received.Byte);
    return;
  }
  if (isBreak ? hostLine_.IgnoreBreak : hostLine_.IgnoreErrors) {
    return;
  }
  if (hostLine_.MarkErrors) {
    toHost_.insert(toHost_.end(), {0xFF, 0x00});
    toHost_.push_back(isBreak ? 0 : received.Byte);
    return;
  }
  toHost_.push_back(0);
}

void UnoBench::Finish() {
  throttle_.NoteLag(uno_.Cycle());
  if (!options_.DumpDir.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options_.DumpDir, error);
    if (!WriteIntelHex(options_.DumpDir + "/uno-flash.hex", uno_.Flash())) {
      std::cerr << "simuno: cannot write the Uno's flash to " << options_.DumpDir << '\n';
    }
    if (model_ && !model_->DumpMemories(options_.DumpDir)) {
      std::cerr << "simuno: cannot write the target's memories to " << options_.DumpDir << '\n';
    }
  }
  PrintPinReport();
  std::cerr << "simuno: " << throttle_.Summary(uno_.Cycle()) << '\n';
}

void UnoBench::PrintPinReport() const {
  char time[32];
  std::snprintf(time, sizeof time, "%.6f", static_cast<double>(uno_.Cycle()) / kUnoClockHz);
  std::cerr << "simuno: pins " << uno_.PinReport() << " sim=" << time << std::endl;
}

// The port is read before its opens are taken in: a program's open always comes before what
// it writes, so the bytes read are never mistaken for an earlier program's and thrown away.
// A first open (DTR rising on the real board) drops output nobody read and, with JP3
// removed, restarts the Uno; the bytes the new program sent wait until its receiver is on.
void UnoBench::ServeHost() {
  std::uint8_t buffer[256];
  TakeHostLine();
  const double now = static_cast<double>(uno_.Cycle());
  while (const auto received = toHostWire_.Receive(now, hostReceives_)) {
    PassToHost(*received);
  }
  if (toUno_.size() < sizeof buffer) {
    const std::size_t count = pty_.Read(buffer, sizeof buffer);
    toUno_.insert(toUno_.end(), buffer, buffer + count);
  }
  if (pty_.TakeFirstOpens()) {
    pty_.DiscardUnreadOutput();
    toHost_.clear();
    if (options_.AutoReset) {
      uno_.Reset();
      if (picWiring_) {
        picWiring_->UnoRestarted();
      }
    }
  }
  if (!pty_.Held()) {
    toHost_.clear();
  }
  if (!toHost_.empty()) {
    std::size_t count = 0;
    for (; count < toHost_.size() && count < sizeof buffer; ++count) {
      buffer[count] = toHost_[count];
    }
    const std::size_t written = pty_.Write(buffer, count);
    toHost_.erase(toHost_.begin(), toHost_.begin() + static_cast<std::ptrdiff_t>(written));
  }
}

}  // namespace simuno
