// Small helpers the device command units share: one command exchange, number
// readers over the program's trimmed conversions, the number and amount texts
// commands carry, TREMOL's operator fields, and the cleaning of free texts
// sent inside a command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvel::device {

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

// A plain decimal integer text.
std::string number_text(int64_t n);
// x with exactly `decimals` decimals, locale-free: "." as the point, no
// grouping, "-" in front when negative, never a negative zero; a number that
// is not finite gives 0.
std::string fixed_text(double x, int decimals);
// x rounded to two decimals by the program's amount rule, then as
// fixed_text(x, 2): 1.005 is sent as 1.01.
std::string amount_text(double x);
// text cut to n characters, then filled with blanks to n.
std::string pad(const std::string& text, std::size_t n);

// The operator fields of a TREMOL command: DeviceOperatorCodeText ";"
// DeviceOperatorPassword (device/receipt_commands.h).
std::string tremol_operator();

// A free text inside a command, so that it cannot start another field or
// line: for TREMOL ';' and every byte below 0x20 become blanks; for the
// DATECS-style families every byte below 0x20 (TAB and LF among them), but LF
// when keep_line_feed is true (a field the caller split into two lines on
// purpose).
std::string tremol_free_text(std::string text);
std::string datecs_free_text(std::string text, bool keep_line_feed = false);

}  // namespace orvel::device
