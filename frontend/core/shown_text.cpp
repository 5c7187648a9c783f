#include "frontend/core/shown_text.h"

#include <algorithm>
#include <vector>

#include "common/hex_digits.h"
#include "common/printable_text.h"

namespace qf {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr int kTabStop = 8;

// The length of a character that this byte leads, and the range its second byte must lie in
// (narrower after some leads: no overlong forms, no surrogates, nothing past U+10FFFF); 0 for a
// byte that leads none.
std::size_t LeadLength(unsigned char lead, unsigned char& low, unsigned char& high) {
  low = 0x80;
  high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    return 4;
  }
  return 0;
}

// Whether the bytes after a lead fit it, as far as they go.
bool FollowersFit(std::string_view bytes, unsigned char low, unsigned char high) {
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return false;
  }
  return true;
}

// The length of the UTF-8 character at the start of bytes, with its code point; 0 when the
// bytes there are not one (a stray byte, an overlong form, a surrogate, a cut character).
std::size_t CharacterAt(std::string_view bytes, char32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  unsigned char low, high;
  const std::size_t length = LeadLength(lead, low, high);
  if (length == 0 || bytes.size() < length || !FollowersFit(bytes.substr(0, length), low, high)) {
    return 0;
  }
  codePoint = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  }
  return length;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

enum class Use { Name, Line, Row };

// One piece of shown text: what the screen gets for some bytes, and how many columns it takes.
// Escapes, tabs and doubled backslashes are ASCII, one column a character; only a drawn
// character of two columns is not.
struct Piece {
  std::string Text;
  int Columns = 0;
  bool Ascii = true;
};

// Walks bytes, handing each piece of shown text to sink. column is where the piece starts,
// which a tab needs.
template <typename Sink>
void ForEachPiece(std::string_view bytes, ColumnsOf columns, Use use, Sink&& sink) {
  Piece piece;
  int column = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    piece.Text.clear();
    piece.Ascii = true;
    char32_t c = 0;
    std::size_t length = CharacterAt(bytes.substr(at), c);
    if (length == 0) {
      AppendByteEscape(piece.Text, static_cast<unsigned char>(bytes[at]));
      length = 1;
    } else if (c == '\\' && use == Use::Name) {
      piece.Text = "\\\\";
    } else if (c == '\t' && use == Use::Row) {
      piece.Text.assign(static_cast<std::size_t>(kTabStop - column % kTabStop), ' ');
    } else if (c == '\n' && use == Use::Line) {
      piece.Text = "\n";
    } else if (IsControl(c) || (c >= 0x80 && columns(c) <= 0)) {
      for (std::size_t i = 0; i < length; ++i) {
        AppendByteEscape(piece.Text, static_cast<unsigned char>(bytes[at + i]));
      }
    } else {
      piece.Text.assign(bytes.substr(at, length));
      piece.Columns = c < 0x80 ? 1 : std::clamp(columns(c), 1, 2);
      piece.Ascii = c < 0x80;
    }
    if (piece.Ascii) piece.Columns = static_cast<int>(piece.Text.size());
    if (!sink(piece, column)) return;
    column += piece.Columns;
    at += length;
  }
}

std::string AllPieces(std::string_view bytes, ColumnsOf columns, Use use) {
  std::string shown;
  shown.reserve(bytes.size());
  ForEachPiece(bytes, columns, use, [&shown](const Piece& p, int) {
    shown += p.Text;
    return true;
  });
  return shown;
}

}  // namespace

int AsciiColumns(char32_t c) { return c < 0x80 ? 1 : 0; }

std::string ShownName(std::string_view bytes, ColumnsOf columns) {
  // On an ASCII terminal a name is what the host tools print: one escaper for both.
  if (columns == AsciiColumns) return PrintableText(bytes);
  return AllPieces(bytes, columns, Use::Name);
}

std::string ShownNameEnd(std::string_view bytes, int maxColumns, ColumnsOf columns) {
  std::vector<Piece> pieces;
  int width = 0;
  ForEachPiece(bytes, columns, Use::Name, [&](const Piece& p, int) {
    pieces.push_back(p);
    width += p.Columns;
    return true;
  });
  constexpr std::string_view kMore = "...";
  const int room = maxColumns - static_cast<int>(kMore.size());
  std::string shown;
  if (width <= maxColumns || room <= 0) {
    for (const Piece& p : pieces) shown += p.Text;
    return shown;
  }
  // Whole pieces from the end while they fit; an escape may lose its first characters.
  int kept = 0;
  std::size_t first = pieces.size();
  while (first > 0 && kept + pieces[first - 1].Columns <= room) kept += pieces[--first].Columns;
  shown = kMore;
  if (first > 0 && pieces[first - 1].Ascii && kept < room) {
    const std::string& cut = pieces[first - 1].Text;
    shown += cut.substr(cut.size() - static_cast<std::size_t>(room - kept));
  }
  for (std::size_t i = first; i < pieces.size(); ++i) shown += pieces[i].Text;
  return shown;
}

std::string NameBytes(std::string_view shown) {
  std::string bytes;
  bytes.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == '\\' && i + 1 < shown.size()) {
      if (shown[i + 1] == '\\') {
        bytes += '\\';
        ++i;
        continue;
      }
      if (shown[i + 1] == 'x' && i + 3 < shown.size() &&
          HexPairValue(shown[i + 2], shown[i + 3]) >= 0) {
        bytes += static_cast<char>(HexPairValue(shown[i + 2], shown[i + 3]));
        i += 3;
        continue;
      }
    }
    bytes += shown[i];
  }
  return bytes;
}

std::string ShownLine(std::string_view bytes, ColumnsOf columns) {
  return AllPieces(bytes, columns, Use::Line);
}

std::string ShownColumns(std::string_view line, int first, int count, ColumnsOf columns) {
  std::string row;
  const int end = first + count;
  int filled = 0;  // columns of row so far
  ForEachPiece(line, columns, Use::Row, [&](const Piece& p, int column) {
    if (column >= end) return false;
    const int from = std::max(column, first);
    const int to = std::min(column + p.Columns, end);
    if (from >= to) return true;
    if (from == column && to == column + p.Columns) {
      row += p.Text;
    } else if (p.Ascii) {
      row.append(p.Text, static_cast<std::size_t>(from - column),
                 static_cast<std::size_t>(to - from));
    } else {
      row.append(static_cast<std::size_t>(to - from), ' ');  // half a wide character
    }
    filled += to - from;
    return true;
  });
  row.append(static_cast<std::size_t>(std::max(0, count - filled)), ' ');
  return row;
}

int ShownWidth(std::string_view line, ColumnsOf columns) {
  int width = 0;
  ForEachPiece(line, columns, Use::Row, [&](const Piece& p, int column) {
    width = column + p.Columns;
    return true;
  });
  return width;
}

std::string_view CutAtCharacter(std::string_view bytes, std::size_t maxBytes) {
  if (bytes.size() <= maxBytes) return bytes;
  std::size_t at = 0;
  while (at < maxBytes) {
    char32_t c;
    const std::size_t length = std::max<std::size_t>(1, CharacterAt(bytes.substr(at), c));
    if (at + length > maxBytes) break;
    at += length;
  }
  return bytes.substr(0, at);
}

std::string_view WithoutUnfinishedCharacter(std::string_view bytes) {
  // A character has at most four bytes: only the last three can be the start of one.
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const std::string_view tail = bytes.substr(bytes.size() - back);
    const auto lead = static_cast<unsigned char>(tail[0]);
    if (lead >= 0x80 && lead < 0xC0) continue;  // a continuation byte: the lead lies further back
    unsigned char low, high;
    const std::size_t length = LeadLength(lead, low, high);
    if (length > back && FollowersFit(tail, low, high)) return bytes.substr(0, bytes.size() - back);
    return bytes;
  }
  return bytes;
}

std::u32string Utf8CodePoints(std::string_view utf8) {
  std::u32string codePoints;
  codePoints.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    char32_t c = kReplacement;
    const std::size_t length = CharacterAt(utf8.substr(at), c);
    codePoints += length == 0 ? kReplacement : c;
    at += std::max<std::size_t>(1, length);
  }
  return codePoints;
}

std::string Utf8Text(std::u32string_view codePoints) {
  std::string text;
  text.reserve(codePoints.size());
  for (char32_t c : codePoints) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (c >> 18));
      text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

}  // namespace qf
