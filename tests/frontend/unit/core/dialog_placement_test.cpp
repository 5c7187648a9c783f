/*
 * Checks that FitOnDesktop moves a dialog left or up just far enough to end at the desktop's edge,
 * stops at column 0 and row 0, and leaves its size alone.
 */
#include "frontend/core/dialog_placement.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(DialogPlacement, MovesOnlyWhatWouldReachPastTheDesktop) {
  struct Case {
    const char* What;
    ScreenRect Dialog;
    int Width, Height;
    ScreenRect Expected;
  };
  // A dialog at column 24, 61 wide, ends at 85: a desktop of 85 keeps it, one of 80 pulls it to 80
  // - 61 = 19.
  const Case cases[] = {
      // The flash dialog's rectangle on 132x43, 100x30 and 80x24 (desktop two rows shorter).
      {"fits: stays", {24, 3, 61, 18}, 132, 41, {24, 3, 61, 18}},
      {"touches both edges: stays", {24, 3, 61, 18}, 85, 21, {24, 3, 61, 18}},
      {"five columns too far right", {24, 3, 61, 18}, 80, 22, {19, 3, 61, 18}},
      {"port dialog ends at the edge", {19, 3, 61, 15}, 80, 22, {19, 3, 61, 15}},
      {"too low: moves up", {24, 3, 61, 18}, 100, 19, {24, 1, 61, 18}},
      {"wider than the desktop: column 0", {24, 3, 61, 18}, 60, 22, {0, 3, 61, 18}},
      {"taller than the desktop: row 0", {24, 3, 61, 18}, 80, 10, {19, 0, 61, 18}},
      {"larger both ways: top-left corner", {39, 3, 45, 15}, 40, 12, {0, 0, 45, 15}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitOnDesktop(c.Dialog, c.Width, c.Height), c.Expected) << c.What;
  }
}

}  // namespace
}  // namespace qf
