/*
 * Keeps the cycle count in a shared mapping of the file, so each update is a memory store without
 * a system call.
 */
#include "simuno/sim_clock_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

#include "common/unique_fd.h"

namespace simuno {

SimClockFile::SimClockFile(const std::string& path) {
  qf::UniqueFd file(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  // Truncation left the file empty; touching a mapped page wholly past its end would raise SIGBUS.
  if (!file || ftruncate(file.Get(), sizeof(std::uint64_t)) != 0) {
    throw std::runtime_error("cannot create " + path);
  }
  void* mapping =
      mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, file.Get(), 0);
  if (mapping == MAP_FAILED) {
    throw std::runtime_error("cannot map " + path);
  }
  cycle_ = static_cast<std::uint64_t*>(mapping);
}

SimClockFile::~SimClockFile() { munmap(cycle_, sizeof(std::uint64_t)); }

void SimClockFile::Publish(std::uint64_t cycle) {
  // Atomic so no reader sees half a count.
  std::atomic_ref<std::uint64_t>(*cycle_).store(cycle, std::memory_order_relaxed);
}

}  // namespace simuno
