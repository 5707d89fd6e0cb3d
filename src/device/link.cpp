#include "device/link.h"

#include <algorithm>
#include <array>

#include "data/errors.h"
#include "data/settings.h"
#include "device/com_port.h"
#include "device/command_kinds.h"
#include "device/device_flags.h"
#include "device/families.h"
#include "device/frames.h"
#include "device/status.h"
#include "device/tcp_unit.h"
#include "device/transport.h"
#include "device/wait.h"
#include "platform/text.h"

namespace orvel::device {

uint8_t SeqNumber = 0x20;
uint8_t LastCommand = 0;
std::string LastCommandData;
std::string TremolErrorCodeText;
uint32_t RequestsWritten = 0;

namespace {

// What the link was opened for and on; none before the first open.
const Family* link_family = nullptr;
Transport* line = nullptr;

// The sequence number of the last frame written, which its reply must carry.
uint8_t sent_sequence = 0x20;
// The last SendCommand wrote nothing (data too long, no transport).
bool last_request_unsent = false;
// The last request changes the device's state (command_kinds.h).
bool last_request_changes_state = true;

// The requests of the last few that got no reply: their answers may still
// come, late, in front of a later request's. An answer carrying another
// number is a damaged one.
struct Unanswered {
  uint8_t seq = 0;
  uint32_t request = 0;  // RequestsWritten when it was sent; 0: the slot is free
};
constexpr uint32_t kLateAnswerWindow = 8;  // requests after which no late answer is expected
std::array<Unanswered, 4> unanswered{};

void forget_unanswered(uint8_t seq) {
  for (Unanswered& u : unanswered)
    if (u.request != 0 && u.seq == seq) u = {};
}

void remember_unanswered(uint8_t seq) {
  forget_unanswered(seq);
  Unanswered* slot = &unanswered[0];
  for (Unanswered& u : unanswered)
    if (u.request < slot->request) slot = &u;  // a free slot, else the oldest
  *slot = {seq, RequestsWritten};
}

// True (and the number forgotten) when seq is that of a recent request that
// got no reply.
bool take_late_answer(uint8_t seq) {
  for (Unanswered& u : unanswered) {
    if (u.request != 0 && u.seq == seq && RequestsWritten - u.request < kLateAnswerWindow) {
      u = {};
      return true;
    }
  }
  return false;
}

bool tremol_frames() { return link_family && link_family->tremol; }

bool link_alive() { return line && line->is_open(); }

// Up to count bytes within timeout_ms.
int32_t read_within(uint8_t* buffer, int32_t count, int32_t timeout_ms) {
  if (!line || count <= 0) return 0;
  return static_cast<int32_t>(line->receive(buffer, static_cast<size_t>(count), timeout_ms));
}

uint8_t next_sequence(uint8_t s) { return s >= 0x7F ? 0x20 : static_cast<uint8_t>(s + 1); }
uint8_t previous_sequence(uint8_t s) { return s <= 0x20 ? 0x7F : static_cast<uint8_t>(s - 1); }

// Reads exactly count bytes unless more than timeout ms pass since start or the
// link goes down; false then.
bool read_until(uint8_t* buffer, int32_t count, uint32_t start, int32_t timeout) {
  int32_t have = 0;
  while (have < count) {
    if (!link_alive()) return false;
    int32_t left = timeout - elapsed_since(start, device_ticks());
    if (left < 0) return false;
    have += read_within(buffer + have, count - have, left);
  }
  return true;
}

bool read_until(std::string& into, size_t from, uint32_t start, int32_t timeout) {
  return read_until(reinterpret_cast<uint8_t*>(into.data()) + from, static_cast<int32_t>(into.size() - from),
                    start, timeout);
}

// The same request again under the number it was first sent with.
void repeat_last_request() {
  SeqNumber = previous_sequence(SeqNumber);
  SendCommand(LastCommand, LastCommandData);
}

// Reads and drops bytes until none has come for a short gap, or until more
// than timeout ms have passed since start, so that what is left of an
// exchange (the rest of a frame that failed its checks, a refusal still on its
// way) is never taken for the first byte of the next answer. With answer_due
// the first byte may take until then: the device's answer to a frame it got
// last.
void drain_line(uint32_t start, int32_t timeout, bool answer_due = false) {
  constexpr int32_t kQuietMs = 20;
  for (;;) {
    const int32_t left = timeout - elapsed_since(start, device_ticks());
    if (left <= 0 || !link_alive()) return;
    uint8_t b = 0;
    if (read_within(&b, 1, answer_due ? left : std::min(left, kQuietMs)) == 0) return;
    answer_due = false;
  }
}

char hex_digit(unsigned v) { return "0123456789ABCDEF"[v & 0x0F]; }

void reply_done(bool accepted) {
  if (link_family) note_reply_status(*link_family, accepted);
}

}  // namespace

bool open_link(const Family& family, Transport* transport) {
  link_family = &family;
  line = transport;
  return !line || line->open();
}

bool open_link(const Family& family) {
  Transport* chosen = nullptr;
  if (data::ConnectionType == "SERIAL") {
    set_order_run_write_pause(family.order_run_write_pause_ms);
    chosen = &serial_line();
  } else if (data::ConnectionType == "TCPIP") {
    chosen = &tcp_line();
  }
  return open_link(family, chosen);
}

void close_link() {
  if (line) line->close();
}

bool TremolPing() {
  if (line) line->discard_input();
  for (int i = 0; i < kTremolPingTries && link_alive(); ++i) {
    const uint8_t ping = kTremolPing;
    line->send(&ping, 1);
    // The answer to this ping or to an earlier one, until the next ping is due.
    const uint32_t sent = device_ticks();
    for (;;) {
      const int32_t left = kTremolPingTryMs - elapsed_since(sent, device_ticks());
      if (left <= 0 || !link_alive()) break;
      uint8_t answer = 0;
      if (read_within(&answer, 1, left) == 0) break;
      if (answer == kTremolReady) return true;
    }
  }
  TremolFlags[kTremolNoResponse] = 1;
  return false;
}

void BuildFrame(uint8_t sequence, uint8_t command, const std::string& data, std::string& frame) {
  frame.clear();
  if (tremol_frames()) {
    if (data.size() > kTremolMaxRequestData) {
      TremolFlags[kTremolErrorAnswer] = 1;
      return;
    }
    if (!TremolPing()) {
      data::FatalError(data::kErrFileNotFound, "Not Ready");
      return;
    }
    build_tremol_request(sequence, command, data, frame);
    return;
  }
  if (data.size() > kDatecsMaxRequestData) {
    DatecsFlags[kDatecsGeneralError] = 1;
    return;
  }
  if (link_family && link_family->frame_pause_ms > 0)
    wait_processing_messages(static_cast<uint32_t>(link_family->frame_pause_ms));
  build_datecs_request(sequence, command, data, frame);
}

void SendCommand(uint8_t command, const std::string& data) {
  ReplyOutcomeUnknown = false;
  LastCommand = command;
  LastCommandData = data.substr(0, 255);
  last_request_changes_state = changes_device_state(link_family, command, LastCommandData);
  last_request_unsent = true;
  if (!line) return;
  std::string frame;
  BuildFrame(SeqNumber, command, data, frame);
  if (frame.empty()) return;
  sent_sequence = SeqNumber;
  ++RequestsWritten;
  forget_unanswered(sent_sequence);
  SeqNumber = next_sequence(SeqNumber);
  last_request_unsent = false;
  line->discard_input();
  line->send(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
}

namespace {

// What the receive loops do with a reply that failed a check.
class FailedReplies {
 public:
  FailedReplies(uint32_t start, int32_t timeout) : start_(start), timeout_(timeout) {}

  // Notes the failed check and drops the rest of the damaged frame, so its
  // bytes are never taken for the start of the next answer. True when the
  // receive must end here: the command may have run, so it is not asked
  // again. Otherwise the same request goes out again while repeats are left.
  bool failed(ReplyCheck check, bool tremol) {
    text_ = reply_check_text(check, tremol);
    drain_line(start_, timeout_);
    if (last_request_changes_state) {
      unknown_ = true;
      return true;
    }
    if (resends_ < kLinkResends) {
      ++resends_;
      repeat_last_request();
    }
    return false;
  }

  // After the receive: the outcome flag and the one message.
  void report(bool answered) const {
    if (unknown_) {
      ReplyOutcomeUnknown = true;
      data::ShowShortMessage(text_ + " - резултатът от командата е неизвестен"_cp);
    } else if (!answered && !text_.empty()) {
      data::ShowShortMessage(text_);
    }
  }

 private:
  uint32_t start_;
  int32_t timeout_;
  int resends_ = 0;
  bool unknown_ = false;
  std::string text_;
};

}  // namespace

void DatecsReceive(std::string& reply) {
  reply.clear();
  const uint32_t start = device_ticks();
  const int32_t timeout = data::DeviceTimeout;
  FailedReplies failures(start, timeout);
  bool answered = false;
  bool ended_in_nak = false;       // the last byte the device sent was a NAK
  bool repeat_unanswered = false;  // a repeat went out after it and nothing has come since
  uint32_t repeat_sent = start;
  for (;;) {
    uint8_t b = 0;
    if (!read_until(&b, 1, start, timeout)) break;
    ended_in_nak = b == kNAK;
    repeat_unanswered = false;
    if (b == kNAK) {
      // The device did not take the frame: the same again after the device's
      // pause, as often as it asks within the time-out. Whatever came during
      // the pause (more refusals of the same frame) is dropped as the repeat
      // goes out.
      wait_processing_messages(kDevicePauseMs);
      if (elapsed_since(start, device_ticks()) > timeout) break;
      repeat_last_request();
      repeat_sent = device_ticks();
      repeat_unanswered = true;
      continue;
    }
    if (b == kSYN) {
      wait_processing_messages(kDevicePauseMs);
      continue;
    }
    if (b != kSOH) continue;
    std::string frame(2, static_cast<char>(kSOH));
    if (!read_until(reinterpret_cast<uint8_t*>(&frame[1]), 1, start, timeout)) break;
    size_t size = datecs_reply_size(static_cast<uint8_t>(frame[1]));
    ReplyCheck check = ReplyCheck::kBadLength;
    DatecsReply parsed;
    if (size != 0) {
      frame.resize(size);
      if (!read_until(frame, 2, start, timeout)) break;
      size_t frame_size = 0;
      check = parse_datecs_reply(frame, sent_sequence, LastCommand, parsed, frame_size);
    }
    if (check == ReplyCheck::kOk) {
      std::copy(parsed.status.begin(), parsed.status.end(), DeviceStatusBytes.begin());
      reply = std::move(parsed.data);
      answered = true;
      break;
    }
    if (check == ReplyCheck::kWrongSequence && take_late_answer(parsed.seq)) continue;
    if (failures.failed(check, false)) break;
  }
  // Still refused when the wait ended: the refusal of the last repeat may be
  // on its way (the device answers a frame within the time-out), and a NAK
  // read during the next command's wait would send that command again under
  // a number the device may already have answered.
  if (!answered && ended_in_nak)
    drain_line(repeat_unanswered ? repeat_sent : device_ticks(), timeout, repeat_unanswered);
  DatecsFlags[kDatecsNoResponse] = answered ? 0 : 1;
  if (!answered) remember_unanswered(sent_sequence);
  failures.report(answered);
  reply_done(answered);
}

void TremolReceive(std::string& reply) {
  reply.clear();
  wait_processing_messages(20);
  TremolFlags[kTremolErrorAnswer] = 0;
  const uint32_t start = device_ticks();
  const int32_t timeout = data::DeviceTimeout;
  FailedReplies failures(start, timeout);
  int repeats = 0;
  bool answered = false;
  bool refused = false;
  for (;;) {
    uint8_t b = 0;
    if (!read_until(&b, 1, start, timeout)) break;
    // Nothing, or the answer to a ping sent before the frame: no reply starts
    // with either.
    if (b == 0 || b == kTremolReady) continue;
    if (b == kTremolAskAgain) {
      if (repeats >= kTremolAskAgainRepeats) {
        refused = true;
        break;
      }
      ++repeats;
      wait_processing_messages(kDevicePauseMs);
      repeat_last_request();
      continue;
    }
    if (b != kACK && b != kSTX) {  // a refusal (15) or a byte no answer starts with
      refused = true;
      break;
    }
    std::string frame(1, static_cast<char>(b));
    ReplyCheck check = ReplyCheck::kBadLength;
    if (b == kACK) {
      frame.resize(kTremolAckSize);
      if (!read_until(frame, 1, start, timeout)) break;
    } else {
      frame.resize(2);
      if (!read_until(frame, 1, start, timeout)) break;
      size_t size = tremol_reply_size(static_cast<uint8_t>(frame[1]));
      if (size != 0) {
        frame.resize(size);
        if (!read_until(frame, 2, start, timeout)) break;
      }
    }
    TremolReply parsed;
    size_t frame_size = 0;
    if (b == kACK || tremol_reply_size(static_cast<uint8_t>(frame[1])) != 0)
      check = parse_tremol_reply(frame, sent_sequence, LastCommand, parsed, frame_size);
    if (check == ReplyCheck::kOk) {
      answered = true;
      if (parsed.acknowledgement) {
        TremolErrorCodeText = "3030";
        if (parsed.error_field != "00") {
          TremolFlags[kTremolErrorAnswer] = 1;
          TremolErrorCodeText.clear();
          for (unsigned char c : parsed.error_field) {
            TremolErrorCodeText.push_back(hex_digit(c >> 4));
            TremolErrorCodeText.push_back(hex_digit(c));
          }
          data::ShowShortMessage("tremol qwit word " + TremolErrorCodeText);
        }
      } else {
        reply = std::move(parsed.data);
      }
      break;
    }
    if (check == ReplyCheck::kWrongSequence && take_late_answer(parsed.nbl)) continue;
    if (failures.failed(check, true)) break;
  }
  TremolFlags[kTremolNoResponse] = (answered || refused) ? 0 : 1;
  if (refused) TremolFlags[kTremolErrorAnswer] = 1;
  if (!answered && !refused) remember_unanswered(sent_sequence);
  failures.report(answered || refused);
  reply_done(answered);
}

void ReceiveReply(std::string& reply) {
  reply.clear();
  if (last_request_unsent) {
    no_response_flag(tremol_frames()) = 1;
    reply_done(false);
    return;
  }
  if (tremol_frames())
    TremolReceive(reply);
  else
    DatecsReceive(reply);
}

}  // namespace orvel::device
