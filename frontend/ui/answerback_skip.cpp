#include "frontend/ui/answerback_skip.h"

#include <dlfcn.h>
#include <final/final.h>
#include <sys/select.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string_view>

// The toolkit offers no way around the request, so its two library calls are met here: putc()
// (the toolkit's only use of it writes the ENQ) and the select() that waits for the answer.
// Every other call, and every call while no AnswerbackSkip is enabled, goes to the C library.
// Both facts were read in this version of the toolkit; a newer one may call either elsewhere,
// so the skip stays off with it until they have been read again and the version moved here.
constexpr std::string_view kToolkitVersionRead = "0.8.0";
constexpr bool kToolkitAsRead = std::string_view{F_VERSION} == kToolkitVersionRead;

namespace qf {
namespace {

// Skipped: the ENQ was dropped and its wait returned at once.
enum class Skip { Off, Armed, EnqDropped, Skipped };
std::atomic<Skip> skip{Skip::Off};

constexpr int kEnq = 0x05;

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

AnswerbackSkip::AnswerbackSkip(bool enabled) : enabled_(enabled) {
  if (enabled && kToolkitAsRead) skip = Skip::Armed;
}

AnswerbackSkip::~AnswerbackSkip() { skip = Skip::Off; }

bool AnswerbackSkip::Missed() const { return enabled_ && skip != Skip::Skipped; }

}  // namespace qf

extern "C" int putc(int c, std::FILE* stream) {
  using qf::Skip;
  if (c == qf::kEnq && stream == stdout) {
    Skip armed = Skip::Armed;
    if (qf::skip.compare_exchange_strong(armed, Skip::EnqDropped)) return c;
  }
  static const auto next = qf::Next<int (*)(int, std::FILE*)>("putc");
  return next(c, stream);
}

extern "C" int select(int count, fd_set* reads, fd_set* writes, fd_set* errors,
                      struct timeval* timeout) {
  using qf::Skip;
  // The wait right after the dropped ENQ: on standard input, for the answer.
  if (qf::skip == Skip::EnqDropped && reads != nullptr && count > STDIN_FILENO &&
      FD_ISSET(STDIN_FILENO, reads)) {
    qf::skip = Skip::Skipped;
    FD_ZERO(reads);
    if (writes != nullptr) FD_ZERO(writes);
    if (errors != nullptr) FD_ZERO(errors);
    return 0;  // as at the end of the time-out: nothing came
  }
  static const auto next =
      qf::Next<int (*)(int, fd_set*, fd_set*, fd_set*, struct timeval*)>("select");
  return next(count, reads, writes, errors, timeout);
}
