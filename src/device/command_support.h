// Small helpers the device command units share: the family names, the family
// tests on PrinterFamily, one command exchange, number readers over the
// program's trimmed conversions, and the cleaning of free texts sent inside a
// command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvel::device {

// The protocol family names as PrinterFamily holds them.
inline constexpr char kTremol[] = "TREMOL";
inline constexpr char kFp2000[] = "DATECS FP-2000";
inline constexpr char kDp150[] = "DATECS DP-150";
inline constexpr char kDaisy[] = "DAISY";
inline constexpr char kEltrade[] = "ELTRADE";

// True when PrinterFamily is name.
bool family_is(const char* name);
// True when PrinterFamily is one of the four DATECS-style families (all but
// TREMOL).
bool datecs_style();
// True when family is one of the five families the command units serve.
bool known_family(const std::string& family);

// Sends one command and returns the data of its reply ("" when none came);
// the link sets the flags as for SendCommand / ReceiveReply.
std::string exchange(uint8_t command, const std::string& data);

// The integer text reads as (trimmed); ok is true only when it reads whole.
int32_t read_integer(const std::string& text, bool& ok);
// The integer text reads as, fallback when it does not read whole.
int32_t integer_or(const std::string& text, int32_t fallback);
// The decimal text reads as (trimmed), as data::StrToFloatTrim leaves it; a
// text that does not read whole gives no error.
double read_decimal(const std::string& text);

// text cut to n characters, then filled with blanks to n.
std::string pad(const std::string& text, std::size_t n);
// A free text inside a command of the current family: every byte below 0x20
// and, for TREMOL, the field separator ';' become blanks, so the text cannot
// start another field or line. keep_line_feed keeps LF (not for TREMOL) in a
// field the caller split into two lines on purpose.
std::string free_text(std::string text, bool keep_line_feed = false);

// The common error rule over the decoded flags of family: for TREMOL no
// response or an error answer, for the DATECS-style families the general error
// or no response.
bool flags_show_error(const std::string& family);
// The current family's error summary: its registered ComGeneralError, else
// flags_show_error(PrinterFamily).
bool device_error();

}  // namespace orvel::device
