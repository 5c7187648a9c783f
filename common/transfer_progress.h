// How far a chip transfer (a write or a read) has come, told by a protocol client that prints
// nothing to the tool's driver that does.
//
// The contract, for every transfer that reports:
// - kStarted comes once, before any unit moves, with Done 0; Total is known from then on and
//   does not change. A transfer that fails before it starts reports nothing.
// - kUnits comes after each unit or block of units (hexmulen: a byte; quillpic: a packet of
//   words), with Done never falling and never past Total.
// - kFinished comes once, with Done == Total, only when every unit has moved (and, for a
//   write, been accepted). A transfer that fails midway stops reporting; no kFinished follows.
// - Elapsed counts from the transfer's start on the link's clock and never goes back.
// - The callback runs on the caller's thread, between two exchanges on the line: it must not
//   use the link, and it should be quick, since a paced write waits for it.
// An empty callback is allowed: nothing is reported.
#pragma once

#include <cstddef>
#include <functional>

#include "common/byte_link.h"

namespace qf {

struct TransferProgress {
  enum class Stage {
    kStarted,   // the transfer is under way (a write's chip erased, a read's size known)
    kUnits,     // one more unit sent or received
    kFinished,  // every unit written, or read
  };
  Stage At;
  std::size_t Done;                   // units so far
  std::size_t Total;                  // units of the whole transfer
  ByteLink::Clock::duration Elapsed;  // since the transfer's start
};
using ProgressReport = std::function<void(const TransferProgress&)>;

}  // namespace qf
