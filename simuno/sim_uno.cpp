#include "simuno/sim_uno.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_elf.h>
#include <sim_irq.h>
}

#include "simuno/atmega328p_registers.h"
#include "simuno/intel_hex_file.h"
#include "simuno/isp_core.h"

namespace simuno {
namespace {

using namespace atmega328p;

// Only simavr's errors reach stderr; its chatter would mix with the bench's own lines.
void QuietLogger(avr_t*, const int level, const char* format, va_list args) {
  if (level <= LOG_ERROR) {
    std::vfprintf(stderr, format, args);
  }
}

// The bench paces simulated time itself; simavr's own sleeping would only distort it.
void NoSleep(avr_t*, avr_cycle_count_t) {}

// The optiboot image Debian's arduino-core-avr ships for the Uno, found when simuno is built.
constexpr const char* kBootLoaderHex = UNO_BOOT_LOADER_HEX;
constexpr avr_flashaddr_t kBootSectionStart = 0x7E00;
constexpr std::uint8_t kUnoLowFuse = 0xFF;
constexpr std::uint8_t kUnoHighFuse = 0xDE;  // BOOTSZ = 11 (256 words), BOOTRST programmed
constexpr std::uint8_t kUnoExtendedFuse = 0xFD;

bool EndsWith(const std::string& text, const char* suffix) {
  const std::size_t length = std::strlen(suffix);
  return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

}  // namespace

SimUno::SimUno(const std::string& firmwarePath, bool bootLoader) {
  avr_global_logger_set(QuietLogger);
  avr_ = avr_make_mcu_by_name("atmega328p");
  if (!avr_ || avr_init(avr_) != 0) {
    throw std::runtime_error("simavr has no ATmega328P");
  }
  if (!firmwarePath.empty()) {
    Load(firmwarePath);
  }
  if (bootLoader) {
    if (std::strlen(kBootLoaderHex) == 0) {
      throw std::runtime_error(
          "no boot loader image: Debian's arduino-core-avr was missing when simuno was built");
    }
    // Debian's build comes out 532 bytes, 20 more than the 512-byte boot section: its last
    // two functions lie past the end of the 32 KiB flash, where no chip can hold them. They
    // are left out; calls to them wrap to the application's first vectors, as the program
    // counter wraps on the chip (simavr's does too).
    const std::size_t lost = Load(kBootLoaderHex, true);
    if (lost > 0) {
      std::fprintf(stderr,
                   "simuno: the boot loader image has %zu bytes past the end of flash; left out\n",
                   lost);
    }
    // As on the Uno: the smallest boot section (256 words from word 3F00) with BOOTRST
    // programmed, so every reset starts the boot loader.
    avr_->fuse[AVR_FUSE_LOW] = kUnoLowFuse;
    avr_->fuse[AVR_FUSE_HIGH] = kUnoHighFuse;
    avr_->fuse[AVR_FUSE_EXT] = kUnoExtendedFuse;
    avr_->reset_pc = kBootSectionStart;
    avr_->pc = kBootSectionStart;
  }
  // Code the boot loader writes runs wherever it lands.
  avr_->codeend = avr_->flashend;
  avr_->data[kMcusr] = kPorf;
  avr_->frequency = static_cast<std::uint32_t>(kUnoClockHz);
  avr_->sleep = NoSleep;
  ClearUartFlags();

  avr_irq_t* uart = avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), 0);
  uartIn_ = uart + UART_IRQ_INPUT;
  avr_irq_register_notify(uart + UART_IRQ_OUTPUT, UartOutput, this);
  avr_irq_register_notify(uart + UART_IRQ_OUT_XON, UartXon, this);
  avr_irq_register_notify(uart + UART_IRQ_OUT_XOFF, UartXoff, this);

  for (avr_io_t* io = avr_->io_port; io; io = io->next) {
    if (io->irq_ioctl_get == AVR_IOCTL_UART_GETIRQ('0')) {
      uart_ = reinterpret_cast<avr_uart_t*>(io);  // the io is the port's first member
    }
  }
  if (!uart_) {
    throw std::runtime_error("simavr's ATmega328P has no UART0");
  }

  spi_ = std::make_unique<UnoSpi>(avr_);
}

std::size_t SimUno::Load(const std::string& path, bool dropPastTheEnd) {
  if (EndsWith(path, ".hex") || EndsWith(path, ".ihex")) {
    std::string error;
    const auto bytes = ReadIntelHex(path, error);
    if (!bytes) {
      throw std::runtime_error(error);
    }
    std::size_t dropped = 0;
    for (const auto& [address, value] : *bytes) {
      if (address <= avr_->flashend) {
        avr_->flash[address] = value;
      } else if (dropPastTheEnd) {
        ++dropped;
      } else {
        throw std::runtime_error(path + " has data beyond the flash");
      }
    }
    return dropped;
  }
  static elf_firmware_t firmware;  // large; one per process is all the bench needs
  std::memset(&firmware, 0, sizeof firmware);
  if (elf_read_firmware(path.c_str(), &firmware) != 0) {
    throw std::runtime_error("cannot read " + path);
  }
  avr_load_firmware(avr_, &firmware);
  return 0;
}

std::vector<std::uint8_t> SimUno::Flash() const {
  return {avr_->flash, avr_->flash + avr_->flashend + 1};
}

SimUno::~SimUno() {
  if (avr_) {
    avr_terminate(avr_);
  }
}

void SimUno::ClearUartFlags() {
  // POLL_SLEEP would slow the simulation whenever the firmware polls an empty receiver, and
  // STDIO would copy the firmware's output to our stdout.
  std::uint32_t flags = 0;
  avr_ioctl(avr_, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
  flags &= ~static_cast<std::uint32_t>(AVR_UART_FLAG_POLL_SLEEP | AVR_UART_FLAG_STDIO);
  avr_ioctl(avr_, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
}

void SimUno::AttachTarget(TargetModel* target) { spi_->AttachTarget(target); }

bool SimUno::UartAcceptsInput() const { return uartXon_ && (avr_->data[kUcsr0b] & kRxen0) != 0; }

void SimUno::UartInput(std::uint8_t byte) { avr_raise_irq(uartIn_, byte); }

FrameFormat SimUno::UartFrame() const {
  const std::uint8_t* data = avr_->data;
  const unsigned ubrr = data[kUbrr0l] | ((data[kUbrr0h] & 0x0F) << 8);
  FrameFormat frame;
  frame.BitCycles = (ubrr + 1.0) * ((data[kUcsr0a] & kU2x0) ? 8 : 16);
  const unsigned size = ((data[kUcsr0b] & kUcsz02) ? 4 : 0) | ((data[kUcsr0c] & kUcsz01) ? 2 : 0) |
                        ((data[kUcsr0c] & kUcsz00) ? 1 : 0);
  frame.DataBits = size <= 3   ? 5 + static_cast<int>(size)
                   : size == 7 ? 9
                               : 8;  // 4 to 6 are reserved
  frame.Parity = (data[kUcsr0c] & kUpm01) != 0;
  frame.OddParity = (data[kUcsr0c] & kUpm00) != 0;
  frame.StopBits = (data[kUcsr0c] & kUsbs0) ? 2 : 1;
  return frame;
}

void SimUno::MatchUartByteTime() {
  uart_->cycles_per_byte = static_cast<avr_cycle_count_t>(std::lround(UartFrame().FrameCycles()));
}

bool SimUno::Step() {
  const int state = avr_run(avr_);
  return state != cpu_Done && state != cpu_Crashed;
}

bool SimUno::Crashed() const { return avr_->state == cpu_Crashed; }

std::uint64_t SimUno::Cycle() const { return avr_->cycle; }

void SimUno::Reset() {
  avr_reset(avr_);
  avr_->data[kMcusr] |= kExtrf;
  ClearUartFlags();
  uartXon_ = true;
  spi_->Restarted();
}

std::string SimUno::PinReport() const {
  struct Line {
    const char* Name;
    unsigned PinRegister;
    int Bit;
  };
  static constexpr Line kLines[] = {{"D10", kPinb, 2}, {"D11", kPinb, 3}, {"D12", kPinb, 4},
                                    {"D13", kPinb, 5}, {"D2", kPind, 2},  {"D4", kPind, 4},
                                    {"D7", kPind, 7},  {"A1", kPinc, 1}};
  const std::uint8_t spcr = avr_->data[kSpcr];
  const bool master = (spcr & kSpe) && (spcr & kMstr);
  const bool slave = (spcr & kSpe) && !(spcr & kMstr);
  const bool pullUpsOff = avr_->data[kMcucr] & kPud;
  std::string report;
  for (const Line& line : kLines) {
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << line.Bit);
    bool output = avr_->data[line.PinRegister + 1] & mask;
    const bool high = avr_->data[line.PinRegister + 2] & mask;
    // The SPI unit takes some of port B's directions over (datasheet, "SPI Pin Overrides").
    if (line.PinRegister == kPinb && ((master && line.Bit == 4) || (slave && line.Bit != 4))) {
      output = false;
    }
    const char* state =
        output ? (high ? "high" : "low") : (high && !pullUpsOff ? "pullup" : "input");
    report += std::string(report.empty() ? "" : " ") + line.Name + "=" + state;
  }
  return report;
}

void SimUno::UartOutput(avr_irq_t*, std::uint32_t value, void* param) {
  auto* self = static_cast<SimUno*>(param);
  if (self->uartSink_) {
    self->uartSink_(static_cast<std::uint8_t>(value));
  }
}

void SimUno::UartXon(avr_irq_t*, std::uint32_t, void* param) {
  static_cast<SimUno*>(param)->uartXon_ = true;
}

void SimUno::UartXoff(avr_irq_t*, std::uint32_t, void* param) {
  static_cast<SimUno*>(param)->uartXon_ = false;
}

}  // namespace simuno
