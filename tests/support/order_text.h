// Test support: an order file of a calling program as it writes one: each
// row's fields joined by TAB, each row ended by CR LF (the texts given in
// Windows-1251).
#pragma once

#include <string>
#include <vector>

namespace orvel::testing {

inline std::string order_text(const std::vector<std::vector<std::string>>& rows) {
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) text += (i ? "\t" : "") + row[i];
    text += "\r\n";
  }
  return text;
}

}  // namespace orvel::testing
