/*
 * Turns the plan of a burn into a table of expected words and compares it with what the chip
 * holds. PlanVerify builds the table, VerifyReads derives from it the spans to fetch, and
 * FirstDifference checks the fetched image against the same table. No entry's word has bits
 * outside its mask, so masking the chip's word is enough for the comparison.
 */
#include "quillpic/verify_plan.h"

#include <iterator>

#include "quillpic/burn_plan.h"

namespace quillpic {
namespace {

constexpr std::uint32_t kConfigBase = 0x2000;
constexpr std::uint32_t kDataBase = 0x2100;
constexpr std::uint16_t kBandgapBits = 0x3000;
constexpr std::uint16_t kMissingOnCalibratedParts = 0x0E00;

const char* MemoryOf(std::uint32_t address) {
  if (address < kConfigBase) return "program memory";
  if (address >= kDataBase) return "data memory";
  return address < kConfigBase + 4 ? "user IDs" : "configuration";
}

void Add(VerifyPlan& plan, const std::vector<WriteBlock>& blocks, std::uint16_t mask) {
  for (const WriteBlock& block : blocks) {
    for (std::size_t i = 0; i < block.Words.size(); ++i) {
      plan[block.Address + static_cast<std::uint32_t>(i)] = {
          static_cast<std::uint16_t>(block.Words[i] & mask), mask};
    }
  }
}

}  // namespace

VerifyPlan PlanVerify(const WordImage& image, const DeviceInfo& device, bool forceCalibration) {
  const BurnPlan burn = PlanBurn(image, device, forceCalibration);
  VerifyPlan plan;
  Add(plan, burn.Program, device.ProgramOnes());
  Add(plan, burn.Data, device.DataOnes());
  Add(plan, burn.Config, device.ProgramOnes());
  for (std::uint32_t address = kConfigBase + 4; address <= kConfigBase + 6; ++address)
    plan.erase(address);
  if (device.Reserved) {
    if (const auto config = plan.find(kConfigBase + 7); config != plan.end()) {
      std::uint16_t& mask = config->second.Mask;
      // A mask of 3FFF becomes 31FF here, and 01FF when calibration is not forced.
      mask &= static_cast<std::uint16_t>(~kMissingOnCalibratedParts);
      if (!forceCalibration) mask &= static_cast<std::uint16_t>(~kBandgapBits);
      // Add masked the word with the wider mask, so a bit dropped since then would otherwise show
      // up as a difference.
      config->second.Word &= mask;
    }
  }
  return plan;
}

std::vector<AddressRange> VerifyReads(const VerifyPlan& plan, const DeviceInfo& device) {
  std::vector<AddressRange> reads;
  for (const auto& memory : {device.Program, device.Config, device.Data}) {
    if (!memory) continue;
    const auto first = plan.lower_bound(memory->First);
    if (first == plan.end() || first->first > memory->Last) continue;
    // The check above guarantees an entry at or below Last, so stepping back stays inside the map.
    // Planned words 0, 1 and 10h give one span from 0 to 10h, gaps included.
    const auto last = std::prev(plan.upper_bound(memory->Last));
    reads.push_back({first->first, last->first});
  }
  return reads;
}

std::optional<VerifyDifference> FirstDifference(const VerifyPlan& plan, const WordImage& chip) {
  std::optional<VerifyDifference> difference;
  for (const auto& [address, expected] : plan) {
    const auto read = chip.find(address);
    const std::uint16_t held =
        read == chip.end() ? 0 : static_cast<std::uint16_t>(read->second & expected.Mask);
    // A missing word is reported as 0, so only the presence test makes it differ when 0 is
    // expected.
    if (read != chip.end() && held == expected.Word) continue;
    if (!difference)
      difference = VerifyDifference{address, held, expected.Word, MemoryOf(address), 0};
    ++difference->Count;
  }
  return difference;
}

}  // namespace quillpic
