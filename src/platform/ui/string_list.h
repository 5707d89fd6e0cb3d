// TStrings: the list of texts behind memos, list boxes and combo boxes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::platform::ui {

// An ordered list of Windows-1251 texts. Every change bumps version(), which is how a
// backend notices that the list needs showing again; changing a list fires no event.
class TStrings {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // The text at index; "" out of range.
  const std::string& operator[](int index) const;
  int Add(std::string text);  // returns the new index
  void Insert(int index, std::string text);  // index clamped to 0..Count
  void Delete(int index);                    // out of range: nothing
  void Set(int index, std::string text);     // out of range: nothing
  void Clear();
  int IndexOf(std::string_view text) const;  // exact match; -1 when absent
  // All lines joined with CR LF after each; setting splits at CR LF, LF or CR.
  std::string Text() const;
  void SetText(std::string_view text);
  const std::vector<std::string>& items() const { return items_; }
  uint64_t version() const { return version_; }

 private:
  std::vector<std::string> items_;
  uint64_t version_ = 0;
};

// The lines of a text, as SetText takes them: it is broken at every line end
// (CR LF, LF or CR); a line end at the very end starts no further line, and an
// empty text has none.
std::vector<std::string> text_lines(std::string_view text);

}  // namespace orvel::platform::ui
