#include "hexmulen/adapter_link.h"

#include <string>

#include "common/printable_text.h"
#include "hexmulen/device_table.h"
#include "hexmulen/hex_text.h"

namespace hexmulen {
namespace {

using std::chrono::milliseconds;

constexpr std::uint8_t kCmdErase = '1';
constexpr std::uint8_t kCmdSetEnd = '3';
constexpr std::uint8_t kCmdReset = '4';
constexpr std::uint8_t kCmdWrite = '6';
constexpr std::uint8_t kCmdRead = '7';
constexpr std::uint8_t kCmdIdentify = '8';

// The pacing the adapter firmware was built for; arduino/mcs51/README.md ("Identification",
// "Writing and the flasher's pacing") shows what each pause leaves the firmware time to do.
constexpr milliseconds kCommandPause{83};
constexpr milliseconds kAddressDigitPause{150};
constexpr milliseconds kWriteStartPause{150};
constexpr milliseconds kBytePause{2};
constexpr milliseconds kPagePause{48};
constexpr milliseconds kDrainPause{200};
constexpr milliseconds kOneMs{1};
// The restart holds RST high 10 ms before it answers.
constexpr milliseconds kRestartAnswer{100};
constexpr int kIdentifyAttempts = 500;

std::string AddressText(std::uint16_t address) { return "0x" + HexWord(address); }

}  // namespace

AdapterLink::AdapterLink(qf::ByteLink& link, AdapterLimits limits) : link_(link), limits_(limits) {}

void AdapterLink::Pause(milliseconds duration) {
  // Counted from now, never from where an earlier pause should have ended: a late wake-up
  // lengthens its own pause and shortens none after it, since the adapter has no other flow
  // control than these pauses. The link ends each sleep close to its deadline.
  link_.SleepUntil(link_.Now() + duration);
}

void AdapterLink::Purge() { link_.Purge(); }

bool AdapterLink::Fail(std::string problem) {
  problem_ = std::move(problem);
  return false;
}

bool AdapterLink::LinkHolds() {
  if (const auto failure = link_.Failure()) {
    return Fail("lost the connection to the adapter (" + *failure + ")");
  }
  return true;
}

bool AdapterLink::Send(std::span<const std::uint8_t> bytes) {
  link_.Send(bytes);
  return LinkHolds();
}

std::optional<std::uint8_t> AdapterLink::ReceiveAnswer() {
  const auto deadline = link_.Now() + limits_.Answer;
  for (auto now = link_.Now(); now < deadline; now = link_.Now()) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - now);
    const auto byte = link_.Receive(left);
    if (!LinkHolds()) return std::nullopt;
    // A 0 byte cannot be told from no byte in this protocol.
    if (byte && *byte != 0) return byte;
  }
  return std::nullopt;
}

bool AdapterLink::DrainInput() {
  // All that is pending goes at once: the rest of a read for a run that was killed can be
  // thousands of characters, still coming for a second or two.
  int pauses = 0;
  while (link_.Pending() > 0) {
    link_.Purge();
    if (++pauses > limits_.DrainPauses) {
      return Fail("the adapter keeps sending; is the MCS51 programmer firmware installed?");
    }
    Pause(kDrainPause);
  }
  return true;
}

bool AdapterLink::WaitForAnswer() {
  if (link_.WaitForInput(limits_.Answer)) return true;
  if (!LinkHolds()) return false;
  return Fail("the adapter did not echo the address within " +
              std::to_string(limits_.Answer.count()) + " ms");
}

bool AdapterLink::SendHexByte(std::uint8_t value) {
  // In one write: no pause between the two characters, and one system call less in every
  // byte's 2 ms.
  const std::uint8_t digits[] = {static_cast<std::uint8_t>(HexDigit(value >> 4)),
                                 static_cast<std::uint8_t>(HexDigit(value))};
  return Send(digits);
}

bool AdapterLink::SendAddress(std::uint16_t address) {
  for (int shift = 12; shift >= 0; shift -= 4) {
    if (!Send(HexDigit(address >> shift))) return false;
    Pause(kAddressDigitPause);
  }
  return WaitForAnswer();
}

std::optional<std::uint8_t> AdapterLink::IdentifyTarget() {
  if (!Send(kCmdIdentify)) return std::nullopt;
  Pause(kCommandPause);
  std::uint8_t first = 0;
  for (int attempt = 0; attempt < kIdentifyAttempts && first == 0; ++attempt) {
    first = link_.Receive(kOneMs).value_or(0);
  }
  std::uint8_t second = 0;
  int attempts = 0;
  while (attempts < kIdentifyAttempts) {
    ++attempts;
    second = link_.Receive(kOneMs).value_or(0);
    if (second != 0) break;
  }
  // Kept from the adapter's original host: a character on the very last
  // attempt still counts as no answer.
  if (attempts == kIdentifyAttempts) return kNoAnswer;
  Pause(kBytePause);
  return DecimalPairValue(static_cast<char>(first), static_cast<char>(second));
}

bool AdapterLink::ResetTarget() {
  Pause(kCommandPause);
  if (!Send(kCmdReset)) return false;
  Pause(kBytePause);
  return true;
}

void AdapterLink::AwaitRestart() {
  const auto deadline = link_.Now() + kRestartAnswer;
  for (auto now = link_.Now(); now < deadline; now = link_.Now()) {
    if (link_.Receive(std::chrono::ceil<milliseconds>(deadline - now)).value_or(0) == kCmdReset)
      return;
  }
}

bool AdapterLink::WriteFlash(const FlashImage& image, std::uint16_t lastAddress,
                             std::uint8_t deviceCode, const ProgressReport& report) {
  if (!DrainInput() || !Send(kCmdErase)) return false;
  // Two command pauses, 166 ms, as the firmware expects them after `1`: the `3` and the
  // address then wait in its receive ring until the erase (up to 520 ms) is over.
  Pause(kCommandPause);
  Pause(kCommandPause);
  // The adapter answers at once, then erases; what is sent next waits in its buffer until
  // the erase is over. The answer is only counted: one still on its way would arrive among
  // the echoes counted below and stand in for a missing one, so it is due then.
  const bool eraseAnswered = link_.Receive(kOneMs).has_value();

  const unsigned byteCount = static_cast<unsigned>(lastAddress) + 1;
  const auto start = link_.Now();
  auto tell = [&](TransferProgress::Stage stage, std::size_t done) {
    if (report) report({stage, done, byteCount, link_.Now() - start});
  };
  tell(TransferProgress::Stage::kStarted, 0);
  if (!Send(kCmdSetEnd)) return false;
  Pause(kCommandPause);
  if (!SendAddress(lastAddress)) return false;
  Pause(kCommandPause);
  if (!Send(kCmdWrite)) return false;
  Pause(kWriteStartPause);

  // Every character from the end address on comes back: its four digits, then two per byte.
  // Only once all have come is the last byte known to have reached the adapter.
  EchoCount echoes{.Due = 4 + 2 * std::size_t{byteCount} + (eraseAnswered ? 0 : 1),
                   .LastHeard = link_.Now()};
  for (unsigned address = 0; address <= lastAddress; ++address) {
    if (!SendHexByte(image.Bytes[address])) return false;
    Pause(kBytePause);
    // Two quick looks, one per echoed character; whatever is late is taken at the next byte.
    for (int look = 0; look < 2; ++look) {
      if (!TakeEcho(echoes, kOneMs)) return false;
    }
    if (link_.Now() - echoes.LastHeard > limits_.Answer) {
      return Fail("the adapter stopped answering while writing address " +
                  AddressText(static_cast<std::uint16_t>(address)));
    }
    if (NeedsPagePause(deviceCode, static_cast<std::uint16_t>(address))) Pause(kPagePause);
    tell(TransferProgress::Stage::kUnits, address + 1);
  }
  while (echoes.Received < echoes.Due) {
    const auto silent = link_.Now() - echoes.LastHeard;
    if (silent > limits_.Answer) {
      const std::size_t others = echoes.Due - 2 * std::size_t{byteCount};
      const std::size_t bytesEchoed = echoes.Received > others ? (echoes.Received - others) / 2 : 0;
      return Fail("the adapter echoed only " + std::to_string(bytesEchoed) + " of " +
                  std::to_string(byteCount) + " bytes; the write did not complete");
    }
    if (!TakeEcho(echoes, std::chrono::ceil<milliseconds>(limits_.Answer - silent) + kOneMs))
      return false;
  }

  tell(TransferProgress::Stage::kFinished, byteCount);
  link_.Purge();
  return true;
}

bool AdapterLink::TakeEcho(EchoCount& echoes, milliseconds timeout) {
  const bool heard = link_.Receive(timeout).has_value();
  if (!LinkHolds()) return false;
  if (heard) {
    ++echoes.Received;
    echoes.LastHeard = link_.Now();
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> AdapterLink::ReadFlash(const ProgressReport& report) {
  const auto start = link_.Now();
  std::size_t size = 0;
  auto tell = [&](TransferProgress::Stage stage, std::size_t done) {
    if (report) report({stage, done, size, link_.Now() - start});
  };
  if (!Send(kCmdRead)) return std::nullopt;
  Pause(kCommandPause);

  std::string sizeText;
  for (int i = 0; i < 4; ++i) {
    const auto c = ReceiveAnswer();
    if (!c) {
      if (LinkHolds()) {
        Fail(sizeText.empty() ? "the adapter did not answer the read command"
                              : "the adapter stopped while sending the chip size");
      }
      return std::nullopt;
    }
    sizeText += static_cast<char>(*c);
  }
  const auto high = HexPairValue(sizeText[0], sizeText[1]);
  const auto low = HexPairValue(sizeText[2], sizeText[3]);
  size = high && low ? *high * 256u + *low : 0;
  if (size == 0) {
    Fail("the adapter sent \"" + qf::PrintableText(sizeText) + "\" as the chip size");
    return std::nullopt;
  }
  tell(TransferProgress::Stage::kStarted, 0);

  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    const auto h = ReceiveAnswer();
    const auto l = h ? ReceiveAnswer() : std::nullopt;
    if (!l) {
      if (LinkHolds()) {
        Fail("the adapter stopped sending after " + std::to_string(i) + " of " +
             std::to_string(size) + " bytes");
      }
      return std::nullopt;
    }
    const auto value = HexPairValue(static_cast<char>(*h), static_cast<char>(*l));
    if (!value) {
      Fail("the adapter sent a garbled byte at address " +
           AddressText(static_cast<std::uint16_t>(i)));
      return std::nullopt;
    }
    bytes[i] = *value;
    tell(TransferProgress::Stage::kUnits, i + 1);
  }
  tell(TransferProgress::Stage::kFinished, size);
  return bytes;
}

}  // namespace hexmulen
