// Bytes on the screen and back. File names and tool output are bytes, in no promised encoding;
// the terminal draws characters. These turn the one into the other without losing a byte: what
// the terminal cannot draw is shown as an escape (\xE9), and an edited name reads back exactly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qf {

// The columns the terminal gives a character: 1 or 2, or 0 (or less) when it cannot draw it.
// Control characters are never asked about: they are always escaped.
using ColumnsOf = int (*)(char32_t);

// A terminal that draws ASCII only.
int AsciiColumns(char32_t c);

// A name for a field the user may edit. Characters the terminal draws stay as they are; every
// other byte (not UTF-8, a control character, one the terminal cannot draw) becomes \xHH with
// two upper-case hex digits, and a backslash becomes \\, so NameBytes gives the bytes back.
std::string ShownName(std::string_view bytes, ColumnsOf columns);

// ShownName in at most maxColumns: a longer one keeps its end, after "...", since the end of a
// path says most. A title, not for reading back.
std::string ShownNameEnd(std::string_view bytes, int maxColumns, ColumnsOf columns);

// What a name field holds, as bytes: \xHH (hex digits of either case) is that byte, \\ one
// backslash; everything else, a lone backslash included, stands for itself.
std::string NameBytes(std::string_view shown);

// A line of text for a message box: as ShownName, but a backslash stays single and line feeds
// stay line breaks. For reading only; it need not map back.
std::string ShownLine(std::string_view bytes, ColumnsOf columns);

// The columns [first, first + count) of a line as the Messages window draws it: exactly count
// columns, blanks after the end. Escapes as in ShownLine (a backslash stays single); a tab
// reaches the next multiple of 8; a wide character that an edge cuts shows as blanks.
std::string ShownColumns(std::string_view line, int first, int count, ColumnsOf columns);

// The columns the whole line takes as ShownColumns draws it.
int ShownWidth(std::string_view line, ColumnsOf columns);

}  // namespace qf
