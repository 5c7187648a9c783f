#include "frontend/os/backup_files.h"

#include <gtest/gtest.h>

#include <string>

namespace qf {
namespace {

// A manifest's digests must match what sha256sum prints for the same file.
TEST(Sha256Hex, AsSha256sumPrintsIt) {
  const struct {
    std::string Bytes;
    const char* Digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.Bytes), c.Digest) << c.Bytes;
}

}  // namespace
}  // namespace qf
