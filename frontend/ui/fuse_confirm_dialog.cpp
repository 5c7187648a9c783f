/*
 * Asks for a last yes or no before a write. WrapForDialog cuts a message into lines that fit a
 * width and a line count; the constructor takes such ready lines, sizes the dialog by their number
 * and centres it. If a word has to be typed, a field and a refusal label are added, and Write
 * checks the field before it lets the dialog end. Confirmed runs the dialog and reduces its end
 * code to a bool.
 */
#include "frontend/ui/fuse_confirm_dialog.h"

#include <algorithm>

#include "frontend/ui/commands.h"
#include "frontend/ui/screen_text.h"

namespace qf {

namespace fc = finalcut;

std::vector<std::string> WrapForDialog(const std::string& text, std::size_t width,
                                       std::size_t maxLines) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t lastParagraph = 0;  // where the last paragraph's lines begin
  for (;;) {
    lastParagraph = lines.size();
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view rest(text.data() + start, end - start);
    std::size_t indent = 0;
    while (indent < rest.size() && rest[indent] == ' ') ++indent;
    // Continued lines stand two columns in from their paragraph.
    const std::string more(std::min(indent + 2, width / 2), ' ');
    bool first = true;
    for (;;) {
      const std::string prefix = first ? "" : more;
      // The continuation indent is at most width / 2, so with a width of 1 or more room is at
      // least 1; each pass then shortens rest and the loop ends.
      const std::size_t room = width - prefix.size();
      if (rest.size() <= room) {
        lines.push_back(prefix + std::string(rest));
        break;
      }
      // The search includes the column just past the line: at width 10, "abcdefghij kl" is cut at
      // blank 10 and the first line is full. A blank within the indent is no use as a cut, so an
      // overlong word is split at room.
      std::size_t cut = rest.rfind(' ', room);
      if (cut == std::string_view::npos || cut <= (first ? indent : 0)) cut = room;
      lines.push_back(prefix + std::string(rest.substr(0, cut)));
      rest.remove_prefix(cut);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      if (rest.empty()) break;
      first = false;
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  // A maxLines of 0 or 1 sets no limit. With 12 lines, 3 of them in the last paragraph, and
  // maxLines 8, the first 4, the note and the last 3 remain.
  if (maxLines > 1 && lines.size() > maxLines) {
    // The last paragraph says what to do: it stays, the lines before it give way.
    const std::size_t tail = std::min(lines.size() - lastParagraph, maxLines - 1);
    std::vector<std::string> kept(lines.begin(), lines.begin() + (maxLines - 1 - tail));
    kept.push_back("... (the rest is in Messages)");
    kept.insert(kept.end(), lines.end() - tail, lines.end());
    lines = std::move(kept);
  }
  return lines;
}

FuseConfirmDialog::FuseConfirmDialog(const std::vector<std::string>& lines,
                                     const std::string& typedWord, int width, fc::FWidget* parent)
    : ToolDialog("Warning", 0, 0, width, 0, parent), typedWord_(typedWord) {
  const int rows = static_cast<int>(lines.size());
  const int typedRows = typedWord.empty() ? 0 : 2;
  // The 6 extra rows hold the margins and the buttons: 5 lines with a typed word give height 13
  // and buttons from row 10.
  const int height = rows + typedRows + 6;
  // Centred on the desktop.
  int desktopWidth = width, desktopHeight = height;
  if (const fc::FWidget* root = getRootWidget(); root != nullptr) {
    desktopWidth = static_cast<int>(root->getClientWidth());
    desktopHeight = static_cast<int>(root->getClientHeight());
  }
  const int left = std::max(0, (desktopWidth - width) / 2);
  const int top = std::max(1, (desktopHeight - height) / 2 + 1);
  SetRectangle(left, top, left + width, top + height - 1);
  for (int i = 0; i < rows; ++i) {
    auto label = std::make_unique<fc::FLabel>(fc::FString{ReadableString(lines[i])}, this);
    Place(*label, 2, 2 + i, width - 2, 3 + i);
    lines_.push_back(std::move(label));
  }
  if (!typedWord.empty()) {
    typed_ = std::make_unique<DialogLineEdit>(*this, this);
    Place(*typed_, 2, 2 + rows + 1, 2 + static_cast<int>(typedWord.size()) + 8, 3 + rows + 1);
    typed_->unsetShadow();
    refusal_ = std::make_unique<fc::FLabel>(fc::FString{}, this);
    Place(*refusal_, 2 + static_cast<int>(typedWord.size()) + 10, 2 + rows + 1, width - 2,
          3 + rows + 1);
  }
  const int buttons = 2 + rows + typedRows + 1;
  // Write gets a handler instead of a command code because the typed word must be checked before
  // the dialog may end.
  SetupButton(write_, "~W~rite", width / 2 - 12, buttons, width / 2 - 2, buttons + 2,
              [this] { Write(); });
  SetupButton(cancel_, "~C~ancel", width / 2 + 2, buttons, width / 2 + 12, buttons + 2, cmCancel,
              true);
  if (typed_) {
    typed_->setFocus();
  } else {
    cancel_.setFocus();
  }
}

void FuseConfirmDialog::Write() {
  // typed_ exists only when a word is required. A mismatch leaves the dialog open with the user's
  // text still in the field.
  if (typed_ && typed_->getText().toString() != fc::FString{typedWord_}.toString()) {
    refusal_->setText(fc::FString{"type " + typedWord_ + " exactly"});
    refusal_->redraw();
    typed_->setFocus();
    redraw();
    return;
  }
  EndWith(cmYes);
}

// Write alone ends with cmYes here, so every other end code counts as a no.
bool FuseConfirmDialog::Confirmed() { return Run() == cmYes; }

}  // namespace qf
