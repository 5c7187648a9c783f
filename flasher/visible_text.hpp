// Text from outside (file names, file contents, the adapter's answers) made safe to print:
// a control byte reaching a terminal or the front end's Messages window would act instead of
// show, as ESC [2J clears the screen.
#pragma once

#include <string>
#include <string_view>

namespace hexmulen {

// Printable ASCII as it is; every other byte as \xHH, and the backslash as \\ so that the
// escapes stay unambiguous.
std::string Visible(std::string_view text);

}  // namespace hexmulen
