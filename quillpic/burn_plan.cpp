#include "quillpic/burn_plan.h"

namespace quillpic {

std::vector<WriteBlock> BlocksInRange(const WordImage& image, const AddressRange& range) {
  std::vector<WriteBlock> blocks;
  for (auto it = image.lower_bound(range.first); it != image.end() && it->first <= range.last; ++it) {
    if (blocks.empty() || blocks.back().address + blocks.back().words.size() != it->first) {
      blocks.push_back({it->first, {}});
    }
    blocks.back().words.push_back(it->second);
  }
  return blocks;
}

BurnPlan PlanBurn(const WordImage& image, const DeviceInfo& device, bool forceCalibration) {
  BurnPlan plan;
  if (device.program) {
    if (device.reserved && !forceCalibration) {
      // The calibration words keep what the chip holds; the rest of program memory is written.
      WordImage withoutReserved;
      for (auto it = image.lower_bound(device.program->first); it != image.end() && it->first <= device.program->last; ++it) {
        if (!device.reserved->Contains(it->first)) withoutReserved.insert(*it);
      }
      plan.program = BlocksInRange(withoutReserved, *device.program);
    } else {
      plan.program = BlocksInRange(image, *device.program);
    }
  }
  if (device.data) plan.data = BlocksInRange(image, *device.data);
  if (device.config) plan.config = BlocksInRange(image, *device.config);
  for (const auto& [address, word] : image) {
    const bool inside = (device.program && device.program->Contains(address)) ||
                        (device.data && device.data->Contains(address)) ||
                        (device.config && device.config->Contains(address));
    if (!inside) ++plan.wordsOutside;
  }
  return plan;
}

bool HasCalibrationData(const WordImage& image, const DeviceInfo& device) {
  if (!device.reserved) return true;
  for (auto it = image.lower_bound(device.reserved->first); it != image.end() && it->first <= device.reserved->last; ++it) {
    if (it->second != device.ProgramOnes()) return true;
  }
  return false;
}

}  // namespace quillpic
