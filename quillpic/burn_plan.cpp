/*
 * Sorts the words of a HEX image into the device's memories before anything is sent. PlanBurn cuts
 * each memory's words into gapless blocks and counts the words that fit nowhere, while two
 * separate checks look for words too wide for their memory and for calibration words. The range
 * scans and the joining of blocks depend on the image being walked in ascending address order.
 */
#include "quillpic/burn_plan.h"

namespace quillpic {

std::vector<WriteBlock> BlocksInRange(const WordImage& image, const AddressRange& range) {
  std::vector<WriteBlock> blocks;
  for (auto it = image.lower_bound(range.First); it != image.end() && it->first <= range.Last;
       ++it) {
    // A word that does not directly follow the last block opens a new one: words at 0, 1, 2 and 5
    // give a block of three at 0 and a block of one at 5, as 0 + 3 is not 5.
    if (blocks.empty() || blocks.back().Address + blocks.back().Words.size() != it->first) {
      blocks.push_back({it->first, {}});
    }
    blocks.back().Words.push_back(it->second);
  }
  return blocks;
}

BurnPlan PlanBurn(const WordImage& image, const DeviceInfo& device, bool forceCalibration) {
  BurnPlan plan;
  if (device.Program) {
    if (device.Reserved && !forceCalibration) {
      // The calibration words keep what the chip holds; the rest of program memory is written.
      WordImage withoutReserved;
      for (auto it = image.lower_bound(device.Program->First);
           it != image.end() && it->first <= device.Program->Last; ++it) {
        if (!device.Reserved->Contains(it->first)) withoutReserved.insert(*it);
      }
      plan.Program = BlocksInRange(withoutReserved, *device.Program);
    } else {
      plan.Program = BlocksInRange(image, *device.Program);
    }
  }
  if (device.Data) plan.Data = BlocksInRange(image, *device.Data);
  if (device.Config) plan.Config = BlocksInRange(image, *device.Config);
  // Calibration words held back above lie in the program range, so they are not counted as
  // outside.
  for (const auto& [address, word] : image) {
    const bool inside = (device.Program && device.Program->Contains(address)) ||
                        (device.Data && device.Data->Contains(address)) ||
                        (device.Config && device.Config->Contains(address));
    if (!inside) ++plan.WordsOutside;
  }
  return plan;
}

bool HasCalibrationData(const WordImage& image, const DeviceInfo& device) {
  if (!device.Reserved) return true;
  for (auto it = image.lower_bound(device.Reserved->First);
       it != image.end() && it->first <= device.Reserved->Last; ++it) {
    if (it->second != device.ProgramOnes()) return true;
  }
  return false;
}

std::optional<WordTooWide> FindWordTooWide(const WordImage& image, const DeviceInfo& device) {
  const struct {
    const std::optional<AddressRange>& Range;
    const char* Memory;
    int Bits;
    std::uint16_t Ones;
  } memories[] = {{device.Program, "program", device.ProgramBits, device.ProgramOnes()},
                  {device.Config, "configuration", device.ProgramBits, device.ProgramOnes()},
                  {device.Data, "data", device.DataBits, device.DataOnes()}};
  for (const auto& memory : memories) {
    if (!memory.Range) continue;
    for (auto it = image.lower_bound(memory.Range->First);
         it != image.end() && it->first <= memory.Range->Last; ++it) {
      // Any bit above the memory's width trips this: with 14 bits Ones is 3FFF, so 4000 is refused
      // and 3FFF passes.
      if ((it->second & ~memory.Ones) != 0)
        return WordTooWide{it->first, it->second, memory.Memory, memory.Bits};
    }
  }
  return std::nullopt;
}

}  // namespace quillpic
