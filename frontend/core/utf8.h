// UTF-8 read and written strictly: no overlong forms, no surrogates, nothing past U+10FFFF. The
// screen text and the byte limits of the log and the settings record all cut and decode by it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qf {

// The length of the UTF-8 character at the start of bytes, with its code point; 0 when the
// bytes there are not one (a stray byte, an overlong form, a surrogate, a cut character) or
// there are no bytes.
std::size_t Utf8CharacterAt(std::string_view bytes, char32_t& codePoint);

// The longest start of bytes of at most maxBytes that does not end inside a UTF-8 character; a
// byte that belongs to no character counts as one of its own. Bytes that fit stay whole.
std::string_view CutAtCharacter(std::string_view bytes, std::size_t maxBytes);

// bytes without a UTF-8 character begun at its end and not yet complete (more may follow).
std::string_view WithoutUnfinishedCharacter(std::string_view bytes);

// UTF-8 and code points, for a toolkit that holds wide characters. Decoding takes valid UTF-8
// (what the screen text gives); a byte outside it becomes U+FFFD.
std::u32string Utf8CodePoints(std::string_view utf8);
std::string Utf8Text(std::u32string_view codePoints);

}  // namespace qf
