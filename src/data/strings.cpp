/*
 * Holds the text, word, number and file-name helpers that the data code shares. Positions count
 * from 1 and 0 means not found; most results pass through CutStr, which holds them to the
 * short-string limit. The integer readers share ParseInteger, and the narrower types are cut down
 * from its 32-bit result; real numbers are scanned by StrToFloatTrim and converted by the standard
 * library. The file-name helpers build on ExtensionDot and on the upper-casing for code page 1251.
 * SizeFactor and StartDir are the shared state: ScaleSize and RelativeToBaseDir read them at each
 * call.
 */
#include "data/strings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <type_traits>

#include "platform/files.h"
#include "platform/text.h"

namespace orvel::data {

// At 1.0 ScaleSize gives sizes back unchanged.
double SizeFactor = 1.0;
// While this is empty, RelativeToBaseDir returns full paths.
std::string StartDir;

namespace {

constexpr std::size_t kMax = kShortStringMax;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Pads are repeated at most this often: the result is cut to 255 anyway, and a
// huge width must not allocate a huge text first.
int64_t CappedCount(int64_t wanted) {
  return std::clamp<int64_t>(wanted, 0, static_cast<int64_t>(kMax));
}

std::string decimal(int64_t n) {
  // The longest int64_t, the minimum with its sign, takes 20 characters, so the conversion cannot
  // run out of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}

// "-0.00" and the like become "0.00": a value that prints as zero has no sign.
void DropNegativeZero(std::string& s) {
  // The length test keeps a lone "-" from being erased, since all_of is true for an empty range.
  if (s.size() > 1 && s[0] == '-' &&
      std::all_of(s.begin() + 1, s.end(), [](char c) { return c == '0' || c == '.'; }))
    s.erase(0, 1);
}

// Infinity and NaN come out as words such as "inf", not digits; a caller that needs a number must
// sort them out first.
std::string fixed(double x, int decimals) {
  char buf[512];  // the largest double with 30 decimals needs about 340
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  std::string s(buf, r.ptr);
  DropNegativeZero(s);
  return s;
}

// Reads a signed decimal integer of the trimmed text; see StrToIntTrim.
template <typename T>
void ParseInteger(const std::string& s, T& n, int& code) {
  using U = std::make_unsigned_t<T>;
  const std::string t = TrimStr(s);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  // The negative side reaches one further: for 32 bits 2147483648 against 2147483647.
  const U limit = negative ? static_cast<U>(std::numeric_limits<T>::max()) + 1
                           : static_cast<U>(std::numeric_limits<T>::max());
  // On an error n gets what was read so far, without its sign and held to the type's maximum:
  // "-12x" gives n = 12 and code 4, the place of the x in the trimmed text.
  auto unsigned_value = [](U v) {
    return static_cast<T>(std::min<U>(v, static_cast<U>(std::numeric_limits<T>::max())));
  };
  U value = 0;
  const std::size_t first_digit = i;
  for (; i < t.size(); ++i) {
    if (!IsDigit(t[i])) break;
    const U d = static_cast<U>(t[i] - '0');
    // Tested before multiplying, so value itself never wraps. For "2147483648" in 32 bits value is
    // 214748364 and d is 8: (2147483647 - 8) / 10 = 214748363 is smaller, so the last digit is
    // refused with code 10.
    if (value > (limit - d) / 10) {  // this digit overflows
      n = unsigned_value(value);
      code = static_cast<int>(i) + 1;
      return;
    }
    value = value * 10 + d;
  }
  // An empty text lands here too, with code 1.
  if (i == first_digit || i < t.size()) {  // no digits, or a wrong character
    n = unsigned_value(value);
    code = static_cast<int>(i) + 1;
    return;
  }
  code = 0;
  if (!negative) {
    n = static_cast<T>(value);
  } else if (value == 0) {
    // Zero needs its own branch, because value - 1 below would wrap round to the largest unsigned
    // number.
    n = 0;
  } else {
    // For 2147483648 the step goes through 2147483647, which fits, then negates it and takes one
    // more off.
    n = static_cast<T>(-static_cast<T>(value - 1) - 1);  // reaches the minimum without overflow
  }
}

// The value of a run of "digits[.digits][e[sign]digits]" without sign; 0 when it
// lies out of the range of a double (the caller decides what that means).
double ReadUnsignedFloat(const char* first, const char* last, bool& out_of_range) {
  // from_chars does not depend on the locale, so the decimal point is always ".". Out of range it
  // reports an error without saying whether the number was too large or too small.
  double v = 0;
  auto r = std::from_chars(first, last, v, std::chars_format::general);
  out_of_range = r.ec == std::errc::result_out_of_range;
  if (r.ec != std::errc()) return 0;
  return v;
}

}  // namespace

// s is taken by value, so a text moved in is shortened in place without a copy.
std::string CutStr(std::string s, std::size_t max) {
  if (s.size() > max) s.resize(max);
  return s;
}

// ---- Texts ----

std::string CopyStr(const std::string& s, int index, int count) {
  // An index below 1 uses up part of the count: CopyStr("abcd", -1, 4) covers positions -1 to 2
  // and returns "ab". The sums are made in 64 bits, so a very large count cannot overflow.
  const int64_t first = std::max<int64_t>(index, 1);
  const int64_t last = std::min<int64_t>(static_cast<int64_t>(index) + count - 1,
                                         static_cast<int64_t>(s.size()));
  if (count <= 0 || last < first) return {};
  return CutStr(s.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1)));
}

void InsertStr(const std::string& sub, std::string& s, int pos) {
  const int64_t len = static_cast<int64_t>(s.size());
  // A position below 2 inserts in front, one past the end appends.
  const int64_t at = std::clamp<int64_t>(static_cast<int64_t>(pos) - 1, 0, len);
  std::string r = s.substr(0, static_cast<std::size_t>(at));
  r += sub;
  r += s.substr(static_cast<std::size_t>(at));
  // s is assigned last, so sub may be the same string as s.
  s = CutStr(std::move(r));
}

int PosStr(const std::string& sub, const std::string& s) {
  // find would report an empty text at the very start, which would come out as position 1.
  if (sub.empty()) return 0;
  const std::size_t p = s.find(sub);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

// char may be signed; without the cast the Cyrillic letters of the code page would give negative
// codes.
int CharCode(char ch) { return static_cast<unsigned char>(ch); }

char UpCaseCp1251(char ch) {
  return static_cast<char>(platform::upcase_cp1251(static_cast<unsigned char>(ch)));
}

char LoCaseCp1251(char ch) {
  return static_cast<char>(platform::locase_cp1251(static_cast<unsigned char>(ch)));
}

std::string UpperCaseStr(const std::string& s) { return CutStr(platform::upper_cp1251(s)); }
std::string LowerCaseStr(const std::string& s) { return CutStr(platform::lower_cp1251(s)); }

// Removes blanks alone, so tabs and line ends stay, and does not cut the result, which TrimStr
// adds.
std::string TrimLongStr(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

bool BeginsWithUpper(const std::string& text, const std::string& prefix) {
  // For a blank or empty text find_first_not_of gives npos; min turns it into the size, which
  // substr accepts, where npos would throw.
  const std::size_t from = std::min(text.find_first_not_of(' '), text.size());
  return UpperCaseStr(text.substr(from, prefix.size())) == UpperCaseStr(prefix);
}

std::string TrimStr(const std::string& s) { return CutStr(TrimLongStr(s)); }

std::string TrimLeftStr(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : CutStr(s.substr(first));
}

std::string TrimRightStr(const std::string& s) {
  const std::size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : CutStr(s.substr(0, last + 1));
}

std::string TrimSideStr(const std::string& s, int mode) {
  if (mode == 1) return TrimLeftStr(s);
  if (mode == 2) return TrimRightStr(s);
  // Any other mode trims nothing and still cuts.
  return CutStr(s);
}

void SplitAt(const std::string& s, std::string& head, std::string& tail, char sep) {
  const std::string text = s;  // s may be head or tail itself
  const std::size_t p = text.find(sep);
  if (p == std::string::npos) {
    // Without a separator the head keeps its outer blanks, while both parts of a split text are
    // trimmed. The split is at the first separator: "a;b;c" gives "a" and "b;c".
    head = CutStr(text);
    tail.clear();
    return;
  }
  head = TrimStr(text.substr(0, p));
  tail = TrimStr(text.substr(p + 1));
}

void SplitAtSpace(const std::string& s, std::string& head, std::string& tail) {
  // Trimming first, and the trimming of both parts in SplitAt, makes a run of blanks act as one
  // separator: "  one   two three" gives "one" and "two three".
  SplitAt(TrimStr(s), head, tail, ' ');
}

void ReplaceChar(std::string& s, char old_ch, char new_ch) {
  std::replace(s.begin(), s.end(), old_ch, new_ch);
}

std::string PadField(const std::string& s, int width, int mode, const std::string& pad) {
  std::string r = CopyStr(s, 1, width);
  const std::string p = CutStr(pad, 30);
  // An empty pad must leave here, because its length is a divisor below.
  if ((mode != 1 && mode != 2) || p.empty()) return r;
  const int64_t len = static_cast<int64_t>(r.size());
  if (len >= width) return r;
  const int64_t plen = static_cast<int64_t>(p.size());
  // Whole pads until the width is reached, as many as make a difference to the
  // first 255 characters.
  const int64_t count = std::min<int64_t>((width - len + plen - 1) / plen,
                                          (static_cast<int64_t>(kMax) + plen - 1) / plen);
  std::string pads;
  for (int64_t k = 0; k < count; ++k) pads += p;
  return CutStr(mode == 2 ? r + pads : pads + r);
}

std::string CenterStr(const std::string& s, int width) {
  const int64_t len = static_cast<int64_t>(s.size());
  if (width <= len) return CutStr(s);
  // An odd blank goes to the right: "ab" in width 7 gets 5 / 2 = 2 blanks in front and 3 behind.
  std::string r(static_cast<std::size_t>(CappedCount((width - len) / 2)), ' ');
  r += s;
  if (r.size() < kMax) r.append(static_cast<std::size_t>(CappedCount(width - static_cast<int64_t>(r.size()))), ' ');
  return CutStr(std::move(r));
}

namespace {
std::string CenterLeft(const std::string& text, int width) {
  // Pads on the left alone, so the result ends with the text. A text longer than the width gives a
  // negative count, which CappedCount turns into 0.
  const int64_t blanks = (static_cast<int64_t>(width) - static_cast<int64_t>(text.size())) / 2;
  return CutStr(std::string(static_cast<std::size_t>(CappedCount(blanks)), ' ') + text);
}
}  // namespace

std::string CenterIntStr(int32_t n, int width) { return CenterLeft(decimal(n), width); }

std::string CenterFloatStr(int width, double x) { return CenterLeft(FloatToStrTrimmed(x), width); }

// ---- Words and fields ----

std::string SkipWords(const std::string& s, int n) {
  // For n of 1 or less the loop does not run and the text comes back cut but not trimmed.
  std::string rest = CutStr(s);
  std::string head;
  for (int i = 1; i < n && !rest.empty(); ++i) SplitAtSpace(rest, head, rest);
  return rest;
}

std::string NthWord(const std::string& s, int n) {
  std::string head, rest = TrimStr(s);
  for (int i = 1;; ++i) {
    SplitAtSpace(rest, head, rest);
    // Past the last word the last one is returned, not an empty text: word 5 of "one two" is
    // "two".
    if (i >= n || rest.empty()) return head;
  }
}

std::string NthField(const std::string& s, int n, char sep) {
  if (n < 1) return {};
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) {
    const std::size_t p = s.find(sep, start);
    // Unlike NthWord, a field past the end is empty. Two separators in a row also enclose an empty
    // field, so field 2 of "a;;c" is empty and field 3 is "c".
    if (p == std::string::npos) return {};
    start = p + 1;
  }
  const std::size_t end = s.find(sep, start);
  return TrimStr(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

int FieldCount(const std::string& s, char sep) {
  const int seps = static_cast<int>(std::count(s.begin(), s.end(), sep));
  // A separator at the end closes the last field instead of opening another: "a;b;" has 2 fields.
  // An empty text counts as 1.
  return seps + 1 - (!s.empty() && s.back() == sep ? 1 : 0);
}

// Walks as NthField does but leaves the blanks around the piece in place.
std::string NthPieceOfText(const std::string& long_text, char sep, int n) {
  if (n < 1) return {};
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) {
    const std::size_t p = long_text.find(sep, start);
    if (p == std::string::npos) return {};
    start = p + 1;
  }
  const std::size_t end = long_text.find(sep, start);
  return CutStr(long_text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

void TakeFirstLine(std::string& long_text, std::string& line) {
  const std::size_t p = long_text.find('\n');
  // Text without a '\n' is left as it is and line comes back empty. A blank line gives an empty
  // line too, so a loop must look at long_text to know whether anything was taken.
  if (p == std::string::npos) {
    line.clear();
    return;
  }
  std::string first = CutStr(long_text.substr(0, p));
  std::string rest = long_text.substr(p + 1);
  const std::size_t lead = rest.find_first_not_of(' ');
  // The blanks that begin the next line are dropped here, so they are missing when that line is
  // taken in its turn.
  rest.erase(0, lead == std::string::npos ? rest.size() : lead);
  long_text = std::move(rest);
  line = std::move(first);
}

// ---- Numbers ----

void StrToIntTrim(const std::string& s, int32_t& n, int& code) { ParseInteger(s, n, code); }

void StrToInt64Trim(const std::string& s, int64_t& n, int& code) { ParseInteger(s, n, code); }

bool ReadWholeNumber(const std::string& s, int64_t& n) {
  int code = 1;
  StrToInt64Trim(s, n, code);
  return code == 0 && !TrimStr(s).empty();
}

void StrToWordTrim(const std::string& s, uint16_t& n, int& code) {
  int32_t v = 0;
  StrToIntTrim(s, v, code);
  // Keeps the low 16 bits without an error: 65537 gives 1 and -1 gives 65535, both with code 0.
  n = static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu);
}

void StrToByteTrim(const std::string& s, uint8_t& n, int& code) {
  int32_t v = 0;
  StrToIntTrim(s, v, code);
  // The low 8 bits, in the same way: 300 gives 44.
  n = static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFFu);
}

void StrToFloatTrim(const std::string& s, double& x, int& code) {
  const std::string t = TrimStr(s);
  const std::size_t size = t.size();
  std::size_t i = 0;
  bool negative = false;
  if (i < size && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  const std::size_t number_start = i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < size && IsDigit(t[i])) ++i, ++int_digits;
  if (i < size && t[i] == '.') {
    ++i;
    while (i < size && IsDigit(t[i])) ++i, ++frac_digits;
  }
  // Digits on one side of the point are enough, so "5." and ".5" are numbers, while "." and an
  // empty text are not.
  if (int_digits + frac_digits == 0) {
    x = 0;
    code = static_cast<int>(number_start) + 1;
    return;
  }
  // Moves past the exponent only when that has digits, so the part before a broken exponent can
  // still be converted.
  std::size_t valid_end = i;  // the end of what has been read correctly
  std::size_t error_at = std::string::npos;
  int64_t exponent = 0;
  if (i < size && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    bool exp_negative = false;
    if (j < size && (t[j] == '+' || t[j] == '-')) exp_negative = t[j++] == '-';
    const std::size_t exp_digits_start = j;
    while (j < size && IsDigit(t[j])) {
      // Held at 2 to the power 40, far beyond any double's exponent, so a long run of digits
      // cannot overflow the integer.
      exponent = std::min<int64_t>(exponent * 10 + (t[j] - '0'), int64_t{1} << 40);
      ++j;
    }
    if (j == exp_digits_start) {
      // "1e+" ends up here: x becomes 1 and the code is 4, the place where a digit was expected.
      error_at = j;
    } else {
      valid_end = j;
      i = j;
      if (exp_negative) exponent = -exponent;
    }
  }
  if (error_at == std::string::npos && i < size) error_at = i;

  bool out_of_range = false;
  // The sign is left out because from_chars does not accept a leading "+"; a minus is applied at
  // the end.
  const double value = ReadUnsignedFloat(t.data() + number_start, t.data() + valid_end, out_of_range);
  if (error_at != std::string::npos) {
    // As with the integers, the partial value carries no sign: "-5x" gives 5 with code 3.
    x = value;
    code = static_cast<int>(error_at) + 1;
    return;
  }
  if (out_of_range) {
    // Tell overflow from underflow by the decimal magnitude: the position of the
    // first significant digit relative to the point, plus the exponent.
    int64_t magnitude = 0;
    const std::size_t int_end = number_start + int_digits;
    const std::size_t nz = t.find_first_not_of("0.", number_start);
    if (nz != std::string::npos && nz < int_end) {
      // "1e400" has one digit before the point: 1 + 400 is above 0, so it is an overflow.
      magnitude = static_cast<int64_t>(int_end - nz);
    } else if (nz != std::string::npos) {
      // "0.001e-400" has two zeros after the point before its first digit: -2 - 400 is below 0, so
      // it counts as zero.
      magnitude = -static_cast<int64_t>(nz - int_end - 1);
    }
    if (magnitude + exponent > 0) {
      x = 0;
      // The size is at least 1 here, since a digit was found, so the code cannot be taken for
      // success.
      code = static_cast<int>(size);
      return;
    }
    x = 0;  // too small to tell from zero
    code = 0;
    return;
  }
  // Keeps "-0" from giving a negative zero.
  x = value == 0 ? 0.0 : (negative ? -value : value);
  code = 0;
}

int32_t StrToIntOrZero(const std::string& s) {
  int32_t n = 0;
  int code = 0;
  StrToIntTrim(s, n, code);
  // The partial value is dropped: "12x" gives 0, not 12.
  return code == 0 ? n : 0;
}

std::string IntToShortStr(int64_t n) { return decimal(n); }
std::string IntToStrS(int64_t n) { return decimal(n); }
std::string Int64ToShortStr(int64_t n) { return decimal(n); }

std::string IntToStrZeroPad(int64_t n, int width) {
  std::string s = decimal(n);
  // The digits are never cut: the zeros fill at most up to the 255 characters.
  const int64_t missing = std::min<int64_t>(width, kMax) - static_cast<int64_t>(s.size());
  if (missing > 0) s.insert(0, static_cast<std::size_t>(CappedCount(missing)), '0');
  return CutStr(std::move(s));
}

std::string Int64ToStrZeroPad(int width, int64_t n) { return IntToStrZeroPad(n, width); }

std::string FloatToFixedStr(double x) { return CutStr(fixed(x, 4)); }

std::string FloatToStrTrimmed(double x) {
  std::string s = fixed(x, 8);
  // Zeros are stripped only behind a point: 2.50000000 becomes "2.5" and 3.00000000 becomes "3".
  // An infinity has no point and stays as it is.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  DropNegativeZero(s);
  return CutStr(std::move(s));
}

double RoundFloat(int decimals, double x) {
  if (!std::isfinite(x)) return x;
  // The small addition makes up for halves that a double holds slightly too low: 1.005 is stored
  // just under itself and would round to 1.00, with it the result is 1.01. It is added to negative
  // values as well, so -1.005 goes to -1.
  const std::string s = fixed(x + 0.000001, std::clamp(decimals, 0, 30));
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  return v == 0 ? 0.0 : v;
}

int ScaleSize(int n) {
  const double v = std::nearbyint(n * SizeFactor);
  // Zero times an infinite factor is no number, and clamp would pass it on to the cast.
  if (std::isnan(v)) return n;
  // Clamped while still a double, because casting a value outside the range of int is undefined.
  return static_cast<int>(std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

void ClampInt(int32_t& v, int32_t lo, int32_t hi) {
  // The upper bound is applied last, so it wins if lo is above hi.
  if (v < lo) v = lo;
  if (v > hi) v = hi;
}

bool IsValidIPAddress(const std::string& s) {
  for (int i = 1; i <= 4; ++i) {
    int32_t v = 0;
    int code = 0;
    // A missing part comes back empty from NthField and fails as a number: "10.0.1" is refused at
    // the fourth part.
    StrToIntTrim(NthField(s, i, '.'), v, code);
    if (code != 0 || v < 0 || v > 255) return false;
  }
  return true;
}

// ---- Paths and files ----

namespace {
// The position of the last "." of the last path component, npos when it has none:
// a "." in a folder name is no extension ("\\" and, in a path of the system, "/"
// separate folders).
std::size_t ExtensionDot(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return dot;
  const std::size_t slash = name.find_last_of("\\/");
  // In "C:\A.B\FILE" the last point stands before the last separator, so the name has no
  // extension.
  if (slash != std::string::npos && slash > dot) return std::string::npos;
  return dot;
}
}  // namespace

bool IsSystemPath(const std::string& name) {
  // A backslash counts at the start alone, a slash anywhere: "DATA\X.TLK" is no system path,
  // "data/x.tlk" is one.
  return !name.empty() && (name[0] == '\\' || name[0] == '/' || name.find('/') != std::string::npos);
}

std::string SetFileExtStr(const std::string& name, const std::string& ext, bool force) {
  const std::string trimmed = TrimStr(name);
  // The file system tells case apart: a path of the system keeps the case it
  // was given in, and only its extension is upper-cased.
  const bool system_path = IsSystemPath(trimmed);
  std::string r = system_path ? trimmed : UpperCaseStr(trimmed);
  const std::size_t dot = ExtensionDot(r);
  if (dot == std::string::npos) {
    r += '.';
    r += ext;
  } else if (force) {
    // The point itself stays, so ext is given without one.
    r.erase(dot + 1);
    r += ext;
  } else if (system_path) {
    // "/srv/Data/x.tlk" becomes "/srv/Data/x.TLK". Other paths were upper-cased whole above.
    r = r.substr(0, dot + 1) + UpperCaseStr(r.substr(dot + 1));
  }
  return CutStr(std::move(r));
}

// This and FormatFileName force the extension, so a table's two files share one base name
// whichever of them is given.
std::string DataFileName(const std::string& name) { return SetFileExtStr(name, "TLK", true); }
std::string FormatFileName(const std::string& name) { return SetFileExtStr(name, "FMT", true); }

std::string ExtractFileNameStr(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  return TrimStr(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string ExtractFileDirStr(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  // The folder comes back without its closing backslash: "C:\DATA\X.TLK" gives "C:\DATA".
  return slash == std::string::npos ? std::string() : TrimStr(path.substr(0, slash));
}

std::string ExtractFileExtStr(const std::string& name) {
  const std::size_t dot = ExtensionDot(name);
  return dot == std::string::npos ? std::string() : TrimStr(name.substr(dot + 1));
}

std::string StripFileExtStr(const std::string& name) {
  const std::size_t dot = ExtensionDot(name);
  return TrimStr(dot == std::string::npos ? name : name.substr(0, dot));
}

std::string FullPathUpper(const std::string& name) {
  return UpperCaseStr(platform::full_path(TrimStr(name)));
}

std::string RelativeToBaseDir(const std::string& path) {
  const std::string full = FullPathUpper(path);
  if (StartDir.empty()) return full;  // no start folder known: nothing to strip
  std::string prefix = UpperCaseStr(StartDir);
  // The closing backslash stops a start folder "C:\SHOP" from matching "C:\SHOP2\X.TLK".
  if (prefix.back() != '\\') prefix += '\\';
  // A path outside the start folder is returned in full, so the result need not be relative.
  if (full.compare(0, prefix.size(), prefix) != 0) return full;
  return TrimStr(full.substr(prefix.size()));
}

bool FileExistsStr(const std::string& name) { return platform::file_exists(name); }
bool DirExistsStr(const std::string& name) { return platform::dir_exists(name); }

std::string FloatToDecimalsStr(double x, int decimals) {
  decimals = std::clamp(decimals, 0, 30);
  // Here an infinity or NaN prints as zero, where fixed would give a word. The result is not cut
  // either.
  if (!std::isfinite(x)) x = 0;
  char buf[512];  // the largest double with 30 decimals needs about 340
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  std::string s(buf, r.ptr);
  // Drops the sign of a value that prints as zero: -0.001 with 2 decimals gives "0.00".
  if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

double NumberOrZero(const std::string& s) {
  double x = 0;
  int code = 0;
  StrToFloatTrim(s, x, code);
  // A text that is a number only in part counts as 0, as in StrToIntOrZero.
  return code == 0 && std::isfinite(x) ? x : 0;
}

}  // namespace orvel::data
