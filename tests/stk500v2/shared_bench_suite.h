// A parameterised suite whose cases share one bench with Suite::kPart on the shield, started
// before the first case and stopped after the last: the firmware runs on from case to case, as
// it does for a host that sends one request after another.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "stk_bench.h"

namespace qf::test {

template <typename Case, typename Suite>
class SharedBenchSuite : public testing::TestWithParam<Case> {
 public:
  static void SetUpTestSuite() { uno_ = std::make_unique<StkBench>(Suite::kPart, 60); }
  static void TearDownTestSuite() { uno_.reset(); }

 protected:
  static StkBench& Uno() { return *uno_; }

 private:
  inline static std::unique_ptr<StkBench> uno_;
};

}  // namespace qf::test
