#include "frontend/ui/messages_window.h"

#include <algorithm>
#include <vector>

#include "frontend/core/shown_text.h"
#include "frontend/core/text_helpers.h"
#include "frontend/ui/screen_text.h"

namespace qf {

namespace fc = finalcut;

MessagesView::MessagesView(const MessageLog& log, fc::FWidget* parent)
    : fc::FWidget(parent), log_(log) {
  vbar_.addCallback("change-value", [this] { OnBarChange(vbar_, true); });
  hbar_.addCallback("change-value", [this] { OnBarChange(hbar_, false); });
  setFocusable();
}

int MessagesView::TextRows() const { return std::max(1, static_cast<int>(getHeight()) - 1); }
int MessagesView::TextColumns() const { return std::max(1, static_cast<int>(getWidth()) - 1); }

void MessagesView::adjustSize() {
  fc::FWidget::adjustSize();
  const auto rows = static_cast<std::size_t>(TextRows());
  const auto columns = static_cast<std::size_t>(TextColumns());
  vbar_.setGeometry(fc::FPoint{static_cast<int>(columns) + 1, 1}, fc::FSize{1, rows});
  hbar_.setGeometry(fc::FPoint{1, static_cast<int>(rows) + 1}, fc::FSize{columns, 1});
  ScrollTo(column_, row_);
}

int MessagesView::LastRow() const {
  return std::max(0, static_cast<int>(log_.Count()) - TextRows());
}

int MessagesView::LastColumn() const {
  const ColumnsOf terminal = TerminalColumns();
  int widest = 0;
  for (std::size_t i = 0; i < log_.Count(); ++i) {
    widest = std::max(widest, ShownWidth(log_.Line(i), terminal));
  }
  return std::max(0, widest - TextColumns());
}

void MessagesView::UpdateBars() {
  const int lastRow = live_ ? ShownRow() : LastRow();
  const int lastColumn = LastColumn();
  vbar_.setRange(0, lastRow);
  vbar_.setPageSize(lastRow + TextRows(), TextRows());
  vbar_.setValue(ShownRow());
  hbar_.setRange(0, lastColumn);
  hbar_.setPageSize(lastColumn + TextColumns(), TextColumns());
  hbar_.setValue(ShownColumn());
}

int MessagesView::ShownRow() const {
  if (!live_) return row_;
  const int lines = static_cast<int>(log_.Count()) + (unfinished_.empty() ? 0 : 1);
  return std::max(0, lines - TextRows());
}

void MessagesView::ShowLive(std::string_view unfinished) {
  live_ = true;
  unfinished_.assign(unfinished);
  ReplaceQuotes(unfinished_);  // as the log will hold it once ended
  UpdateBars();
  redraw();
}

void MessagesView::EndLive() {
  if (!live_) return;
  live_ = false;
  unfinished_.clear();
  UpdateBars();
  redraw();
}

void MessagesView::ScrollTo(int column, int row) {
  column_ = std::clamp(column, 0, LastColumn());
  row_ = std::clamp(row, 0, LastRow());
  UpdateBars();
  redraw();
}

void MessagesView::ShowTop() { ScrollTo(0, 0); }

void MessagesView::ShowEnd() {
  ScrollTo(0, std::max(0, static_cast<int>(log_.Count()) - TextRows()));
}

void MessagesView::draw() {
  const auto& colors = fc::FWidget::getColorTheme();
  setColor(colors->dialog_fg, colors->dialog_bg);
  const int rows = TextRows();
  const int columns = TextColumns();
  const int first = ShownRow();
  const int column = ShownColumn();
  const int visible = columns;
  const ColumnsOf terminal = TerminalColumns();
  const fc::FString blank(static_cast<std::size_t>(columns), L' ');
  for (int r = 0; r < rows; ++r) {
    const std::size_t i = static_cast<std::size_t>(first + r);
    std::string text = i < log_.Count() ? log_.Line(i) : std::string();
    if (live_ && i == log_.Count()) text = unfinished_;
    // Cleared first: the toolkit keeps what a row showed until something is written over it.
    print() << fc::FPoint{1, r + 1} << blank;
    if (text.empty() || visible == 0) continue;
    print() << fc::FPoint{1, r + 1} << ScreenString(ShownColumns(text, column, visible, terminal));
  }
  vbar_.redraw();
  hbar_.redraw();
}

void MessagesView::OnBarChange(fc::FScrollbar& bar, bool vertical) {
  const int page = vertical ? TextRows() : TextColumns();
  int value = vertical ? row_ : column_;
  switch (bar.getScrollType()) {
    case fc::FScrollbar::ScrollType::Jump:
      value = bar.getValue();
      break;
    case fc::FScrollbar::ScrollType::StepBackward:
    case fc::FScrollbar::ScrollType::WheelUp:
      value -= 1;
      break;
    case fc::FScrollbar::ScrollType::StepForward:
    case fc::FScrollbar::ScrollType::WheelDown:
      value += 1;
      break;
    case fc::FScrollbar::ScrollType::PageBackward:
      value -= page;
      break;
    case fc::FScrollbar::ScrollType::PageForward:
      value += page;
      break;
    default:
      break;
  }
  if (vertical) {
    ScrollTo(column_, value);
  } else {
    ScrollTo(value, row_);
  }
}

bool MessagesView::ScrollByKey(fc::FKey key) {
  switch (key) {
    case fc::FKey::Up:
      ScrollTo(column_, row_ - 1);
      break;
    case fc::FKey::Down:
      ScrollTo(column_, row_ + 1);
      break;
    case fc::FKey::Left:
      ScrollTo(column_ - 1, row_);
      break;
    case fc::FKey::Right:
      ScrollTo(column_ + 1, row_);
      break;
    case fc::FKey::Page_up:
      ScrollTo(column_, row_ - TextRows());
      break;
    case fc::FKey::Page_down:
      ScrollTo(column_, row_ + TextRows());
      break;
    case fc::FKey::Home:
      ScrollTo(0, 0);
      break;
    case fc::FKey::End:
      ShowEnd();
      break;
    default:
      return false;
  }
  return true;
}

void MessagesView::onKeyPress(fc::FKeyEvent* ev) {
  if (ScrollByKey(ev->key())) {
    ev->accept();
    return;
  }
  fc::FWidget::onKeyPress(ev);
}

void MessagesView::onWheel(fc::FWheelEvent* ev) {
  if (ev->getWheel() == fc::MouseWheel::Up) ScrollTo(column_, row_ - 1);
  if (ev->getWheel() == fc::MouseWheel::Down) ScrollTo(column_, row_ + 1);
}

MessagesWindow::MessagesWindow(const MessageLog& log, std::function<void()> onClosed,
                               fc::FWidget* parent)
    : fc::FDialog("- Messages - ", parent), view_(log, this), onClosed_(std::move(onClosed)) {
  setBorder(false);
  setResizeable();
  setMinimizable(false);
  // The toolkit's window menu offers Minimize all the same, and a minimized window vanishes
  // until F12: the entry goes.
  for (fc::FObject* child : getChildren()) {
    auto* menu = dynamic_cast<fc::FMenu*>(child);
    if (menu == nullptr) continue;
    for (fc::FMenuItem* item : std::vector<fc::FMenuItem*>(menu->getItemList())) {
      if (item->getText() == "&Minimize" || item->getText() == "Minimize") {
        menu->remove(item);
        item->hide();
      }
    }
  }
  PlaceAtBottom();
}

void MessagesWindow::PlaceAtBottom() {
  // The desktop is the root's client area: the rows between the menu bar and the status line.
  const auto* root = getRootWidget();
  const auto width = root->getClientWidth();
  const int height = static_cast<int>(root->getClientHeight());
  setGeometry(fc::FPoint{1, std::max(1, height - kRows + 1)},
              fc::FSize{width, static_cast<std::size_t>(kRows)});
}

void MessagesWindow::adjustSize() {
  fc::FDialog::adjustSize();
  // Below the title bar: the text rows, the vertical scroll bar in the last column and the
  // horizontal one in the last row.
  view_.setGeometry(fc::FPoint{1, 1}, fc::FSize{getClientWidth(), getClientHeight()});
}

void MessagesWindow::draw() {
  fc::FDialog::draw();
  // The toolkit draws its zoom button as an up arrow in the title row, right above the scroll
  // bar's own: the two read as one bar that starts a row too high. A two-way arrow keeps the
  // button and says what it does. (Zoomed, the toolkit's restore sign is no arrow.)
  if (isResizeable() && !isZoomed() && getWidth() >= 2) {
    const auto& colors = fc::FWidget::getColorTheme();
    setColor(colors->titlebar_button_fg, colors->titlebar_button_bg);
    print() << fc::FPoint{static_cast<int>(getWidth()) - 1, 1} << fc::UniChar::UpDownArrow;
  }
}

void MessagesWindow::onKeyPress(fc::FKeyEvent* ev) {
  const fc::FKey key = ev->key();
  // The window closes by its close box, Alt+F3 or F12 only; Esc still ends moving or resizing.
  if ((key == fc::FKey::Escape || key == fc::FKey::Escape_mintty) &&
      fc::FWidget::getMoveSizeWidget() == nullptr) {
    ev->accept();
    return;
  }
  // The toolkit hands the window itself the focus at times (after a dialog, say); its keys
  // scroll the text all the same.
  if (fc::FWidget::getMoveSizeWidget() == nullptr && view_.ScrollByKey(key)) {
    ev->accept();
    return;
  }
  fc::FDialog::onKeyPress(ev);
}

void MessagesWindow::onClose(fc::FCloseEvent* ev) {
  if (onClosed_) onClosed_();
  onClosed_ = nullptr;
  fc::FDialog::onClose(ev);
}

}  // namespace qf
