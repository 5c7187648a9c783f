// An input line whose text stands for bytes: a file name or a fuse value as the settings hold it.
#pragma once

#include <final/final.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "frontend/ui/tool_dialog.h"

namespace qf {

// Shows its bytes with ShownName and gives exactly those bytes back while untouched. It takes no
// key that would make them longer than the settings field holds, so a name is never cut.
class ByteLineEdit : public finalcut::FLineEdit {
 public:
  explicit ByteLineEdit(finalcut::FWidget* parent);

  void SetMaxBytes(std::size_t maxBytes) { maxBytes_ = maxBytes; }
  void SetBytes(std::string_view bytes);
  // Text the first typed character replaces (a filter the user rather types over); editing
  // keys edit it instead.
  void SetBytesToTypeOver(std::string_view bytes);
  std::string Bytes() const;

  void onKeyPress(finalcut::FKeyEvent* ev) override;

 private:
  std::size_t maxBytes_ = static_cast<std::size_t>(-1);
  bool typeOver_ = false;
};

using DialogByteLineEdit = EnterPressesDefault<ByteLineEdit>;

}  // namespace qf
