// The simulated Uno: libsimavr running an ATmega328P at 16 MHz, its serial port, and the
// target model on the shield's SPI lines (uno_spi.h): reset D10 (PB2), MOSI D11 (PB3),
// MISO D12 (PB4), SCK D13 (PB5).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simuno/serial_wire.h"
#include "simuno/target_model.h"
#include "simuno/uno_spi.h"

struct avr_t;
struct avr_irq_t;
struct avr_uart_t;

namespace simuno {

class SimUno {
 public:
  static constexpr double kClockHz = 16e6;

  // Loads an ELF or Intel HEX file (by its name's ending; none when empty) and, with
  // bootLoader, the Uno's own boot loader with the Uno's fuses; throws std::runtime_error.
  SimUno(const std::string& firmwarePath, bool bootLoader);
  ~SimUno();
  SimUno(const SimUno&) = delete;
  SimUno& operator=(const SimUno&) = delete;

  // The model on the shield; nullptr leaves the shield empty (its lines float).
  void AttachTarget(TargetModel* target);
  void OnUartOutput(std::function<void(std::uint8_t)> sink) { uartSink_ = std::move(sink); }
  // UART0 receive side: false while the firmware has not enabled its receiver yet (just
  // after a restart) or the simulated UART's input queue is full.
  bool UartAcceptsInput() const;
  void UartInput(std::uint8_t byte);
  // The frame UART0 sends and samples as its registers now set it: baud rate (UBRR0, U2X0),
  // character size, parity and stop bits.
  FrameFormat UartFrame() const;
  // simavr times its UART's bytes with a parity bit counted always, and only from the last
  // write to UBRR0; this gives them the frame's own length again.
  void MatchUartByteTime();

  // Runs one instruction; false once the firmware has crashed or stopped.
  bool Step();
  bool Crashed() const;
  std::uint64_t Cycle() const;
  // The simulated MCU, for shield wiring that needs pins of its own (pic_shield_wiring.h).
  avr_t* Core() const { return avr_; }
  // The reset a program opening the serial port gives a real Uno (an external reset).
  void Reset();
  // The whole flash, as the Uno would keep it over a power cycle.
  std::vector<std::uint8_t> Flash() const;
  // What the Uno does on the target lines, e.g. "D10=low D11=input D12=pullup D13=high ...":
  // high or low where it drives the line, input or pullup where it does not.
  std::string PinReport() const;

 private:
  // Loads an image into flash; with dropPastTheEnd, data past the end of flash is left out
  // and counted (the return value), else it fails the load.
  std::size_t Load(const std::string& path, bool dropPastTheEnd = false);
  static void UartOutput(avr_irq_t* irq, std::uint32_t value, void* param);
  static void UartXon(avr_irq_t* irq, std::uint32_t value, void* param);
  static void UartXoff(avr_irq_t* irq, std::uint32_t value, void* param);

  void ClearUartFlags();

  avr_t* avr_ = nullptr;
  avr_irq_t* uartIn_ = nullptr;
  avr_uart_t* uart_ = nullptr;
  std::function<void(std::uint8_t)> uartSink_;
  bool uartXon_ = true;
  std::unique_ptr<UnoSpi> spi_;
};

}  // namespace simuno
