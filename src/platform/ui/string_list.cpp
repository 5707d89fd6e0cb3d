/*
 * Keeps the texts in a vector and raises a counter with each change, so a reader can compare
 * counters instead of texts. Calls with an index out of range return before the counter moves.
 * Text and SetText convert between the list and a single string, with text_lines doing the
 * splitting.
 */
#include "platform/ui/string_list.h"

#include <algorithm>

namespace orvel::platform::ui {

const std::string& TStrings::operator[](int index) const {
  // Static because a reference is returned; a local string would be gone by then.
  static const std::string empty;
  if (index < 0 || index >= Count()) return empty;
  return items_[static_cast<size_t>(index)];
}

int TStrings::Add(std::string text) {
  items_.push_back(std::move(text));
  ++version_;
  return Count() - 1;
}

void TStrings::Insert(int index, std::string text) {
  // An index of Count or more appends, a negative one inserts at the front.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, std::move(text));
  ++version_;
}

void TStrings::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
  ++version_;
}

void TStrings::Set(int index, std::string text) {
  if (index < 0 || index >= Count()) return;
  items_[static_cast<size_t>(index)] = std::move(text);
  ++version_;
}

void TStrings::Clear() {
  items_.clear();
  ++version_;
}

int TStrings::IndexOf(std::string_view text) const {
  auto it = std::find(items_.begin(), items_.end(), text);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

std::string TStrings::Text() const {
  std::string out;
  for (const auto& line : items_) {
    out += line;
    out += "\r\n";
  }
  return out;
}

void TStrings::SetText(std::string_view text) {
  // The new lines are complete before the old ones are replaced, so text may point into this
  // list's own strings.
  items_ = text_lines(text);
  ++version_;
}

std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // CR LF counts as one line end: in "a\r\nb" the CR is at 1 and start moves on from 2 to 3.
    // Without this step an empty line would appear between "a" and "b".
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

}  // namespace orvel::platform::ui
