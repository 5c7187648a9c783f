// The Messages window: the bottom rows of the desktop, showing the message log.
#pragma once

#include <final/final.h>

#include <functional>
#include <string>
#include <string_view>

#include "frontend/core/message_log.h"

namespace qf {

// A scroller over the log, as wide as its widest line and as long as the log, with a vertical
// scroll bar in its last column and a horizontal one in its last row. It scrolls no further
// than the last line on the last row, and the end of the widest line in the last column.
class MessagesView final : public finalcut::FWidget {
 public:
  MessagesView(const MessageLog& log, finalcut::FWidget* parent);

  void ShowTop();
  // The last lines fill the view; with fewer lines than rows it starts at the first line.
  void ShowEnd();
  void ScrollTo(int column, int row);
  // While a tool runs: the last lines of the log, then the line the tool has begun, fill the
  // view. The scroll position is kept aside and comes back with EndLive.
  void ShowLive(std::string_view unfinished);
  void EndLive();

  int TextRows() const;
  int TextColumns() const;

  // Up, Down, Left, Right, PgUp, PgDn, Home, End; false for any other key.
  bool ScrollByKey(finalcut::FKey key);

 private:
  void draw() override;
  void adjustSize() override;
  void onKeyPress(finalcut::FKeyEvent* ev) override;
  void onWheel(finalcut::FWheelEvent* ev) override;
  void OnBarChange(finalcut::FScrollbar& bar, bool vertical);
  void UpdateBars();
  int ShownRow() const;
  int ShownColumn() const { return live_ ? 0 : column_; }
  // The largest offsets: the last line on the last row, the widest line's end in view.
  int LastRow() const;
  int LastColumn() const;

  const MessageLog& log_;
  int column_ = 0;
  int row_ = 0;
  bool live_ = false;
  std::string unfinished_;  // shown below the log's last line while live_
  finalcut::FScrollbar vbar_{finalcut::Orientation::Vertical, this};
  finalcut::FScrollbar hbar_{finalcut::Orientation::Horizontal, this};
};

// Created with new: the toolkit deletes a window the user closes. onClosed runs first, so the
// owner can forget its pointer.
class MessagesWindow final : public finalcut::FDialog {
 public:
  static constexpr int kRows = 9;

  MessagesWindow(const MessageLog& log, std::function<void()> onClosed, finalcut::FWidget* parent);

  MessagesView& View() { return view_; }
  // Places the window on the bottom rows of the area between menu bar and status line.
  void PlaceAtBottom();

 private:
  void onClose(finalcut::FCloseEvent* ev) override;
  void onKeyPress(finalcut::FKeyEvent* ev) override;
  void adjustSize() override;
  void draw() override;

  MessagesView view_;
  std::function<void()> onClosed_;
};

}  // namespace qf
