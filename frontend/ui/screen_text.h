// Between bytes and the toolkit's wide strings. Every text from outside (file names, tool
// output, the settings) reaches the screen through here, so none is lost for not being UTF-8.
#pragma once

#include <final/final.h>

#include <string>
#include <string_view>

#include "frontend/core/shown_text.h"

namespace qf {

// How the terminal draws characters: the columns the toolkit gives each, or 0 for one it cannot
// draw. ASCII alone when the terminal does not take UTF-8.
ColumnsOf TerminalColumns();

// UTF-8 (as the functions of shown_text.h give it) as the toolkit's string, and back. Done here
// rather than by the toolkit, whose conversion depends on the locale and drops a whole text for
// one byte it cannot convert.
finalcut::FString ScreenString(std::string_view utf8);
std::string Utf8Of(const finalcut::FString& text);

// Bytes of any kind, readable: ShownLine for the terminal in use.
finalcut::FString ReadableString(std::string_view bytes);

}  // namespace qf
