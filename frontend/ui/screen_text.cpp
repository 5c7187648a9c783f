#include "frontend/ui/screen_text.h"

#include <cwchar>

#include "frontend/core/utf8.h"

namespace qf {

namespace fc = finalcut;

namespace {

int ToolkitColumns(char32_t c) {
  const auto wide = static_cast<wchar_t>(c);
  // The toolkit counts a character the C library cannot draw as taking no cell; it is escaped.
  if (::wcwidth(wide) <= 0) return 0;
  return static_cast<int>(fc::getColumnWidth(wide));
}

}  // namespace

ColumnsOf TerminalColumns() {
  const bool utf8 = fc::FTermData::getInstance().getTerminalEncoding() == fc::Encoding::UTF8;
  return utf8 ? &ToolkitColumns : &AsciiColumns;
}

fc::FString ScreenString(std::string_view utf8) {
  const std::u32string codePoints = Utf8CodePoints(utf8);
  std::wstring wide(codePoints.begin(), codePoints.end());
  return fc::FString{wide};
}

std::string Utf8Of(const fc::FString& text) {
  const std::wstring wide = text.toWString();
  return Utf8Text(std::u32string(wide.begin(), wide.end()));
}

fc::FString ReadableString(std::string_view bytes) {
  return ScreenString(ShownLine(bytes, TerminalColumns()));
}

}  // namespace qf
