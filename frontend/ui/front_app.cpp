#include "frontend/ui/front_app.h"

#include <algorithm>

#include "frontend/os/end_signals.h"
#include "frontend/os/folders.h"
#include "frontend/ui/commands.h"
#include "frontend/ui/fuse_confirm_dialog.h"
#include "frontend/ui/hex_file_dialog.h"
#include "frontend/ui/messages_window.h"
#include "frontend/ui/modal_scope.h"
#include "frontend/ui/screen_text.h"
#include "frontend/ui/status_line.h"
#include "frontend/ui/tool_dialog.h"

namespace qf {

namespace fc = finalcut;

FrontApp::FrontApp(AppState& state, fc::FWidget* parent)
    : fc::FWidget(parent),
      state_(state),
      statusLine_(
          {}, [this](int command) { Dispatch(command); }, this) {
  // The toolkit's loop watches no descriptor of ours: a signal is looked for a few times a
  // second.
  addTimer(200);
  platform_.OnStop([this] {
    statusLine_.ShowBusy(runningTool_ +
                         " asked to stop: SIGKILL in 2 s; keys typed now are dropped");
    forceTerminalUpdate();
  });
}

void FrontApp::InstallCommands(const CommandTable& table) {
  BuildMenuBar(table);
  BuildStatusLine(table);
  for (const CommandMenu& menu : table) {
    for (const CommandRow& row : menu.Rows) {
      if (row.Run) operations_[row.Command] = row.Run;
    }
  }
  // Alt+F3 closes the Messages window, the desktop's only window. (Zoom, resize and window
  // switching have nothing to act on; F5 and F6 belong to the dialogs.)
  // xterm's terminal description calls Alt+F3 "F51".
  for (const fc::FKey key : {fc::FKey::Meta_f3, fc::FKey::F51}) {
    auto closeKey = std::make_unique<fc::FStatusKey>(key, fc::FString{}, &statusLine_);
    closeKey->addCallback("activate", [this] {
      if (messages_ != nullptr && !ModalScope::Active()) messages_->close();
    });
    bars_.push_back(std::move(closeKey));
  }
}

FrontApp::~FrontApp() = default;

void FrontApp::onTimer(fc::FTimerEvent* /*ev*/) {
  if (EndRequested()) fc::FApplication::getApplicationObject()->quit();
}

void FrontApp::BuildMenuBar(const CommandTable& table) {
  for (const CommandMenu& def : table) {
    if (def.Title == nullptr) continue;
    auto menu = std::make_unique<FrameMenu>(
        HotKeyText(def.Title), [this] { FocusMessages(); }, &menuBar_);
    for (const CommandRow& entry : def.Rows) {
      if (entry.MenuText == nullptr) {
        auto separator = std::make_unique<fc::FMenuItem>(menu.get());
        separator->setSeparator();
        bars_.push_back(std::move(separator));
        continue;
      }
      std::unique_ptr<fc::FMenuItem> item;
      if (entry.Key == fc::FKey::Meta_x) {
        // The toolkit would label the key "Meta+X"; the label users know is "Alt+x".
        item = std::make_unique<fc::FMenuItem>(HotKeyText(std::string(entry.MenuText) + "  Alt+x"),
                                               menu.get());
      } else if (entry.Key != fc::FKey::None) {
        item = std::make_unique<fc::FMenuItem>(entry.Key, HotKeyText(entry.MenuText), menu.get());
      } else {
        item = std::make_unique<fc::FMenuItem>(HotKeyText(entry.MenuText), menu.get());
      }
      const int command = entry.Command;
      item->addCallback("clicked", [this, command] { Dispatch(command); });
      bars_.push_back(std::move(item));
    }
    bars_.push_back(std::move(menu));
  }
}

void FrontApp::BuildStatusLine(const CommandTable& table) {
  std::vector<const CommandRow*> rows;
  for (const CommandMenu& menu : table) {
    for (const CommandRow& row : menu.Rows) {
      if (row.OnStatusLine.Place > 0) rows.push_back(&row);
    }
  }
  // Keys are matched in this order, so F5 and F6 always open the dialogs.
  std::stable_sort(rows.begin(), rows.end(), [](const CommandRow* a, const CommandRow* b) {
    return a->OnStatusLine.Place < b->OnStatusLine.Place;
  });
  std::vector<StatusLine::Item> items;
  for (const CommandRow* row : rows) {
    const CommandRow::Status& status = row->OnStatusLine;
    items.push_back({status.KeyLabel, status.Text, status.ShortText, row->Command});
    // F10 itself is the toolkit's menu key; its item only answers a click.
    if (row->Key == fc::FKey::None) continue;
    auto key = std::make_unique<fc::FStatusKey>(row->Key, fc::FString{status.Text}, &statusLine_);
    const int command = row->Command;
    key->addCallback("activate", [this, command] { Dispatch(command); });
    bars_.push_back(std::move(key));
  }
  statusLine_.SetItems(std::move(items));
}

void FrontApp::Dispatch(int command) {
  if (ModalScope::Active()) return;
  auto it = operations_.find(command);
  if (it != operations_.end() && it->second) it->second();
}

void FrontApp::EnterMenu() { menuBar_.Enter(); }

void FrontApp::ShowMessages() {
  if (messages_ != nullptr) messages_->close();
  auto* window = new MessagesWindow(
      state_.Log, [this] { messages_ = nullptr; }, this);
  messages_ = window;
  window->show();
  window->View().setFocus();
  window->View().ShowTop();
  FlushScreen();
}

void FrontApp::FocusMessages() {
  if (messages_ != nullptr) {
    messages_->View().setFocus();
  } else {
    fc::FWidget::setFocusWidget(nullptr);
  }
}

void FrontApp::ShowTopOfMessages() {
  if (messages_ != nullptr) messages_->View().ShowTop();
  FlushScreen();
}

void FrontApp::ShowEndOfMessages() {
  if (messages_ != nullptr) messages_->View().ShowEnd();
  FlushScreen();
}

void FrontApp::ToolStarting(std::string_view program) {
  runningTool_ = program;
  statusLine_.ShowBusy(std::string(program) +
                       " is running; Esc stops it, other keys typed now are dropped");
  forceTerminalUpdate();
}

void FrontApp::ToolOutput(std::string_view unfinished) {
  // A tool may write thousands of pieces a second; the terminal gets a picture at most every
  // 50 ms. Only the window is painted: no event is handled, so no key acts during the run.
  constexpr auto kLivePaintInterval = std::chrono::milliseconds(50);
  if (messages_ == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - livePainted_ < kLivePaintInterval) return;
  LiveMark mark{state_.Log.Count(), state_.Log.Omitted(), std::string(unfinished)};
  if (mark == liveShown_) return;
  liveShown_ = std::move(mark);
  livePainted_ = now;
  messages_->View().ShowLive(unfinished);
  forceTerminalUpdate();
}

void FrontApp::ToolEnded() {
  liveShown_ = {};
  livePainted_ = {};
  if (messages_ != nullptr) messages_->View().EndLive();
  // The run has ended and what was typed during it is gone: the keys work again.
  statusLine_.ShowBusy({});
  forceTerminalUpdate();
}

void FrontApp::FlushScreen() {
  redraw();
  forceTerminalUpdate();
}

namespace {

// The toolkit's message box, its text centred, run modally; returns the button pressed.
fc::FMessageBox::ButtonType RunMessageBox(const char* title, const std::string& text,
                                          fc::FMessageBox::ButtonType first,
                                          fc::FMessageBox::ButtonType second, fc::FWidget* parent) {
  fc::FMessageBox box{
      title, ReadableString(text), first, second, fc::FMessageBox::ButtonType::Reject, parent};
  box.setCenterText();
  // Yes writes a chip or overwrites a file; Cancel may keep its plain letter.
  AltOnlyHotKeys(box, "&Yes");
  ModalScope modal;
  return box.exec();
}

}  // namespace

void FrontApp::ShowInfo(const std::string& text) {
  RunMessageBox("Information", text, fc::FMessageBox::ButtonType::Ok,
                fc::FMessageBox::ButtonType::Reject, this);
}

bool FrontApp::AskWarning(const std::string& text) {
  return RunMessageBox("Warning", text, fc::FMessageBox::ButtonType::Yes,
                       fc::FMessageBox::ButtonType::Cancel,
                       this) == fc::FMessageBox::ButtonType::Yes;
}

bool FrontApp::ConfirmFuseWrite(const std::string& text, const std::string& typedWord) {
  // The dialog fits an 80-column desktop; taller texts end with a pointer to Messages.
  const fc::FWidget* root = getRootWidget();
  const int desktopWidth = root != nullptr ? static_cast<int>(root->getClientWidth()) : 80;
  const int desktopHeight = root != nullptr ? static_cast<int>(root->getClientHeight()) : 22;
  const int width = std::min(76, desktopWidth);
  const int rows = desktopHeight - 6 - (typedWord.empty() ? 0 : 2);
  FuseConfirmDialog dialog(WrapForDialog(text, static_cast<std::size_t>(width - 4),
                                         static_cast<std::size_t>(std::max(rows, 3))),
                           typedWord, width, this);
  return dialog.Confirmed();
}

std::string FrontApp::SelectHexFile() {
  // Started in the working directory, which the job has set to the current file's folder.
  HexFileDialog dialog(CurrentFolder(), this);
  return dialog.Choose();
}

}  // namespace qf
