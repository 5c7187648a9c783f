// Text from outside (file names, file contents, replies of a device) made safe to print: a
// control byte or a byte outside ASCII could move the cursor or change the terminal's state.
// Pure: the front end's core uses it for names on a terminal that draws ASCII only.
#pragma once

#include <string>
#include <string_view>

namespace qf {

// Bytes 0x20 to 0x7E as they are, except the backslash, which becomes \\ so that the escapes
// stay unambiguous; every other byte as \xNN (two upper-case hex digits).
std::string PrintableText(std::string_view text);

// Appends the escape PrintableText gives a byte it does not show: \xNN.
void AppendByteEscape(std::string& out, unsigned char byte);

}  // namespace qf
