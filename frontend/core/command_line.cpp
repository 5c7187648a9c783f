/*
 * Builds the argument words and the shown text side by side: pieces join the shown text unchanged,
 * while blanks end a word in fixed pieces alone.
 */
#include "frontend/core/command_line.h"

namespace qf {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

CommandLine& CommandLine::Fixed(std::string_view piece) {
  display_ += piece;
  for (char c : piece) {
    if (IsBlank(c)) {
      if (inWord_) words_.push_back(std::move(current_));
      current_.clear();
      inWord_ = false;
    } else {
      current_.push_back(c);
      inWord_ = true;
    }
  }
  return *this;
}

CommandLine& CommandLine::Value(std::string_view value) {
  display_ += value;
  if (!value.empty()) {
    current_ += value;
    inWord_ = true;
  }
  return *this;
}

std::vector<std::string> CommandLine::Words() const {
  std::vector<std::string> words = words_;
  // The last word may have no blank after it, so it still sits in current_.
  if (inWord_) words.push_back(current_);
  return words;
}

}  // namespace qf
