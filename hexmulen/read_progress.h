// Progress of a chip read: a ruler redrawn in place on a terminal, plain
// lines when the output goes to a pipe or a file (a log has no use for
// carriage returns and cursor moves). Also the seconds of the time lines.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "common/byte_link.h"

namespace hexmulen {

// Seconds with two decimals, as the time lines show them.
std::string SecondsText(qf::ByteLink::Clock::duration elapsed);

// "Reading |" and a 51-column ruler with '|' every ten columns, then CR.
std::string RulerStart();
// Redraw for the byte at address current of a read ending at address last.
std::string RulerUpdate(std::size_t current, std::size_t last, const std::string& seconds);
// The percentage tail once more at 100, and the line end.
std::string RulerEnd(const std::string& seconds);

class ReadProgressPrinter {
 public:
  ReadProgressPrinter(std::ostream& out, bool terminal);
  // Bytes read so far of total, elapsed since the read began; the first call
  // announces the read.
  void Update(std::size_t done, std::size_t total, qf::ByteLink::Clock::duration elapsed);
  void Finish(qf::ByteLink::Clock::duration elapsed);

 private:
  std::ostream& out_;
  bool terminal_;
  bool started_ = false;
  std::size_t nextQuarter_ = 1;
};

}  // namespace hexmulen
