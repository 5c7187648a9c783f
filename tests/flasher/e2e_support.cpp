/*
 * Starts programs as child processes and gathers what they print, so that a test can judge a whole
 * run from outside. Spawn wires the child's output to the caller's descriptors; the caller then
 * closes its own write ends, or its reads would never come to end of file. FakeAdapter's
 * constructor returns once the adapter has named its terminal, and ReadAdapterLog is for after
 * Stop(), when the log is complete. RunHexmulen blocks until the child has ended and both of its
 * streams are drained.
 */
#include "e2e_support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace hexmulen::e2e {
namespace {

// No run may hang a test.
constexpr auto kRunLimit = std::chrono::seconds(45);

// Close-on-exec keeps the raw ends out of the children, which see just the copies Spawn makes.
// There is no destructor: whoever makes a Pipe closes both ends.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    read = fds[0];
    write = fds[1];
  }
};

// out or err -1: the program starts with that descriptor closed. extraEnv adds NAME=value
// entries to the environment.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int out, int err,
            const std::vector<std::string>& extraEnv = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const auto& [from, to] : {std::pair{out, STDOUT_FILENO}, std::pair{err, STDERR_FILENO}}) {
    if (from < 0) {
      posix_spawn_file_actions_addclose(&actions, to);
    } else {
      posix_spawn_file_actions_adddup2(&actions, from, to);
    }
  }
  // These arrays only borrow the strings' memory, so program, args and extraEnv must outlive the
  // posix_spawn call. Both end with the null pointer that exec expects.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (const auto& e : extraEnv) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns the error number itself instead of setting errno, hence strerror(rc).
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
  return pid;
}

}  // namespace

ScratchDir::ScratchDir() {
  char name[] = "/tmp/hexmulen-e2e-XXXXXX";
  if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
  path_ = name;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

FakeAdapter::FakeAdapter(std::vector<std::string> options) {
  Pipe out;
  pid_ = Spawn(FAKE_ADAPTER_PATH, options, out.write, STDERR_FILENO);
  ::close(out.write);
  // The first line names the pseudo-terminal.
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    struct pollfd pfd{out.read, POLLIN, 0};
    // The short wait brings the loop back to its deadline when the adapter stays silent.
    if (::poll(&pfd, 1, 100) <= 0) continue;
    char c;
    if (::read(out.read, &c, 1) != 1) break;
    line += c;
  }
  ::close(out.read);
  // The prefix test comes first, so back() is never called on an empty line. Stop() is called by
  // hand because the destructor does not run when a constructor throws.
  if (line.rfind("PTY ", 0) != 0 || line.back() != '\n') {
    Stop();
    throw std::runtime_error("fake adapter did not start: '" + line + "'");
  }
  // Drops the 4 characters of "PTY " and the newline: "PTY /dev/pts/5\n" has 15 characters, so 10
  // are kept from position 4, "/dev/pts/5".
  path_ = line.substr(4, line.size() - 5);
}

FakeAdapter::~FakeAdapter() {
  Stop();
}

void FakeAdapter::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Makes a second Stop(), such as the destructor's, do nothing; kill() with -1 would signal every
  // process it may reach.
  pid_ = -1;
}

std::vector<std::string> RunResult::OutLines() const {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

RunResult RunHexmulen(const std::vector<std::string>& args, RunOptions options) {
  Pipe err;
  int outRead = -1;
  int outWrite = -1;
  if (options.outOnTerminal) {
    outRead = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::grantpt(outRead);
    ::unlockpt(outRead);
    outWrite = ::open(::ptsname(outRead), O_RDWR | O_NOCTTY | O_CLOEXEC);
  } else {
    Pipe out;
    outRead = out.read;
    outWrite = out.write;
  }
  std::vector<std::string> env;
  if (!options.writeClock.empty()) {
    env = {std::string("LD_PRELOAD=") + WRITE_CLOCK_PATH, "QF_WRITE_CLOCK=" + options.writeClock};
  }
  const pid_t pid = Spawn(HEXMULEN_PATH, args, options.closeOut ? -1 : outWrite,
                          options.closeErr ? -1 : err.write, env);
  ::close(outWrite);
  ::close(err.write);

  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  // Both streams are polled together: a child blocked on a full stderr pipe would never finish its
  // stdout.
  struct pollfd fds[2] = {{outRead, POLLIN, 0}, {err.read, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  bool killed = false;
  while (open > 0) {
    if (!killed && std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    if (::poll(fds, 2, 200) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN, since a hang-up can come alone. A closed stream has fd
      // -1, which poll() skips.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(got));
      } else {  // end of file, or EIO once the terminal's last writer is gone
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal of its own also gives -1, as it has no exit status.
  result.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A line "1200 4f" becomes {1200, 'O'}. Reading stops at the first line that does not fit, and a
// file that cannot be opened gives an empty log.
std::vector<LoggedByte> ReadAdapterLog(const std::string& path) {
  std::vector<LoggedByte> log;
  std::ifstream in(path);
  std::int64_t ns;
  std::string hex;
  while (in >> ns >> hex) log.push_back({ns, static_cast<char>(std::stoi(hex, nullptr, 16))});
  return log;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace hexmulen::e2e
