// The two fiscal-device frame formats as pure functions over byte strings: build
// a request, parse and check a reply. No I/O and no globals.
//
// DATECS-style (DATECS FP-2000, DATECS DP-150, DAISY, ELTRADE):
//   request  01 LEN SEQ CMD DATA 05 BCC(4) 03            LEN = 0x24 + n
//   reply    01 LEN SEQ CMD DATA 04 STATUS(6) 05 BCC(4) 03   LEN = 0x2B + n
//   BCC: the 16-bit sum of LEN .. 05, as four characters 0x30 + nibble, high first.
// TREMOL:
//   request  02 LEN NBL CMD DATA CS(2) 0A                LEN = 0x23 + n
//   data     02 LEN NBL CMD DATA CS(2) 0A                LEN = 0x23 + n
//   ack      06 NBL ERR(2) CS(2) T                       ERR "00" = no error
//   CS: the XOR of the bytes after the first up to the last before CS, as two
//   characters 0x30 + nibble, high first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvel::device {

inline constexpr uint8_t kSOH = 0x01;
inline constexpr uint8_t kSTX = 0x02;
inline constexpr uint8_t kETX = 0x03;
inline constexpr uint8_t kStatusSeparator = 0x04;
inline constexpr uint8_t kPostamble = 0x05;
inline constexpr uint8_t kACK = 0x06;
inline constexpr uint8_t kTremolPing = 0x09;
inline constexpr uint8_t kTremolEnd = 0x0A;
inline constexpr uint8_t kTremolAskAgain = 0x0E;
inline constexpr uint8_t kNAK = 0x15;
inline constexpr uint8_t kSYN = 0x16;
inline constexpr uint8_t kTremolReady = 0x40;

// The most data a request can carry without LEN passing 0xFF.
inline constexpr size_t kDatecsMaxRequestData = 0xFF - 0x24;  // 219
inline constexpr size_t kTremolMaxRequestData = 0xFF - 0x23;  // 220

// Reply LEN bounds (no data .. LEN 0xFF).
inline constexpr uint8_t kDatecsMinReplyLen = 0x2B;
inline constexpr uint8_t kTremolMinReplyLen = 0x23;
inline constexpr size_t kTremolAckSize = 7;

// The four BCC characters of the sum of the bytes of text (modulo 65536).
std::string DatecsChecksum(std::string_view text);
// The two CS characters of the XOR of the bytes of text.
std::string TremolChecksum(std::string_view text);

// The request frames. False, with frame left empty, when data is longer than the
// format allows (kDatecsMaxRequestData / kTremolMaxRequestData).
bool build_datecs_request(uint8_t seq, uint8_t cmd, std::string_view data, std::string& frame);
bool build_tremol_request(uint8_t seq, uint8_t cmd, std::string_view data, std::string& frame);

// What a reply check found. kIncomplete: the bytes end before the frame does
// (frame_size then tells how many are needed when the LEN is known, else 0).
enum class ReplyCheck {
  kOk,
  kIncomplete,
  kNotAFrame,       // the first byte does not start a reply of this format
  kBadLength,       // LEN outside its bounds
  kBadSeparator04,  // DATECS-style: the byte after the data is not 04
  kBadSeparator05,  // DATECS-style: the byte after the status is not 05
  kBadTerminator,   // DATECS-style 03, TREMOL data reply 0A
  kBadChecksum,
  kWrongSequence,   // SEQ / NBL differs from the request's
  kWrongCommand,    // CMD differs from the request's
};

// The message shown for a reply that failed a check ("" for kOk / kIncomplete).
std::string reply_check_text(ReplyCheck check, bool tremol);

struct DatecsReply {
  uint8_t seq = 0;
  uint8_t cmd = 0;
  std::string data;
  std::array<uint8_t, 6> status{};
};

// Checks and parses a DATECS-style reply that starts at bytes[0] (with 01).
// frame_size := the size of the whole frame once LEN is known (0 before), even
// when a later check fails, so a reader knows how much the frame took. The
// format is checked first (start byte, LEN, separators, terminator, BCC), then
// SEQ and CMD against the request's. out is filled only for kOk, kWrongSequence
// and kWrongCommand (a well-formed frame of another request).
ReplyCheck parse_datecs_reply(std::string_view bytes, uint8_t seq, uint8_t cmd, DatecsReply& out,
                              size_t& frame_size);

struct TremolReply {
  bool acknowledgement = false;  // 06 ...; otherwise a data reply 02 ...
  uint8_t nbl = 0;
  uint8_t cmd = 0;               // data replies only
  std::string data;              // data replies only
  std::string error_field;       // acknowledgements only: two characters
};

// Checks and parses a TREMOL data reply (02 ...) or acknowledgement (06 ...) at
// bytes[0], as parse_datecs_reply does: format (LEN, CS, the data reply's 0A),
// then NBL (both kinds) and CMD (data replies) against the request's. An
// acknowledgement's last byte is read, not tested.
ReplyCheck parse_tremol_reply(std::string_view bytes, uint8_t nbl, uint8_t cmd, TremolReply& out,
                              size_t& frame_size);

// The frame size a DATECS-style / TREMOL data reply with this LEN has; 0 when
// LEN is out of bounds.
size_t datecs_reply_size(uint8_t len);
size_t tremol_reply_size(uint8_t len);

}  // namespace orvel::device
