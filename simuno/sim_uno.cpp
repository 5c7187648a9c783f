#include "sim_uno.h"

#include <cstdio>
#include <cstdarg>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <avr_ioport.h>
#include <avr_spi.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_elf.h>
#include <sim_hex.h>
#include <sim_irq.h>
}

namespace simuno {
namespace {

// ATmega328P data-space addresses of the SPI registers.
constexpr unsigned kSpcr = 0x4C;
constexpr unsigned kSpsr = 0x4D;
// UCSR0B and its receiver enable bit.
constexpr unsigned kUcsr0b = 0xC1;
constexpr std::uint8_t kRxen0 = 1 << 4;

// Only simavr's errors reach stderr; its chatter would mix with the bench's own lines.
void quietLogger(avr_t*, const int level, const char* format, va_list args) {
  if (level <= LOG_ERROR) {
    std::vfprintf(stderr, format, args);
  }
}

// The bench paces simulated time itself; simavr's own sleeping would only distort it.
void noSleep(avr_t*, avr_cycle_count_t) {}

bool endsWith(const std::string& text, const char* suffix) {
  const std::size_t length = std::strlen(suffix);
  return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

}  // namespace

SimUno::SimUno(const std::string& firmwarePath) {
  avr_global_logger_set(quietLogger);
  avr_ = avr_make_mcu_by_name("atmega328p");
  if (!avr_ || avr_init(avr_) != 0) {
    throw std::runtime_error("simavr has no ATmega328P");
  }
  if (endsWith(firmwarePath, ".hex") || endsWith(firmwarePath, ".ihex")) {
    ihex_chunk_p chunks = nullptr;
    const int count = read_ihex_chunks(firmwarePath.c_str(), &chunks);
    if (count <= 0) {
      throw std::runtime_error("cannot read " + firmwarePath);
    }
    for (int i = 0; i < count; ++i) {
      avr_loadcode(avr_, chunks[i].data, chunks[i].size, chunks[i].baseaddr);
    }
    free_ihex_chunks(chunks);
  } else {
    static elf_firmware_t firmware;  // large; one per process is all the bench needs
    std::memset(&firmware, 0, sizeof firmware);
    if (elf_read_firmware(firmwarePath.c_str(), &firmware) != 0) {
      throw std::runtime_error("cannot read " + firmwarePath);
    }
    avr_load_firmware(avr_, &firmware);
  }
  avr_->frequency = static_cast<std::uint32_t>(kClockHz);
  avr_->sleep = noSleep;
  clearUartFlags();

  avr_irq_t* uart = avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), 0);
  uartIn_ = uart + UART_IRQ_INPUT;
  avr_irq_register_notify(uart + UART_IRQ_OUTPUT, uartOutput, this);
  avr_irq_register_notify(uart + UART_IRQ_OUT_XON, uartXon, this);
  avr_irq_register_notify(uart + UART_IRQ_OUT_XOFF, uartXoff, this);

  avr_irq_t* spi = avr_io_getirq(avr_, AVR_IOCTL_SPI_GETIRQ(0), 0);
  spiIn_ = spi + SPI_IRQ_INPUT;
  avr_irq_register_notify(spi + SPI_IRQ_OUTPUT, spiOutput, this);

  avr_irq_t* portB = avr_io_getirq(avr_, AVR_IOCTL_IOPORT_GETIRQ('B'), 0);
  misoPin_ = portB + IOPORT_IRQ_PIN4;
  avr_irq_register_notify(portB + IOPORT_IRQ_PIN2, resetPin, this);
  avr_irq_register_notify(portB + IOPORT_IRQ_PIN3, mosiPin, this);
  avr_irq_register_notify(portB + IOPORT_IRQ_PIN5, sckPin, this);
  driveMiso(true);
}

SimUno::~SimUno() {
  if (avr_) {
    avr_terminate(avr_);
  }
}

void SimUno::clearUartFlags() {
  // POLL_SLEEP would slow the simulation whenever the firmware polls an empty receiver, and
  // STDIO would copy the firmware's output to our stdout.
  std::uint32_t flags = 0;
  avr_ioctl(avr_, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
  flags &= ~static_cast<std::uint32_t>(AVR_UART_FLAG_POLL_SLEEP | AVR_UART_FLAG_STDIO);
  avr_ioctl(avr_, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
}

void SimUno::attachTarget(TargetModel* target) {
  target_ = target;
  if (target_) {
    target_->resetLine(false, cycle());
    bitbang_.loadMiso(target_->nextMisoByte(cycle()), true);
    driveMiso(bitbang_.miso());
  }
}

bool SimUno::uartAcceptsInput() const { return uartXon_ && (avr_->data[kUcsr0b] & kRxen0) != 0; }

void SimUno::uartInput(std::uint8_t byte) { avr_raise_irq(uartIn_, byte); }

bool SimUno::step() {
  const int state = avr_run(avr_);
  return state != cpu_Done && state != cpu_Crashed;
}

bool SimUno::crashed() const { return avr_->state == cpu_Crashed; }

std::uint64_t SimUno::cycle() const { return avr_->cycle; }

void SimUno::reset() {
  avr_reset(avr_);
  clearUartFlags();
  uartXon_ = true;
  // The Uno's pins go high-impedance; the AT89S's reset pin has a pull-down, so it runs.
  sck_ = false;
  mosi_ = false;
  bitbang_.resync();
  if (target_) {
    target_->resetLine(false, cycle());
    bitbang_.loadMiso(target_->nextMisoByte(cycle()), true);
  }
  misoLevel_ = -1;
  driveMiso(target_ ? bitbang_.miso() : true);
}

bool SimUno::hardwareSpiEnabled() const { return (avr_->data[kSpcr] & 0x40) != 0; }

void SimUno::driveMiso(bool level) {
  if (misoLevel_ != static_cast<int>(level)) {
    misoLevel_ = level;
    avr_raise_irq(misoPin_, level ? 1 : 0);
  }
}

void SimUno::hardwareSpiByte(std::uint8_t value) {
  // simavr reports the byte when the transfer ends; its start is eight SCK periods earlier.
  static constexpr std::uint64_t kDividers[] = {4, 16, 64, 128};
  const std::uint8_t spcr = avr_->data[kSpcr];
  std::uint64_t divider = kDividers[spcr & 0x03];
  if (avr_->data[kSpsr] & 0x01) {
    divider /= 2;
  }
  SpiByteTiming timing;
  timing.endCycle = cycle();
  timing.startCycle = timing.endCycle >= 8 * divider ? timing.endCycle - 8 * divider : 0;
  timing.shortestHalfPeriod = divider / 2;
  timing.spiMode = (spcr >> 2) & 0x03;
  std::uint8_t miso = 0xFF;
  if (target_) {
    miso = target_->nextMisoByte(timing.startCycle);
    target_->mosiByte(value, timing);
  }
  avr_raise_irq(spiIn_, miso);
}

void SimUno::bitbangEdge(bool high) {
  if (high == sck_) {
    return;
  }
  sck_ = high;
  if (!target_ || hardwareSpiEnabled()) {
    return;
  }
  if (high) {
    if (auto byte = bitbang_.rise(cycle(), mosi_)) {
      target_->mosiByte(byte->value, byte->timing);
      bitbang_.loadMiso(target_->nextMisoByte(cycle()), false);
    }
  } else {
    bitbang_.fall(cycle());
    driveMiso(bitbang_.miso());
  }
}

void SimUno::uartOutput(avr_irq_t*, std::uint32_t value, void* param) {
  auto* self = static_cast<SimUno*>(param);
  if (self->uartSink_) {
    self->uartSink_(static_cast<std::uint8_t>(value));
  }
}

void SimUno::uartXon(avr_irq_t*, std::uint32_t, void* param) { static_cast<SimUno*>(param)->uartXon_ = true; }

void SimUno::uartXoff(avr_irq_t*, std::uint32_t, void* param) { static_cast<SimUno*>(param)->uartXon_ = false; }

void SimUno::spiOutput(avr_irq_t*, std::uint32_t value, void* param) {
  static_cast<SimUno*>(param)->hardwareSpiByte(static_cast<std::uint8_t>(value));
}

void SimUno::resetPin(avr_irq_t*, std::uint32_t value, void* param) {
  auto* self = static_cast<SimUno*>(param);
  if (!self->target_) {
    return;
  }
  self->target_->resetLine(value != 0, self->cycle());
  self->bitbang_.resync();
  self->bitbang_.loadMiso(self->target_->nextMisoByte(self->cycle()), true);
  self->driveMiso(self->bitbang_.miso());
}

void SimUno::mosiPin(avr_irq_t*, std::uint32_t value, void* param) { static_cast<SimUno*>(param)->mosi_ = value != 0; }

void SimUno::sckPin(avr_irq_t*, std::uint32_t value, void* param) { static_cast<SimUno*>(param)->bitbangEdge(value != 0); }

}  // namespace simuno
