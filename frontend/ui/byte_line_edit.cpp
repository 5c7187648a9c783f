/*
 * An input line that converts between stored bytes and shown text. Each key goes to the toolkit
 * first; the result is then measured in bytes and undone if too long.
 */
#include "frontend/ui/byte_line_edit.h"

#include "frontend/core/shown_text.h"
#include "frontend/ui/screen_text.h"

namespace qf {

namespace fc = finalcut;

namespace {

// Printable codes only: 0x20 up to 0x10FFFF, without 0x7F (DEL).
bool IsCharacterKey(fc::FKey key) {
  const auto code = static_cast<std::uint32_t>(key);
  return code >= 0x20 && code != 0x7F && code < 0x110000;
}

}  // namespace

ByteLineEdit::ByteLineEdit(fc::FWidget* parent) : fc::FLineEdit(parent) {}

void ByteLineEdit::SetBytes(std::string_view bytes) {
  typeOver_ = false;
  setText(ScreenString(ShownName(bytes, TerminalColumns())));
}

void ByteLineEdit::SetBytesToTypeOver(std::string_view bytes) {
  SetBytes(bytes);
  typeOver_ = true;
}

std::string ByteLineEdit::Bytes() const { return NameBytes(Utf8Of(getText())); }

void ByteLineEdit::onKeyPress(fc::FKeyEvent* ev) {
  const fc::FString before = getText();
  const std::size_t cursor = getCursorPosition();
  const bool typeOver = typeOver_ && IsCharacterKey(ev->key());
  if (typeOver) setText(fc::FString{});
  fc::FLineEdit::onKeyPress(ev);
  if (!ev->isAccepted()) {
    // A key the toolkit did not accept brings the cleared text back, and typeOver_ stays set for
    // the next key.
    if (typeOver) setText(before);
    return;
  }
  typeOver_ = false;
  // Counted as bytes, as the settings store them: an escape typed as \xE9 is one byte.
  if (Bytes().size() > maxBytes_) {
    setText(before);
    setCursorPosition(cursor);
    redraw();
  }
}

}  // namespace qf
