// A tool command: the argument words the tool receives and the line the Messages window shows.
//
// Commands are made of fixed pieces, which carry their own blanks and split into words there,
// and of values (file names, ports, part ids, fuse values), which never split: a value joins the
// word it is glued to and may hold blanks or quotes without changing what the tool is asked to
// do. An empty value adds no word. No shell ever reads a value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qf {

class CommandLine {
 public:
  CommandLine& Fixed(std::string_view piece);
  CommandLine& Value(std::string_view value);

  std::vector<std::string> Words() const;
  // The plain concatenation of all pieces, as the user reads it in Messages.
  const std::string& Display() const { return display_; }

 private:
  std::vector<std::string> words_;
  std::string current_;
  bool inWord_ = false;
  std::string display_;
};

}  // namespace qf
