// Test support: device replies built by hand, independent of the program's own
// frame code, so tests of the parser and the link check against a second
// implementation of the wire format.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::device::replies {

inline const std::string kIdleStatus("\x80\x80\x80\x80\x80\x80", 6);

// A well-formed DATECS-style reply: SOH, LEN, SEQ, CMD, data, 04, status, 05,
// four BCC characters, ETX.
inline std::string datecs_reply(uint8_t seq, uint8_t cmd, const std::string& data,
                                const std::string& status = kIdleStatus) {
  std::string body;
  body.push_back(static_cast<char>(0x2B + data.size()));
  body.push_back(static_cast<char>(seq));
  body.push_back(static_cast<char>(cmd));
  body += data;
  body.push_back(0x04);
  body += status;
  body.push_back(0x05);
  unsigned sum = 0;
  for (unsigned char c : body) sum += c;
  std::string frame = "\x01" + body;
  for (int shift = 12; shift >= 0; shift -= 4) frame.push_back(static_cast<char>(0x30 + ((sum >> shift) & 0xF)));
  frame.push_back(0x03);
  return frame;
}

// The body followed by its two TREMOL checksum characters.
inline std::string tremol_tail(const std::string& body) {
  unsigned x = 0;
  for (unsigned char c : body) x ^= c;
  return body + static_cast<char>(0x30 + (x >> 4)) + static_cast<char>(0x30 + (x & 0xF));
}

// A TREMOL data reply: STX, LEN, NBL, CMD, data, CS, LF.
inline std::string tremol_data(uint8_t nbl, uint8_t cmd, const std::string& data) {
  std::string body;
  body.push_back(static_cast<char>(0x23 + data.size()));
  body.push_back(static_cast<char>(nbl));
  body.push_back(static_cast<char>(cmd));
  body += data;
  return "\x02" + tremol_tail(body) + "\x0A";
}

// A TREMOL acknowledgement: ACK, NBL, error field, CS, LF.
inline std::string tremol_ack(uint8_t nbl, const std::string& err) {
  return "\x06" + tremol_tail(std::string(1, static_cast<char>(nbl)) + err) + "\x0A";
}

}  // namespace orvel::device::replies
