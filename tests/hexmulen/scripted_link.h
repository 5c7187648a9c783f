// A byte link on a virtual clock for protocol tests: every sent byte is recorded
// with the virtual time it left, and a responder plays the adapter's side.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/byte_link.h"

namespace hexmulen::test {

class ScriptedLink : public qf::ByteLink {
 public:
  struct Sent {
    Clock::time_point At;
    std::uint8_t Byte;
  };
  // Sees each sent byte (already in `sent`) and may queue answers with Queue().
  using Responder = std::function<void(std::uint8_t, ScriptedLink&)>;
  Responder responder;
  // How late each sleep wakes up, in order, as on a loaded machine; wakeLatency once they
  // are used up.
  std::deque<std::chrono::microseconds> wakeLatencies;
  std::chrono::microseconds wakeLatency{0};
  // Set (by a responder, say) to make the line go away, with the reason it gives.
  std::optional<std::string> failure;

  std::vector<Sent> sent;
  std::deque<std::uint8_t> input;
  Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);

  void Queue(const std::string& text) { input.insert(input.end(), text.begin(), text.end()); }
  std::string SentText() const {
    std::string text;
    for (const Sent& s : sent) text += static_cast<char>(s.Byte);
    return text;
  }

  bool Send(std::span<const std::uint8_t> bytes) override {
    for (const std::uint8_t byte : bytes) {
      sent.push_back({now, byte});
      if (responder) responder(byte, *this);
    }
    return true;
  }
  std::optional<std::uint8_t> Receive(std::chrono::milliseconds timeout) override {
    if (input.empty()) {
      now += timeout;
      return std::nullopt;
    }
    const std::uint8_t byte = input.front();
    input.pop_front();
    return byte;
  }
  std::size_t Pending() override { return input.size(); }
  bool WaitForInput(std::chrono::milliseconds timeout) override {
    if (!input.empty()) return true;
    now += timeout;
    return false;
  }
  void DiscardInput() override { input.clear(); }
  void Purge() override { input.clear(); }
  Clock::time_point Now() override { return now; }
  void SleepUntil(Clock::time_point deadline) override {
    auto late = wakeLatency;
    if (!wakeLatencies.empty()) {
      late = wakeLatencies.front();
      wakeLatencies.pop_front();
    }
    now = std::max(now, deadline) + late;
  }
  std::optional<std::string> Failure() const override { return failure; }
};

// Answers every byte with itself, as the adapter echoes addresses and data.
inline void EchoEverything(std::uint8_t byte, ScriptedLink& link) {
  link.Queue(std::string(1, static_cast<char>(byte)));
}

}  // namespace hexmulen::test
