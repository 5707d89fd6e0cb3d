/*
 * Validates identifiers by recomputing their check digit from the digits before it. The ЕГН and
 * ЕИК checks first settle length and digits, then compare with a remainder from WeightedMod11; the
 * EAN-13 check has its own sum modulo 10. The functions hold no state and can be called in any
 * order.
 */
#include "data/check_digits.h"

#include <algorithm>

namespace orvel::data {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A text of exactly len digits.
bool DigitsOfLength(const std::string& text, std::size_t len) {
  return text.size() == len && IsAllDigits(text);
}

// The check digit of the ЕИК rule: the remainder with the first set; when it is
// 10, the remainder with the second set; when that is 10 too, 0.
int32_t BulstatCheckDigit(const CheckWeights& first, const CheckWeights& second,
                            const std::string& text, int32_t n) {
  int32_t r = WeightedMod11(first, text, n);
  if (r == 10) {
    r = WeightedMod11(second, text, n);
    if (r == 10) r = 0;
  }
  return r;
}

}  // namespace

bool IsAllDigits(const std::string& text) { return std::all_of(text.begin(), text.end(), IsDigit); }

int32_t WeightedMod11(const CheckWeights& weights, const std::string& text, int32_t n) {
  // -1 can never be a remainder, so callers can tell unusable text from a sum that gives 0.
  if (text.empty()) return -1;
  const int32_t len = static_cast<int32_t>(std::min<std::size_t>(text.size(), 30));
  // No weight exists past the end of the set.
  const int32_t last = std::min({n, len, static_cast<int32_t>(weights.size())});
  int32_t sum = 0;
  for (int32_t i = 1; i <= last; ++i) {
    const char c = text[static_cast<std::size_t>(i - 1)];
    if (!IsDigit(c)) return -1;
    sum += weights[static_cast<std::size_t>(i - 1)] * (c - '0');
  }
  return sum % 11;
}

bool IsValidEGN(const std::string& text) {
  if (text.empty()) return true;
  if (!DigitsOfLength(text, 10)) return false;
  // The tenth weight is 0, so taking 10 characters adds nothing for the check digit. "2914177765"
  // sums to 247, and 247 mod 11 is 5, its last digit.
  int32_t r = WeightedMod11(kEgnWeights, text, 10);
  if (r == 10) r = 0;
  return text[9] - '0' == r;
}

bool IsValidBulstat(const std::string& text) {
  if (text.empty()) return true;
  // The length only selects the rule; each function then rejects every length but its own, so 8 or
  // 10 digits fail.
  return text.size() < 10 ? IsValidBulstat9(text) : IsValidBulstat13(text);
}

bool IsValidBulstat9(const std::string& text) {
  if (!DigitsOfLength(text, 9)) return false;
  return text[8] - '0' == BulstatCheckDigit(kBulstat9First, kBulstat9Second, text, 8);
}

bool IsValidBulstat13(const std::string& text) {
  // The length test must come first: it makes the nine-character cut and the index 12 below valid.
  if (!DigitsOfLength(text, 13) || !IsValidBulstat9(text.substr(0, 9))) return false;
  return text[12] - '0' == BulstatCheckDigit(kBulstat13First, kBulstat13Second, text, 12);
}

std::string Ean13CheckDigit(const std::string& text) {
  // The size test guards begin() + 12, which would run past the end of a shorter text.
  if (text.size() < 12 || !std::all_of(text.begin(), text.begin() + 12, IsDigit)) return {};
  int32_t sum = 0;
  for (std::size_t i = 0; i < 12; ++i) sum += (text[i] - '0') * (i % 2 == 0 ? 1 : 3);
  // The outer modulo turns 10 into 0 when the sum is a multiple of ten. "400638133393" sums to 20
  // + 3 x 23 = 89, which gives 1.
  return std::string(1, static_cast<char>('0' + (10 - sum % 10) % 10));
}

bool ValidateEan13(const std::string& text) {
  const std::string head = text.substr(0, 13);
  // The empty text passes this test, as it has no wrong character, and is refused by the final
  // return.
  if (!IsAllDigits(head)) return false;
  if (head.size() == 12) return true;
  if (head.size() == 13) return head.substr(12) == Ean13CheckDigit(head);
  return false;
}

}  // namespace orvel::data
