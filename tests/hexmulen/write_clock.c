// write_clock: preloaded into hexmulen by the timing tests and the benchmark. For every byte
// written to a descriptor above 2 (the serial port) it keeps the CLOCK_MONOTONIC time just
// before the write() call, and at exit it writes them to the file named by $QF_WRITE_CLOCK,
// one line each: "<nanoseconds> <byte as 2 hex digits>". The times are taken in the
// flasher's own thread, so a busy machine can delay the next write but cannot make the gap
// before it look shorter than the flasher made it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

enum { kCapacity = 1 << 18 };  // two characters for each of 64 Ki bytes, and the commands

struct Entry {
  long long ns;
  unsigned char byte;
};

static struct Entry entries[kCapacity];
static size_t count;

ssize_t write(int fd, const void* buffer, size_t size) {
  static ssize_t (*real_write)(int, const void*, size_t);
  if (!real_write) real_write = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  if (fd > 2) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
    for (size_t i = 0; i < size && count < kCapacity; ++i) {
      entries[count].ns = ns;
      entries[count].byte = ((const unsigned char*)buffer)[i];
      ++count;
    }
  }
  return real_write(fd, buffer, size);
}

__attribute__((destructor)) static void write_clock_save(void) {
  const char* path = getenv("QF_WRITE_CLOCK");
  if (!path) return;
  const size_t kept = count;  // the file's own writes come on top
  FILE* out = fopen(path, "w");
  if (!out) return;
  for (size_t i = 0; i < kept; ++i) fprintf(out, "%lld %02X\n", entries[i].ns, entries[i].byte);
  fclose(out);
}
