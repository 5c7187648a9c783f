// The PIC model's memories and state written out for tests (--dump).
#include "simuno/pic_target.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "simuno/intel_hex_file.h"
#include "simuno/pic_target_internal.h"

namespace simuno {

using namespace pic;

// Everything is gathered in memory first and written at the end. The configuration words go
// through ReadConfigAt, so they appear as the chip would answer a read, while program_ and eeprom_
// are taken straight from the cells and show their content even when code or data protection would
// make a read return 0.
bool PicTarget::DumpMemories(const std::string& dir) const {
  // The last address to dump is 2007, 2008 with two configuration words, or the calibration word
  // if that lies higher. A part with one configuration word and no calibration word gets eight
  // entries, 2000 to 2007.
  std::uint16_t lastConfig = chip_.ConfigWords == 2 ? kConfigWord2 : kConfigWord;
  if (chip_.CalibrationAddress) {
    lastConfig = std::max(lastConfig, chip_.CalibrationAddress);
  }
  std::vector<std::uint16_t> config;
  for (std::uint16_t address = kConfigBase; address <= lastConfig; ++address) {
    config.push_back(ReadConfigAt(address));
  }

  std::vector<std::uint8_t> program;
  std::map<std::uint32_t, std::uint8_t> hex;
  std::string configText;
  // Words little-endian at twice their address, as PIC hex files have them; the EEPROM
  // bytes are words with a zero high byte.
  const auto addWord = [&hex](std::uint32_t address, std::uint16_t word) {
    // A word 3FFF at address 2007 becomes FF at byte address 400E and 3F at 400F.
    hex[address * 2] = static_cast<std::uint8_t>(word & 0xFF);
    hex[address * 2 + 1] = static_cast<std::uint8_t>(word >> 8);
  };
  for (std::size_t i = 0; i < program_.size(); ++i) {
    program.push_back(static_cast<std::uint8_t>(program_[i] & 0xFF));
    program.push_back(static_cast<std::uint8_t>(program_[i] >> 8));
    addWord(static_cast<std::uint32_t>(i), program_[i]);
  }
  for (std::size_t i = 0; i < config.size(); ++i) {
    configText += Hex(static_cast<unsigned>(kConfigBase + i)) + ' ' + Hex(config[i]) + '\n';
    addWord(static_cast<std::uint32_t>(kConfigBase + i), config[i]);
  }
  for (std::size_t i = 0; i < eeprom_.size(); ++i) {
    addWord(static_cast<std::uint32_t>(kEepromHexBase + i), eeprom_[i]);
  }

  std::ostringstream state;
  state << "chip " << chip_.Name << '\n';
  state << "device-id " << Hex(ReadConfigAt(kDeviceIdWord)) << '\n';
  // The OSCCAL word is the last program cell, which a bulk erase also clears; printing it beside
  // the factory value lets a test see whether it was put back.
  if (chip_.Osccal) {
    state << "osccal " << Hex(program_.back()) << " factory " << Hex(chip_.Osccal) << '\n';
    state << "bandgap " << Hex(ConfigCell(kConfigWord) & kBandgapBits) << " factory "
          << Hex(chip_.Bandgap) << '\n';
  }
  if (chip_.CalibrationAddress) {
    state << "calibration " << Hex(chip_.CalibrationAddress) << ' '
          << Hex(ConfigCell(chip_.CalibrationAddress)) << " factory " << Hex(chip_.CalibrationValue)
          << '\n';
  }
  state << "code-protect " << (CodeProtected() ? "on" : "off") << '\n';
  state << "data-protect " << (DataProtected() ? "on" : "off") << '\n';
  state << "vdd " << (vdd_ ? "on" : "off") << "\nmclr " << (vpp_ ? "vpp" : "low") << '\n';
  state << "program-mode " << (mode_ == Mode::Program ? "yes" : "no") << '\n';
  state << "program-mode-entries " << entries_ << '\n';

  bool written = WriteBinaryFile(dir + "/program.bin", program);
  // The write call stands before "&& written" so that it runs even after an earlier file failed;
  // the other way round, one failure would skip the files that follow.
  written = WriteBinaryFile(dir + "/eeprom.bin", eeprom_) && written;
  written = WriteTextFile(dir + "/config.txt", configText) && written;
  written = WriteIntelHex(dir + "/memory.hex", hex) && written;
  written = WriteTextFile(dir + "/state.txt", state.str()) && written;
  return refusals_.Write(dir) && written;
}

}  // namespace simuno
