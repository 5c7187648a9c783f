/*
 * Shifts a dialog's rectangle onto the desktop, treating each axis on its own and leaving the size
 * alone.
 */
#include "frontend/core/dialog_placement.h"

#include <algorithm>

namespace qf {

namespace {

int FitOnAxis(int start, int length, int room) {
  if (start + length > room) start = room - length;
  // Length 90 in room 80 gives -10, raised to 0.
  return std::max(0, start);
}

}  // namespace

ScreenRect FitOnDesktop(ScreenRect dialog, int desktopWidth, int desktopHeight) {
  dialog.Left = FitOnAxis(dialog.Left, dialog.Width, desktopWidth);
  dialog.Top = FitOnAxis(dialog.Top, dialog.Height, desktopHeight);
  return dialog;
}

}  // namespace qf
