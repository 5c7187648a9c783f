#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace qf::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_ = fork();
  if (pid_ < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  pipe_.Reset(fds[0]);
  fcntl(pipe_.Get(), F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void ChildProcess::Collect(std::chrono::milliseconds timeout) {
  pollfd entry{pipe_.Get(), POLLIN, 0};
  if (poll(&entry, 1, static_cast<int>(timeout.count())) <= 0) {
    return;
  }
  char buffer[4096];
  ssize_t count;
  while ((count = read(pipe_.Get(), buffer, sizeof buffer)) > 0) {
    output_.append(buffer, static_cast<std::size_t>(count));
  }
}

std::optional<std::string> ChildProcess::WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::size_t start = 0;
    for (std::size_t end; (end = output_.find('\n', start)) != std::string::npos; start = end + 1) {
      if (output_.compare(start, prefix.size(), prefix) == 0) {
        return output_.substr(start, end - start);
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || WaitExit(std::chrono::milliseconds(0))) {
      return std::nullopt;
    }
    Collect(std::min(left, std::chrono::milliseconds(50)));
  }
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
