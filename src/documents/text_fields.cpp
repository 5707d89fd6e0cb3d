/*
 * Cuts texts at blanks and reads leading digits; only ' ' separates words, so a tab stays inside
 * one.
 */
#include "documents/text_fields.h"

#include <charconv>
#include <cmath>

namespace orvel::documents {

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

int64_t LeadingNumber(const std::string& text) {
  std::size_t end = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  int64_t n = 0;
  // "12ab" gives 12; "-5" and "" stop with end at 0, and twenty nines overflow to the same 0.
  if (end == 0 || std::from_chars(text.data(), text.data() + end, n).ec != std::errc()) return 0;
  return n;
}

}  // namespace orvel::documents
