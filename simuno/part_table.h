// The lookup the bench's part tables share: a row by the name --target takes.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>

namespace simuno {

// The row whose Name is name, or nullptr.
template <typename Row>
const Row* FindByName(std::span<const Row> rows, std::string_view name) {
  const auto row =
      std::find_if(rows.begin(), rows.end(), [name](const Row& each) { return each.Name == name; });
  return row == rows.end() ? nullptr : &*row;
}

}  // namespace simuno
