// The commands of the menu bar and the status line, one row each: its number, where and how it
// is shown, its key and its operation. The frame builds its menus and keys from the table.
#pragma once

#include <final/final.h>

#include <functional>
#include <vector>

namespace qf {

struct CommandRow {
  struct Status {
    int Place = 0;  // on the status line, counted from the left; 0: not on it
    const char* KeyLabel = nullptr;
    const char* Text = nullptr;
    const char* ShortText = nullptr;  // at 80 columns, so that "Alt+X Exit" stays on the line
  };

  int Command = 0;
  // Hot keys marked with tildes; trailing blanks set the drop-down width. In a menu a row
  // without text is a separator line.
  const char* MenuText = nullptr;
  // The key of the menu item and of the status line's item; FKey::None: none (the status line's
  // item then only answers a click).
  finalcut::FKey Key = finalcut::FKey::None;
  Status OnStatusLine;
  std::function<void()> Run;
};

struct CommandMenu {
  const char* Title;  // nullptr: the commands on no menu
  std::vector<CommandRow> Rows;
};

using CommandTable = std::vector<CommandMenu>;

}  // namespace qf
