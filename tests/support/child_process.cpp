/*
 * Runs a program with fork and execve and gathers what it writes through non-blocking descriptors.
 * There is no reader thread: output_ and error_ grow only while WaitForLine or WaitExit runs,
 * since both go through Collect, which polls the open descriptors and drains those that are ready.
 * WaitExit also reaps the child and keeps its status in status_, and from then on the pid is no
 * longer used.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace qf::test {

namespace {

// Both ends of a pipe, or of a pseudo-terminal (read: master, write: its slave side).
struct Channel {
  qf::UniqueFd Read;
  qf::UniqueFd Write;
};

Channel OpenPipe() {
  int fds[2];
  // Close-on-exec keeps these descriptors out of the started program, which gets just the copies
  // dup2 makes, as those do not inherit the flag. A stray copy of a write end would hold off the
  // end of file.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  return {qf::UniqueFd(fds[0]), qf::UniqueFd(fds[1])};
}

Channel OpenTerminal() {
  // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal.
  qf::UniqueFd master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  // The slave side can be opened only after grantpt and unlockpt.
  if (!master || grantpt(master.Get()) != 0 || unlockpt(master.Get()) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  qf::UniqueFd slave(open(ptsname(master.Get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave) {
    throw std::runtime_error("cannot open the pseudo-terminal's slave side");
  }
  return {std::move(master), std::move(slave)};
}

// Reads what fd holds into text; closes fd at its end (end of file, or EIO once a terminal's
// last writer is gone).
void Drain(qf::UniqueFd& fd, std::string& text) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(fd.Get(), buffer, sizeof buffer);
    if (count > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
    } else if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
      return;
    } else {
      fd.Close();
      return;
    }
  }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
  Channel out = options.OutputOnTerminal ? OpenTerminal() : OpenPipe();
  Channel err = options.SeparateError ? OpenPipe() : Channel{};
  // Unless kept apart, stderr shares stdout's descriptor, so both land in one text in the order
  // written.
  const int errWrite = options.SeparateError ? err.Write.Get() : out.Write.Get();

  // Everything the child needs is made before fork.
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  std::vector<char*> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    env.push_back(*entry);
  }
  for (const std::string& entry : options.Environment) {
    env.push_back(const_cast<char*>(entry.c_str()));
  }
  env.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) {
    throw std::runtime_error("fork failed");
  }
  // Between fork and execve the child makes only async-signal-safe calls; another thread may have
  // held the heap's lock at the fork, so allocating here could hang.
  if (pid_ == 0) {
    if (options.CloseOutput) {
      close(STDOUT_FILENO);
    } else {
      dup2(out.Write.Get(), STDOUT_FILENO);
    }
    if (options.CloseError) {
      close(STDERR_FILENO);
    } else {
      dup2(errWrite, STDERR_FILENO);
    }
    // execve does not search PATH, so argv[0] must be a path. If it fails, _exit leaves with 127
    // without flushing stdio buffers copied from the parent.
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
  pipe_ = std::move(out.Read);
  // Drain reads until nothing is left, which would block on a quiet child without this flag.
  fcntl(pipe_.Get(), F_SETFL, O_NONBLOCK);
  if (options.SeparateError) {
    errorPipe_ = std::move(err.Read);
    fcntl(errorPipe_.Get(), F_SETFL, O_NONBLOCK);
  }
}

ChildProcess::~ChildProcess() {
  // A set status_ means the child has been reaped and its pid may belong to another process, so it
  // must not be signalled. Otherwise waitpid after the kill leaves no zombie.
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void ChildProcess::Collect(std::chrono::milliseconds timeout) {
  pollfd entries[2];
  std::pair<qf::UniqueFd*, std::string*> sinks[2];
  nfds_t count = 0;
  for (auto [fd, text] : {std::pair{&pipe_, &output_}, std::pair{&errorPipe_, &error_}}) {
    if (fd->Valid()) {
      entries[count] = {fd->Get(), POLLIN, 0};
      sinks[count++] = {fd, text};
    }
  }
  // With both descriptors closed count is 0 and poll just sleeps for the timeout, which keeps the
  // waiting loops from spinning.
  if (poll(entries, count, static_cast<int>(timeout.count())) <= 0) {
    return;
  }
  for (nfds_t i = 0; i < count; ++i) {
    // Any event counts, not just POLLIN: a hang-up must reach Drain too, so that it closes the
    // descriptor.
    if (entries[i].revents != 0) {
      Drain(*sinks[i].first, *sinks[i].second);
    }
  }
}

std::optional<std::string> ChildProcess::WaitForLine(const std::string& prefix,
                                                     std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::size_t start = 0;
    // Searches all output from its start, so a line that came before the call is found as well.
    for (std::size_t end; (end = output_.find('\n', start)) != std::string::npos; start = end + 1) {
      if (output_.compare(start, prefix.size(), prefix) == 0) {
        return output_.substr(start, end - start);
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || WaitExit(std::chrono::milliseconds(0))) {
      return std::nullopt;
    }
    // Waits in slices of at most 50 ms, so that the child's exit is noticed soon.
    Collect(std::min(left, std::chrono::milliseconds(50)));
  }
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // A child ended by SIGTERM (15) gives 143, by SIGKILL (9) 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      // The child's last bytes may still be in the pipe when it is reaped.
      Collect(std::chrono::milliseconds(0));
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::nullopt;
    }
    Collect(std::chrono::milliseconds(20));  // returns early when output arrives
  }
  return status_;
}

void ChildProcess::Signal(int number) {
  if (!status_) {
    kill(pid_, number);
  }
}

}  // namespace qf::test
