// The test's end of the bench's serial port: raw, 115200 baud, 8N2, as the flasher sets it.
#pragma once

#include <chrono>
#include <string>

namespace simuno_test {

class SerialClient {
 public:
  explicit SerialClient(const std::string& path);  // check isOpen()
  ~SerialClient();
  SerialClient(const SerialClient&) = delete;
  SerialClient& operator=(const SerialClient&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  void send(const std::string& text);
  // Up to count characters, returning early once count have arrived or timeout has passed.
  std::string receive(std::size_t count, std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
};

}  // namespace simuno_test
