// The status line: the toolkit's status bar, drawn with the labels users know ("F4 AVR Fuses",
// "Alt+X Exit"); the toolkit would write "F4-AVR Fuses" and "Meta+X-Exit".
#pragma once

#include <final/final.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qf {

class StatusLine final : public finalcut::FStatusBar {
 public:
  struct Item {
    std::string KeyLabel;  // highlighted part
    std::string Text;
    std::string ShortText;  // for a line too narrow for every Text, so the last item stays
    int Command;
  };

  StatusLine(std::vector<Item> items, std::function<void(int)> onCommand,
             finalcut::FWidget* parent);

  void SetItems(std::vector<Item> items) { items_ = std::move(items); }
  // While a tool runs the line says so in place of the keys, which do nothing then; an empty
  // text brings the keys back.
  void ShowBusy(std::string text);

 private:
  void draw() override;
  void onMouseDown(finalcut::FMouseEvent* ev) override;
  void onMouseUp(finalcut::FMouseEvent* ev) override;
  void onMouseMove(finalcut::FMouseEvent* ev) override;
  int ItemAt(int column) const;
  // The texts that fit the width: every Text, or else every ShortText.
  const std::string& TextOf(const Item& item) const;

  std::vector<Item> items_;
  std::string busy_;
  std::function<void(int)> onCommand_;
  int pressed_ = -1;
};

}  // namespace qf
