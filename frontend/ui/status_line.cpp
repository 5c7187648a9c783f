/*
 * Draws the key labels, or the busy text in their place, and turns a left click on a label into
 * its command. draw and ItemAt both take their widths from TextOf, so a change to the spacing in
 * one has to be made in the other and in the sum in TextOf.
 */
#include "frontend/ui/status_line.h"

namespace qf {

namespace fc = finalcut;

StatusLine::StatusLine(std::vector<Item> items, std::function<void(int)> onCommand,
                       fc::FWidget* parent)
    : fc::FStatusBar(parent), items_(std::move(items)), onCommand_(std::move(onCommand)) {}

void StatusLine::draw() {
  const auto& colors = fc::FWidget::getColorTheme();
  const int width = static_cast<int>(getWidth());
  int column = 1;
  print() << fc::FPoint{1, 1};
  // Stops at the right edge and counts one column per byte, so labels have to be ASCII.
  auto put = [&](const std::string& text) {
    for (char c : text) {
      if (column > width) return;
      print(static_cast<wchar_t>(static_cast<unsigned char>(c)));
      ++column;
    }
  };
  if (!busy_.empty()) {
    setColor(colors->statusbar_fg, colors->statusbar_bg);
    put(" " + busy_);
  }
  for (const Item& item : busy_.empty() ? items_ : std::vector<Item>{}) {
    setColor(colors->statusbar_fg, colors->statusbar_bg);
    put(" ");
    setColor(colors->statusbar_hotkey_fg, colors->statusbar_bg);
    put(item.KeyLabel);
    setColor(colors->statusbar_fg, colors->statusbar_bg);
    put(" " + TextOf(item) + " ");
  }
  setColor(colors->statusbar_fg, colors->statusbar_bg);
  while (column <= width) put(" ");
}

const std::string& StatusLine::TextOf(const Item& item) const {
  std::size_t full = 0;
  // The 3 are the blanks before the key, between key and text, and after the text: "F4" with "AVR
  // Fuses" takes 2 + 9 + 3 = 14 columns.
  for (const Item& i : items_) full += i.KeyLabel.size() + i.Text.size() + 3;
  return full <= getWidth() ? item.Text : item.ShortText;
}

void StatusLine::ShowBusy(std::string text) {
  busy_ = std::move(text);
  redraw();
}

int StatusLine::ItemAt(int column) const {
  if (!busy_.empty()) return -1;
  int start = 1;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const int length = static_cast<int>(items_[i].KeyLabel.size() + TextOf(items_[i]).size()) + 3;
    // The end is exclusive: a first item of 14 columns answers to 1 to 14, and the next starts at
    // 15.
    if (column >= start && column < start + length) return static_cast<int>(i);
    start += length;
  }
  return -1;
}

void StatusLine::onMouseDown(fc::FMouseEvent* ev) {
  pressed_ = ev->getButton() == fc::MouseButton::Left ? ItemAt(ev->getX()) : -1;
}

void StatusLine::onMouseMove(fc::FMouseEvent* /*ev*/) {}

void StatusLine::onMouseUp(fc::FMouseEvent* ev) {
  const int item = ev->getButton() == fc::MouseButton::Left ? ItemAt(ev->getX()) : -1;
  // Press and release have to hit the same item, so dragging off it cancels the click.
  if (item >= 0 && item == pressed_ && onCommand_) onCommand_(items_[item].Command);
  pressed_ = -1;
}

}  // namespace qf
