/*
 * Formats elapsed seconds and the pieces of a progress ruler, and prints them as a read advances.
 * The first Update announces the read; after that a terminal gets the ruler redrawn, while other
 * output gets lines at the quarter marks, and Finish closes only a ruler that was started.
 */
#include "hexmulen/read_progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>

namespace hexmulen {

std::string SecondsText(qf::ByteLink::Clock::duration elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds);
  return text;
}

std::string RulerStart() {
  std::string ruler(51, '-');
  for (std::size_t i = 0; i <= 50; i += 10) ruler[i] = '|';
  return "Reading |" + ruler + "\r";
}

std::string RulerUpdate(std::size_t current, std::size_t last, const std::string& seconds) {
  const std::size_t total = std::max<std::size_t>(1, last);
  // The first cursor move skips the nine characters of "Reading |", the second the 51 ruler
  // columns as well; the +1 makes the last address fill all 51.
  return "\r\x1b[9C" + std::string(current * 50 / total + 1, '#') + "\r\x1b[60C " +
         std::to_string(current * 100 / total) + "% " + seconds + "s  ";
}

std::string RulerEnd(const std::string& seconds) { return "\r\x1b[60C 100% " + seconds + "s  \n"; }

ReadProgressPrinter::ReadProgressPrinter(std::ostream& out, bool terminal)
    : out_(out), terminal_(terminal) {}

void ReadProgressPrinter::Update(std::size_t done, std::size_t total,
                                 qf::ByteLink::Clock::duration elapsed) {
  if (!started_) {
    started_ = true;
    out_ << "reading flash (" << total << " bytes)" << std::endl;
    if (terminal_) out_ << RulerStart() << std::flush;
  }
  if (terminal_) {
    // The ruler counts addresses from 0, so done and total must be at least 1 or these
    // subtractions wrap.
    const std::size_t current = done - 1;
    const std::size_t last = total - 1;
    const std::size_t step = std::max<std::size_t>(1, last / 50);
    if (current > 0 && current % step == 0) {
      out_ << RulerUpdate(current, last, SecondsText(elapsed)) << std::flush;
    }
    return;
  }
  // A loop, since one call may pass several quarters; a total of 8192 gives lines at 2048, 4096
  // and 6144.
  while (nextQuarter_ < 4 && done * 4 >= total * nextQuarter_) {
    out_ << "read " << total * nextQuarter_ / 4 << " of " << total << " bytes" << std::endl;
    ++nextQuarter_;
  }
}

void ReadProgressPrinter::Finish(qf::ByteLink::Clock::duration elapsed) {
  if (terminal_ && started_) out_ << RulerEnd(SecondsText(elapsed)) << std::flush;
}

}  // namespace hexmulen
