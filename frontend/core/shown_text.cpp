#include "frontend/core/shown_text.h"

#include <algorithm>
#include <vector>

#include "common/hex_digits.h"
#include "common/printable_text.h"
#include "frontend/core/utf8.h"

namespace qf {

namespace {

constexpr int kTabStop = 8;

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
    std::size_t length = Utf8CharacterAt(bytes.substr(at), c);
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

}  // namespace qf
