// One direction of the serial line between the Uno and the host, bit by bit: the sending
// UART puts frames on the wire at its own baud rate and format, and the receiving UART
// samples them at its own, as a real receiver does (a falling edge starts a frame, each bit
// is sampled in its middle, the first stop bit is checked). When both ends agree the bytes
// pass as sent, one frame time apart; when they do not, the receiver gets garbage and
// framing errors, as on the board. Times are in the Uno's clock cycles.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace simuno {

struct FrameFormat {
  double BitCycles = 0;  // one bit time; 0 for a line that carries nothing (no speed set)
  int DataBits = 8;
  bool Parity = false;
  bool OddParity = false;
  int StopBits = 1;

  int FrameBits() const { return 1 + DataBits + (Parity ? 1 : 0) + StopBits; }
  double FrameCycles() const { return BitCycles * FrameBits(); }
};

struct ReceivedChar {
  std::uint8_t Byte = 0;      // the data bits (the low 8 of 9)
  bool FramingError = false;  // the stop bit was low
  bool ParityError = false;
  double At = 0;  // when the receiver had it: the middle of the stop bit
};

class SerialWire {
 public:
  // The frame starts at `at`, or when the sender's previous frame ends if that is later.
  // Returns when this frame ends.
  double Send(std::uint8_t byte, double at, const FrameFormat& sender);
  // When the sender's last frame ends: the wire is idle from then on.
  double FreeAt() const { return freeAt_; }
  // The next character the receiver has by now, if any. The receiver's format may change
  // between calls (a host that sets another speed).
  std::optional<ReceivedChar> Receive(double now, const FrameFormat& receiver);
  // When Receive will next have a character if nothing more is sent; nothing if it will not.
  std::optional<double> NextAt(const FrameFormat& receiver) const;
  // Drops what is on the wire (a sender that restarts).
  void Clear();

 private:
  struct Frame {
    double Start;
    double BitCycles;
    std::uint16_t Bits;  // bit 0 the start bit, then data LSB first, parity, stop bits
    int Count;
    double End() const { return Start + BitCycles * Count; }
  };
  struct Decoded {
    ReceivedChar Char;
    double Ready;  // where the receiver looks for the next start
  };

  bool Level(double t) const;
  std::optional<double> NextFallingEdge(double from) const;
  std::optional<Decoded> Decode(double ready, const FrameFormat& receiver) const;

  std::deque<Frame> frames_;
  double freeAt_ = 0;
  double ready_ = 0;
};

}  // namespace simuno
