// Test support: device replies built by the simulator's own frame code,
// independent of the program's, so tests of the parser and the link check
// against a second implementation of the wire format.
#pragma once

#include <cstdint>
#include <string>

#include "support/sim_util.h"

namespace orvel::device::replies {

inline const std::string kIdleStatus("\x80\x80\x80\x80\x80\x80", 6);

// A well-formed DATECS-style reply: SOH, LEN, SEQ, CMD, data, 04, status, 05,
// four BCC characters, ETX.
inline std::string datecs_reply(uint8_t seq, uint8_t cmd, const std::string& data,
                                const std::string& status = kIdleStatus) {
  return simulator::datecs_frame(seq, cmd, data, status);
}

// The body followed by its two TREMOL checksum characters.
inline std::string tremol_tail(const std::string& body) { return body + simulator::tremol_cs(body); }

// A TREMOL data reply: STX, LEN, NBL, CMD, data, CS, LF.
inline std::string tremol_data(uint8_t nbl, uint8_t cmd, const std::string& data) {
  return simulator::tremol_data_frame(nbl, cmd, data);
}

// A TREMOL acknowledgement: ACK, NBL, error field, CS, LF.
inline std::string tremol_ack(uint8_t nbl, const std::string& err) { return simulator::tremol_ack_frame(nbl, err); }

}  // namespace orvel::device::replies
