/*
 * Turns a chip family into a menu operation that backs up, restores or compares a whole chip, and
 * supplies the text questions such an operation asks. The functions handed out start no work until
 * called; each then passes the one shared context to the job code. A question blocks in a modal
 * dialog built for it alone, and its answer returns as a string or as nothing.
 */
#include "frontend/ui/backup_operations.h"

#include <memory>
#include <optional>
#include <vector>

#include "frontend/core/text_helpers.h"
#include "frontend/os/backup_files.h"
#include "frontend/ui/byte_line_edit.h"
#include "frontend/ui/commands.h"
#include "frontend/ui/front_app.h"
#include "frontend/ui/tool_dialog.h"

namespace qf {

namespace fc = finalcut;

namespace {

// A question of a few lines over one input line, with OK (Enter) and Cancel (Esc).
class TextQuestionDialog final : public ToolDialog {
 public:
  TextQuestionDialog(const std::string& title, const std::vector<std::string>& lines,
                     fc::FWidget* parent)
      : ToolDialog(title, 6, 3, 74, 9 + static_cast<int>(lines.size()), parent) {
    int top = 2;
    for (const std::string& line : lines) {
      auto label = std::make_unique<fc::FLabel>(fc::FString{line}, this);
      Place(*label, 2, top, 66, top + 1);
      labels_.push_back(std::move(label));
      ++top;
    }
    Place(input_, 2, top + 1, 66, top + 2);
    input_.SetMaxBytes(kMaxTextLength);
    SetupButton(ok_, "~O~K", 44, top + 3, 54, top + 5, cmOK, true);
    SetupButton(cancel_, "~C~ancel", 55, top + 3, 66, top + 5, cmCancel);
    input_.setFocus();
  }

  // What is offered goes at the first typed character; the editing keys change it instead.
  void Load(const std::string& text) { input_.SetBytesToTypeOver(text); }
  std::string Text() const { return input_.Bytes(); }

 private:
  std::vector<std::unique_ptr<fc::FLabel>> labels_;
  DialogByteLineEdit input_{*this, this};
  fc::FButton ok_{this};
  fc::FButton cancel_{this};
};

class DialogPrompts final : public BackupPrompts {
 public:
  explicit DialogPrompts(FrontApp& front) : front_(front) {}

  std::optional<std::string> AskText(const std::string& title, const std::string& text,
                                     const std::string& initial) override {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // The <= gives an empty text one blank line and keeps a blank line after a closing newline:
    // "a\n" has size 2, so at reaches 2 and one more pass adds "".
    while (at <= text.size()) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    TextQuestionDialog dialog(title, lines, &front_);
    dialog.Load(initial);
    // An emptied input confirmed with OK comes back as an empty string, so the caller can tell it
    // from a cancel.
    if (dialog.Run() != cmOK) return std::nullopt;
    return dialog.Text();
  }

 private:
  FrontApp& front_;
};

}  // namespace

struct BackupOperations::Session {
  // Members are built in declaration order, so Context must stay last: it is made from Files and
  // Prompts.
  explicit Session(FrontApp& front) : Prompts(front), Context{front, Files, Prompts} {}
  PosixBackupFiles Files;
  DialogPrompts Prompts;
  BackupContext Context;
};

BackupOperations::BackupOperations(FrontApp& front) : session_(std::make_shared<Session>(front)) {}

// The function holds its own share of the session, not this object, so it still works after the
// BackupOperations is gone; the FrontApp must outlive it.
std::function<void()> BackupOperations::Backup(BackupFamily family) const {
  return [session = session_, family] { BackupChip(session->Context, family); };
}

std::function<void()> BackupOperations::Restore(BackupFamily family) const {
  return [session = session_, family] { RestoreChip(session->Context, family); };
}

std::function<void()> BackupOperations::Compare(BackupFamily family) const {
  return [session = session_, family] { CompareChip(session->Context, family); };
}

}  // namespace qf
