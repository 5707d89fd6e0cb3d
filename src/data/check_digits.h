// Check digits of the identifiers a client card and a stock card carry: the
// personal number ЕГН, the company number ЕИК (Bulstat) and the EAN-13 barcode.
//
// Texts are taken as given: no trimming, no removal of blanks or prefixes (the
// record editor takes "BG" off a VAT number itself). A digit is '0'..'9' only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orvel::data {

// A weight set: weight i applies to character i (1-based) of the text; entries
// not used are 0.
using CheckWeights = std::array<int32_t, 13>;

// ЕГН: characters 1 to 9; character 10 is the check digit.
inline constexpr CheckWeights kEgnWeights = {2, 4, 8, 5, 10, 9, 7, 3, 6};
// 9-digit ЕИК: characters 1 to 8, and the second set when the first gives 10.
inline constexpr CheckWeights kBulstat9First = {1, 2, 3, 4, 5, 6, 7, 8};
inline constexpr CheckWeights kBulstat9Second = {3, 4, 5, 6, 7, 8, 9, 10};
// 13-digit ЕИК: characters 9 to 12 (the nine-digit number's check digit and the
// three digits of the branch), and the second set when the first gives 10.
inline constexpr CheckWeights kBulstat13First = {0, 0, 0, 0, 0, 0, 0, 0, 2, 7, 3, 5};
inline constexpr CheckWeights kBulstat13Second = {0, 0, 0, 0, 0, 0, 0, 0, 4, 9, 5, 7};

// The weighted sum of characters 1 .. n of text (those it has; only the first 30
// characters count) modulo 11: weight i times the value of character i. -1 when
// the text is empty or one of the characters taken is no digit. A text shorter
// than n gives the sum of the characters it has.
int32_t WeightedMod11(const CheckWeights& weights, const std::string& text, int32_t n);

// Every character of text is a digit (true for the empty text).
bool IsAllDigits(const std::string& text);

// ЕГН: the empty text is valid (not given); otherwise exactly 10 digits whose
// tenth equals the weighted remainder of the first nine, 10 read as 0.
bool IsValidEGN(const std::string& text);

// ЕИК: the empty text is valid (not given); otherwise the text must be a valid
// 9-digit or 13-digit number; any other length, or a non-digit, is invalid.
bool IsValidBulstat(const std::string& text);
// Exactly 9 digits; the ninth equals the remainder of the first eight with the
// first set, or, when that is 10, with the second set, where 10 again means 0.
bool IsValidBulstat9(const std::string& text);
// Exactly 13 digits; the first nine form a valid 9-digit ЕИК, and the 13th
// equals the remainder of characters 9 to 12 with the first set, or, when that
// is 10, with the second set, where 10 again means 0.
bool IsValidBulstat13(const std::string& text);

// The EAN-13 check digit of the first 12 characters, as a one-character text:
// (10 - (sum of odd positions + 3 x sum of even positions) mod 10) mod 10. Empty
// when the text has fewer than 12 characters or one of the 12 is no digit.
std::string Ean13CheckDigit(const std::string& text);

// Judges the first 13 characters of text: false when one of them is no digit;
// 12 digits are valid; 13 digits when the 13th is the check digit of the first
// 12; any other length (the empty text too) is invalid.
bool ValidateEan13(const std::string& text);

}  // namespace orvel::data
