#include "frontend/os/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/unique_fd.h"
#include "frontend/core/stop_key.h"

extern char** environ;

namespace qf {

namespace {

// posix_spawn's attribute and file-action objects, released on every path.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  posix_spawn_file_actions_t* Actions() { return &actions_; }
  posix_spawnattr_t* Attr() { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

// How long the tool may be quiet before the caller hears of it (an empty chunk).
constexpr int kQuietTickMs = 50;

// Sends SIGTERM to the tool's group once asked, SIGKILL once the grace is over.
class Stopper {
 public:
  Stopper(pid_t pid, const StopControl& control) : pid_(pid), control_(control) {}
  void Ask(RunResult& result) {
    if (result.StopAsked) return;
    result.StopAsked = true;
    ::kill(-pid_, SIGTERM);
    deadline_ = std::chrono::steady_clock::now() + control_.Grace;
    if (control_.OnStop) control_.OnStop();
  }
  void KillWhenDue(RunResult& result) {
    if (!result.StopAsked || result.Killed || std::chrono::steady_clock::now() < deadline_) return;
    result.Killed = true;
    ::kill(-pid_, SIGKILL);
  }

 private:
  pid_t pid_;
  const StopControl& control_;
  std::chrono::steady_clock::time_point deadline_{};
};

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 1;
}

}  // namespace

RunResult RunProcess(const std::vector<std::string>& words, OutputMode mode,
                     const OutputSink& onOutput, const StopControl& stop) {
  RunResult result;
  if (words.empty() || words.front().empty()) {
    result.ExitStatus = 127;
    result.StartError = "empty command line";
    return result;
  }

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    result.ExitStatus = 127;
    result.StartError = std::string("no pipe: ") + std::strerror(errno);
    return result;
  }
  UniqueFd readEnd(fds[0]);
  UniqueFd writeEnd(fds[1]);

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(setup.Actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (mode == OutputMode::Merged) {
    posix_spawn_file_actions_adddup2(setup.Actions(), writeEnd.Get(), STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(setup.Actions(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(setup.Actions(), writeEnd.Get(), STDERR_FILENO);

  // The text interface catches and blocks signals of its own; the tool starts with defaults.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(setup.Attr(), &none);
  posix_spawnattr_setsigdefault(setup.Attr(), &all);
  posix_spawnattr_setpgroup(setup.Attr(), 0);
  posix_spawnattr_setflags(setup.Attr(),
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, argv[0], setup.Actions(), setup.Attr(), argv.data(), environ);
  writeEnd.Close();
  if (rc != 0) {
    result.ExitStatus = 127;
    result.StartError = std::strerror(rc);
    return result;
  }

  // Read until the pipe is closed and the tool has ended. A tool may leave a background child
  // that keeps the pipe open, so once the tool itself has ended only what is already buffered
  // is taken. The keyboard is watched in the same poll: the front end waits without spinning
  // and still hears the stop key.
  char buffer[65536];
  int waitStatus = 0;
  bool ended = false;
  bool outputOpen = true;
  int keyboard = stop.KeyboardFd;
  Stopper stopper(pid, stop);
  while (outputOpen || !ended) {
    if (stop.EndRequested != nullptr && *stop.EndRequested != 0) stopper.Ask(result);
    stopper.KillWhenDue(result);
    pollfd pfds[2] = {{outputOpen ? readEnd.Get() : -1, POLLIN, 0},
                      {ended ? -1 : keyboard, POLLIN, 0}};
    const int ready = ::poll(pfds, 2, ended ? 0 : kQuietTickMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && pfds[1].revents != 0) {
      char keys[256];
      const ssize_t n = ::read(keyboard, keys, sizeof keys);
      if (n > 0 && IsStopKey(std::string_view(keys, static_cast<std::size_t>(n)))) {
        stopper.Ask(result);
      }
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        keyboard = -1;  // the terminal has gone: nobody waits for this tool any more
        stopper.Ask(result);
      }
    }
    if (ready > 0 && pfds[0].revents != 0) {
      const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        onOutput(std::string_view(buffer, static_cast<std::size_t>(n)));
        continue;
      }
      outputOpen = false;  // end of file, or an error: nothing more will come
    }
    if (ended) break;
    if (ready == 0) onOutput({});  // quiet: the caller may catch its display up
    pid_t w;
    do {
      w = ::waitpid(pid, &waitStatus, WNOHANG);
    } while (w < 0 && errno == EINTR);
    ended = (w == pid);
  }
  if (WIFSIGNALED(waitStatus)) result.Signal = WTERMSIG(waitStatus);
  result.ExitStatus = StatusOf(waitStatus);
  return result;
}

}  // namespace qf
