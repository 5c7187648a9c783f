// The text interface of the job tests: it keeps what a job shows and asks, and answers from
// fields the test sets. The tools are the test's own: a class over it gives System().
#pragma once

#include <string>
#include <vector>

#include "frontend/core/job_host.h"

namespace qf {

class FakeJobHost : public JobHost {
 public:
  AppState App;
  bool Open = true;  // the Messages window
  int Shows = 0;     // times a job opened it
  std::vector<std::string> Infos, Warnings;
  bool Answer = true;     // to each warning
  std::string Selection;  // what the file dialog gives
  // The fuse write's question: each text and the word it asked to be typed. Answered from
  // FuseAnswers while it holds any, then with Confirm.
  std::vector<std::string> Confirmations, TypedWords;
  std::vector<bool> FuseAnswers;
  bool Confirm = true;

  AppState& State() override { return App; }
  bool MessagesOpen() const override { return Open; }
  void ShowMessages() override {
    Open = true;
    ++Shows;
  }
  void ShowTopOfMessages() override {}
  void ShowEndOfMessages() override {}
  void ShowInfo(const std::string& text) override { Infos.push_back(text); }
  bool AskWarning(const std::string& text) override {
    Warnings.push_back(text);
    return Answer;
  }
  bool ConfirmFuseWrite(const std::string& text, const std::string& typedWord) override {
    Confirmations.push_back(text);
    TypedWords.push_back(typedWord);
    if (FuseAnswers.empty()) return Confirm;
    const bool answer = FuseAnswers.front();
    FuseAnswers.erase(FuseAnswers.begin());
    return answer;
  }
  std::string SelectHexFile() override { return Selection; }

  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < App.Log.Count(); ++i) lines.push_back(App.Log.Line(i));
    return lines;
  }
  // The log as one text, each line ended by a line feed.
  std::string LogText() const {
    std::string text;
    for (const std::string& line : Log()) text += line + "\n";
    return text;
  }
  std::string LastLine() const { return App.Log.Line(App.Log.Count() - 1); }
};

}  // namespace qf
