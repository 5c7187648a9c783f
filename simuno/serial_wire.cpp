/*
 * Turns bytes into timed frames of bits and reads them back by sampling the line at the receiver's
 * own rate. Send queues frames one after another, so frames_ stays in time order, which Level
 * relies on. Decode finds a start edge and samples a character through Level and NextFallingEdge
 * without changing anything. Receive and NextAt both use it from ready_, but only Receive moves
 * ready_ on and drops frames that lie behind it.
 */
#include "simuno/serial_wire.h"

#include <algorithm>
#include <bit>

namespace simuno {

double SerialWire::Send(std::uint8_t byte, double at, const FrameFormat& sender) {
  if (sender.BitCycles <= 0) {
    return at;  // a sender with no speed set puts nothing on the wire
  }
  // With 9 data bits the byte fills only the low 8, and the ninth goes out as 0. For 41 hex at 8N1
  // the frame becomes 82 after the shift and 282 with the stop bit, ten bits in all.
  const unsigned data = byte & ((1u << std::min(sender.DataBits, 8)) - 1);
  unsigned bits = data << 1;  // start bit 0
  int count = 1 + sender.DataBits;
  if (sender.Parity) {
    const unsigned odd = static_cast<unsigned>(std::popcount(data)) & 1u;
    // Even parity makes the count of ones even: 07 has three ones and gets a 1, or a 0 with odd
    // parity.
    bits |= (sender.OddParity ? odd ^ 1u : odd) << count;
    ++count;
  }
  for (int stop = 0; stop < sender.StopBits; ++stop) {
    bits |= 1u << count++;
  }
  const double start = std::max(at, freeAt_);
  frames_.push_back({start, sender.BitCycles, static_cast<std::uint16_t>(bits), count});
  freeAt_ = frames_.back().End();
  return freeAt_;
}

bool SerialWire::Level(double t) const {
  for (const Frame& frame : frames_) {
    if (t < frame.Start) {
      break;
    }
    if (t < frame.End()) {
      // The limit keeps rounding just before the frame's end from picking a bit past the last one.
      const int bit =
          std::min(static_cast<int>((t - frame.Start) / frame.BitCycles), frame.Count - 1);
      return (frame.Bits >> bit) & 1u;
    }
  }
  return true;  // idle
}

std::optional<double> SerialWire::NextFallingEdge(double from) const {
  for (const Frame& frame : frames_) {
    if (frame.End() <= from) {
      continue;
    }
    // Before a frame the line is high: idle, or the previous frame's stop bit.
    bool previous = true;
    // The bits are walked from the frame's start even if from lies inside it, because an edge
    // needs the level before it. A receiver out of step can thus take a falling data bit for a
    // start.
    for (int bit = 0; bit < frame.Count; ++bit) {
      const bool level = (frame.Bits >> bit) & 1u;
      const double edge = frame.Start + frame.BitCycles * bit;
      if (previous && !level && edge >= from) {
        return edge;
      }
      previous = level;
    }
  }
  return std::nullopt;
}

std::optional<SerialWire::Decoded> SerialWire::Decode(double ready,
                                                      const FrameFormat& receiver) const {
  const double bit = receiver.BitCycles;
  for (;;) {
    const auto edge = NextFallingEdge(ready);
    if (!edge) {
      return std::nullopt;
    }
    // A start bit that is high again in its middle was a glitch: look on from there.
    if (Level(*edge + bit / 2)) {
      ready = *edge + bit / 2;
      continue;
    }
    Decoded decoded;
    unsigned data = 0;
    int at = 1;
    for (int i = 0; i < receiver.DataBits; ++i, ++at) {
      // With 100 cycles per bit and an edge at 1000, the data bits are sampled at 1150 to 1850 and
      // an 8N1 stop bit at 1950.
      data |= static_cast<unsigned>(Level(*edge + bit * (at + 0.5))) << i;
    }
    if (receiver.Parity) {
      const bool parity = Level(*edge + bit * (at + 0.5));
      // Data and parity bit together hold an odd number of ones under odd parity, an even one
      // otherwise.
      const bool odd = (std::popcount(data) + parity) & 1;
      decoded.Char.ParityError = receiver.OddParity ? !odd : odd;
      ++at;
    }
    const double stop = *edge + bit * (at + 0.5);
    decoded.Char.Byte = static_cast<std::uint8_t>(data);
    decoded.Char.FramingError = !Level(stop);
    decoded.Char.At = stop;
    // The search goes on from the middle of the stop bit, so a slightly faster sender's next start
    // edge is still found.
    decoded.Ready = stop;
    return decoded;
  }
}

// Gives at most one character per call. One whose stop bit is sampled after now is left, and
// ready_ stays, so a later call decodes it again.
std::optional<ReceivedChar> SerialWire::Receive(double now, const FrameFormat& receiver) {
  std::optional<ReceivedChar> received;
  if (receiver.BitCycles <= 0) {
    ready_ = std::max(ready_, now);  // a receiver with no speed set hears nothing
  } else if (const auto decoded = Decode(ready_, receiver); decoded && decoded->Char.At <= now) {
    received = decoded->Char;
    ready_ = decoded->Ready;
  }
  // The search never looks before ready_, so frames that ended by then cannot matter any more.
  while (!frames_.empty() && frames_.front().End() <= ready_) {
    frames_.pop_front();
  }
  return received;
}

std::optional<double> SerialWire::NextAt(const FrameFormat& receiver) const {
  if (receiver.BitCycles <= 0) {
    return std::nullopt;
  }
  const auto decoded = Decode(ready_, receiver);
  return decoded ? std::optional<double>(decoded->Char.At) : std::nullopt;
}

void SerialWire::Clear() {
  frames_.clear();
  // freeAt_ is kept, so the next frame starts no earlier than the dropped ones would have ended,
  // and the receiver listens from there.
  ready_ = freeAt_;
}

}  // namespace simuno
