// Where a dialog goes on a desktop smaller than the one its rectangle was laid out for.
#pragma once

namespace qf {

// Cells from the desktop's top-left corner, counted from 0.
struct ScreenRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;

  bool operator==(const ScreenRect&) const = default;
};

// A dialog that fits the desktop stays where it is. One that would reach past the right or
// bottom edge moves left or up just enough to fit whole; one wider or taller than the desktop
// starts at column or row 0, so its title and first controls stay on the screen.
ScreenRect FitOnDesktop(ScreenRect dialog, int desktopWidth, int desktopHeight);

}  // namespace qf
