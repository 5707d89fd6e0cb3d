// Short texts, numbers and paths: the helpers the whole program shares.
//
// A text is Windows-1251 bytes; unless said otherwise every result is cut to 255
// characters. Positions are 1-based. Number conversion never depends on the
// locale: "." is the decimal point and only the blank counts as white space.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace orvel::data {

inline constexpr std::size_t kShortStringMax = 255;

// A 64-bit hash of bytes, eight at a time, each word mixed in with a multiply
// and a shift, and the whole mixed once more at the end. Its values are the
// same in every run and build, so it may be stored (the registers' run
// indexes keep such hashes in their files).
inline uint64_t HashBytes(std::string_view bytes) {
  uint64_t h = 0x9e3779b97f4a7c15ull * (bytes.size() + 1);
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t w = 0;
    std::memcpy(&w, bytes.data() + i, 8);
    h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
    h ^= h >> 31;
  }
  uint64_t w = 0;
  const std::size_t rest = bytes.size() - i;
  if (rest > 0 && bytes.size() >= 8) {
    // The last eight bytes, shifted down to the rest: the same word as the
    // rest copied alone (bytes are taken low first), in one load.
    std::memcpy(&w, bytes.data() + bytes.size() - 8, 8);
    w >>= 8 * (8 - rest);
  } else if (rest > 0) {
    std::memcpy(&w, bytes.data() + i, rest);
  }
  h = (h ^ w) * 0x94d049bb133111ebull;
  return h ^ (h >> 29);
}

// Cuts s to 255 characters (or max).
std::string CutStr(std::string s, std::size_t max = kShortStringMax);

// Texts.
std::string CopyStr(const std::string& s, int index, int count);
void InsertStr(const std::string& sub, std::string& s, int pos);
int PosStr(const std::string& sub, const std::string& s);
int CharCode(char ch);
char UpCaseCp1251(char ch);
char LoCaseCp1251(char ch);
std::string UpperCaseStr(const std::string& s);
// Whether the text, without its leading blanks, begins with prefix, both in
// Windows-1251 upper case ("к.12" begins with "К.").
bool BeginsWithUpper(const std::string& text, const std::string& prefix);
std::string LowerCaseStr(const std::string& s);
std::string TrimStr(const std::string& s);
std::string TrimLeftStr(const std::string& s);
std::string TrimRightStr(const std::string& s);
std::string TrimSideStr(const std::string& s, int mode);
std::string TrimLongStr(const std::string& s);  // not cut
void SplitAt(const std::string& s, std::string& head, std::string& tail, char sep);
void SplitAtSpace(const std::string& s, std::string& head, std::string& tail);
void ReplaceChar(std::string& s, char old_ch, char new_ch);
std::string PadField(const std::string& s, int width, int mode, const std::string& pad);
std::string CenterStr(const std::string& s, int width);
std::string CenterIntStr(int32_t n, int width);
std::string CenterFloatStr(int width, double x);

// Words and fields of a line.
std::string SkipWords(const std::string& s, int n);
std::string NthWord(const std::string& s, int n);
std::string NthField(const std::string& s, int n, char sep);
int FieldCount(const std::string& s, char sep);
std::string NthPieceOfText(const std::string& long_text, char sep, int n);
void TakeFirstLine(std::string& long_text, std::string& line);

// Numbers. code is 0 on success, else the 1-based position of the first wrong
// character of the trimmed text.
void StrToIntTrim(const std::string& s, int32_t& n, int& code);
void StrToInt64Trim(const std::string& s, int64_t& n, int& code);
// Whether the trimmed text is a whole number (64 bits: device invoice numbers
// run to ten digits and more); n := it.
bool ReadWholeNumber(const std::string& s, int64_t& n);
void StrToWordTrim(const std::string& s, uint16_t& n, int& code);
void StrToByteTrim(const std::string& s, uint8_t& n, int& code);
void StrToFloatTrim(const std::string& s, double& x, int& code);
int32_t StrToIntOrZero(const std::string& s);
std::string IntToShortStr(int64_t n);
std::string IntToStrS(int64_t n);
std::string Int64ToShortStr(int64_t n);
std::string IntToStrZeroPad(int64_t n, int width);
std::string Int64ToStrZeroPad(int width, int64_t n);
std::string FloatToFixedStr(double x);
std::string FloatToStrTrimmed(double x);
double RoundFloat(int decimals, double x);
// x with exactly this many decimals (0 .. 30), "." as the point, no sign on a
// value that shows as zero ("-0.00" is "0.00"); a value that is not finite
// counts as 0.
std::string FloatToDecimalsStr(double x, int decimals);
// The trimmed text as a number; 0 for a text that is not one (or not finite).
double NumberOrZero(const std::string& s);
int ScaleSize(int n);
void ClampInt(int32_t& v, int32_t lo, int32_t hi);
bool IsValidIPAddress(const std::string& s);

// Paths and files (names in the program's form, "\" between folders).
//
// Whether a name is a path of the operating system rather than a name inside
// the data set (which is relative to the data directory and written with
// "\"): one taken from the root ("\" or "/"), or written with "/".
bool IsSystemPath(const std::string& name);
// The name trimmed, with the extension ext when it has none (or, with force,
// in place of its own). A name inside the data set is upper-cased whole; a
// path of the system keeps its case and only its extension is upper-cased.
std::string SetFileExtStr(const std::string& name, const std::string& ext, bool force);
std::string DataFileName(const std::string& name);
std::string FormatFileName(const std::string& name);
std::string ExtractFileNameStr(const std::string& path);
std::string ExtractFileDirStr(const std::string& path);
std::string ExtractFileExtStr(const std::string& name);
std::string StripFileExtStr(const std::string& name);
std::string FullPathUpper(const std::string& name);
std::string RelativeToBaseDir(const std::string& path);
bool FileExistsStr(const std::string& name);
bool DirExistsStr(const std::string& name);

// Globals.
extern double SizeFactor;   // 1.0 until the main window sets it from the screen
extern std::string StartDir;  // the folder current at start-up, upper-cased

}  // namespace orvel::data
