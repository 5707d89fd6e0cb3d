/*
 * Turns commands into device frames and checks the bytes that come back. Each builder clears the
 * output, refuses oversized data, appends the fields in wire order and then sums what the frame
 * holds so far, leaving out the start byte. Each parser walks a reply from the front and answers
 * incomplete until the bytes for its next step are there. The output struct is written only after
 * the checksum matches, and sequence and command are compared last.
 */
#include "device/frames.h"

namespace orvel::device {

namespace {

// Values 10 to 15 become 0x3A to 0x3F (':' to '?'), not the letters A to F.
char nibble_char(unsigned v) { return static_cast<char>(0x30 + (v & 0x0F)); }

// Without the cast, a byte such as 0x80 would be negative where char is signed and would not equal
// its uint8_t constant.
uint8_t byte_at(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

}  // namespace

std::string DatecsChecksum(std::string_view text) {
  unsigned sum = 0;
  for (unsigned char c : text) sum = (sum + c) & 0xFFFF;
  // A sum of 0x00EB gives 30 30 3E 3B.
  return {nibble_char(sum >> 12), nibble_char(sum >> 8), nibble_char(sum >> 4), nibble_char(sum)};
}

std::string TremolChecksum(std::string_view text) {
  unsigned x = 0;
  // The XOR of bytes stays within 0xFF, so two nibbles hold it.
  for (unsigned char c : text) x ^= c;
  return {nibble_char(x >> 4), nibble_char(x)};
}

bool build_datecs_request(uint8_t seq, uint8_t cmd, std::string_view data, std::string& frame) {
  frame.clear();
  if (data.size() > kDatecsMaxRequestData) return false;
  frame.reserve(data.size() + 10);
  frame.push_back(static_cast<char>(kSOH));
  frame.push_back(static_cast<char>(0x24 + data.size()));
  frame.push_back(static_cast<char>(seq));
  frame.push_back(static_cast<char>(cmd));
  frame.append(data);
  frame.push_back(static_cast<char>(kPostamble));
  // The postamble must already be in the frame, because the sum covers it.
  frame += DatecsChecksum(std::string_view(frame).substr(1));
  frame.push_back(static_cast<char>(kETX));
  return true;
}

bool build_tremol_request(uint8_t seq, uint8_t cmd, std::string_view data, std::string& frame) {
  frame.clear();
  if (data.size() > kTremolMaxRequestData) return false;
  frame.reserve(data.size() + 7);
  frame.push_back(static_cast<char>(kSTX));
  frame.push_back(static_cast<char>(0x23 + data.size()));
  frame.push_back(static_cast<char>(seq));
  frame.push_back(static_cast<char>(cmd));
  frame.append(data);
  frame += TremolChecksum(std::string_view(frame).substr(1));
  frame.push_back(static_cast<char>(kTremolEnd));
  return true;
}

std::string reply_check_text(ReplyCheck check, bool tremol) {
  // There is no default, so compilers can warn when a new enumerator is left out.
  switch (check) {
    case ReplyCheck::kOk:
    case ReplyCheck::kIncomplete: return "";
    case ReplyCheck::kNotAFrame: return tremol ? "tremol start byte" : "byte<>01";
    case ReplyCheck::kBadLength: return tremol ? "tremol len" : "len out of range";
    case ReplyCheck::kBadSeparator04: return "byte<>04";
    case ReplyCheck::kBadSeparator05: return "byte<>05";
    case ReplyCheck::kBadTerminator: return tremol ? "tremol end byte<>10" : "byte<>03";
    case ReplyCheck::kBadChecksum: return tremol ? "tremol cs" : "bcc";
    case ReplyCheck::kWrongSequence: return tremol ? "tremol seq" : "seq";
    case ReplyCheck::kWrongCommand: return tremol ? "tremol cmd" : "cmd";
  }
  return "";
}

// The 17 fixed bytes are four before the data, 04, six of status, 05, four of BCC and 03. LEN 0x2D
// means two data bytes and a size of 19.
size_t datecs_reply_size(uint8_t len) { return len < kDatecsMinReplyLen ? 0 : size_t{len} - 0x2B + 17; }

size_t tremol_reply_size(uint8_t len) { return len < kTremolMinReplyLen ? 0 : size_t{len} - 0x23 + 7; }

ReplyCheck parse_datecs_reply(std::string_view bytes, uint8_t seq, uint8_t cmd, DatecsReply& out,
                              size_t& frame_size) {
  frame_size = 0;
  if (bytes.empty()) return ReplyCheck::kIncomplete;
  if (byte_at(bytes, 0) != kSOH) return ReplyCheck::kNotAFrame;
  if (bytes.size() < 2) return ReplyCheck::kIncomplete;
  size_t size = datecs_reply_size(byte_at(bytes, 1));
  if (size == 0) return ReplyCheck::kBadLength;
  // Set before the completeness test, so a caller holding a partial frame learns how many bytes it
  // needs.
  frame_size = size;
  if (bytes.size() < size) return ReplyCheck::kIncomplete;
  // Offsets after the data shift by n. With n = 2 the 04 is at 6, the status at 7 to 12, the 05 at
  // 13, the BCC at 14 to 17 and the 03 at 18.
  size_t n = size - 17;
  if (byte_at(bytes, 4 + n) != kStatusSeparator) return ReplyCheck::kBadSeparator04;
  if (byte_at(bytes, 11 + n) != kPostamble) return ReplyCheck::kBadSeparator05;
  if (byte_at(bytes, 16 + n) != kETX) return ReplyCheck::kBadTerminator;
  if (bytes.substr(12 + n, 4) != DatecsChecksum(bytes.substr(1, 11 + n))) return ReplyCheck::kBadChecksum;
  out.seq = byte_at(bytes, 2);
  out.cmd = byte_at(bytes, 3);
  out.data.assign(bytes.substr(4, n));
  for (size_t i = 0; i < 6; ++i) out.status[i] = byte_at(bytes, 5 + n + i);
  // Compared after out is filled, so the caller can see which request the reply belongs to;
  // DatecsReceive uses this to recognise late answers.
  if (out.seq != seq) return ReplyCheck::kWrongSequence;
  if (out.cmd != cmd) return ReplyCheck::kWrongCommand;
  return ReplyCheck::kOk;
}

ReplyCheck parse_tremol_reply(std::string_view bytes, uint8_t nbl, uint8_t cmd, TremolReply& out,
                              size_t& frame_size) {
  frame_size = 0;
  if (bytes.empty()) return ReplyCheck::kIncomplete;
  uint8_t first = byte_at(bytes, 0);
  // An acknowledgement has no LEN, so its size is fixed and known from the first byte.
  if (first == kACK) {
    frame_size = kTremolAckSize;
    if (bytes.size() < kTremolAckSize) return ReplyCheck::kIncomplete;
    if (bytes.substr(4, 2) != TremolChecksum(bytes.substr(1, 3))) return ReplyCheck::kBadChecksum;
    out.acknowledgement = true;
    out.nbl = byte_at(bytes, 1);
    // An acknowledgement carries no command, so none is compared; cmd and data are reset in case
    // out is reused.
    out.cmd = 0;
    out.data.clear();
    out.error_field.assign(bytes.substr(2, 2));
    return out.nbl == nbl ? ReplyCheck::kOk : ReplyCheck::kWrongSequence;
  }
  if (first != kSTX) return ReplyCheck::kNotAFrame;
  if (bytes.size() < 2) return ReplyCheck::kIncomplete;
  size_t size = tremol_reply_size(byte_at(bytes, 1));
  if (size == 0) return ReplyCheck::kBadLength;
  frame_size = size;
  if (bytes.size() < size) return ReplyCheck::kIncomplete;
  size_t n = size - 7;
  if (byte_at(bytes, 6 + n) != kTremolEnd) return ReplyCheck::kBadTerminator;
  // With n = 2 the XOR covers bytes 1 to 5, and the CS is at 6 and 7.
  if (bytes.substr(4 + n, 2) != TremolChecksum(bytes.substr(1, 3 + n))) return ReplyCheck::kBadChecksum;
  out.acknowledgement = false;
  out.nbl = byte_at(bytes, 2);
  out.cmd = byte_at(bytes, 3);
  out.data.assign(bytes.substr(4, n));
  out.error_field.clear();
  if (out.nbl != nbl) return ReplyCheck::kWrongSequence;
  if (out.cmd != cmd) return ReplyCheck::kWrongCommand;
  return ReplyCheck::kOk;
}

}  // namespace orvel::device
