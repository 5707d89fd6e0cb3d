#include "device/link.h"

#include <algorithm>

#include "data/errors.h"
#include "data/settings.h"
#include "device/com_port.h"
#include "device/device_flags.h"
#include "device/frames.h"
#include "device/tcp_unit.h"
#include "device/wait.h"
#include "platform/clock.h"

namespace orvel::device {

uint8_t SeqNumber = 0x20;
uint8_t LastCommand = 0;
std::string LastCommandData;
std::string TremolErrorCodeText;

namespace {

// The sequence number of the last frame written, which its reply must carry.
uint8_t sent_sequence = 0x20;
// The last SendCommand wrote nothing (data too long, no transport).
bool last_request_unsent = false;

bool is_tremol() { return data::PrinterFamily == "TREMOL"; }

bool link_alive() {
  if (data::ConnectionType == "SERIAL") return ComPortIsOpen();
  if (data::ConnectionType == "TCPIP") return TcpConnected == 1;
  return false;
}

uint8_t next_sequence(uint8_t s) { return s >= 0x7F ? 0x20 : static_cast<uint8_t>(s + 1); }
uint8_t previous_sequence(uint8_t s) { return s <= 0x20 ? 0x7F : static_cast<uint8_t>(s - 1); }

// Reads exactly count bytes unless more than timeout ms pass since start or the
// link goes down; false then.
bool read_until(uint8_t* buffer, int32_t count, uint32_t start, int32_t timeout) {
  int32_t have = 0;
  while (have < count) {
    if (!link_alive()) return false;
    int32_t left = timeout - elapsed_since(start, platform::tick_count());
    if (left < 0) return false;
    int32_t got = 0;
    ReadBytesWithin(buffer + have, count - have, got, left);
    have += got;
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

// Reads and drops bytes until none has come for a short gap (or the time-out
// has passed), so that the rest of a frame that failed its checks is never
// taken for the first byte of the next answer.
void drain_line(uint32_t start, int32_t timeout) {
  constexpr int32_t kQuietMs = 20;
  for (;;) {
    const int32_t left = timeout - elapsed_since(start, platform::tick_count());
    if (left <= 0 || !link_alive()) return;
    uint8_t b = 0;
    int32_t got = 0;
    ReadBytesWithin(&b, 1, got, std::min(left, kQuietMs));
    if (got == 0) return;
  }
}

char hex_digit(unsigned v) { return "0123456789ABCDEF"[v & 0x0F]; }

void run_status_hook(bool accepted) {
  if (ReplyStatusHook) ReplyStatusHook(accepted);
}

}  // namespace

void DatecsChecksum(const std::string& text, std::string& out) { out = device::DatecsChecksum(std::string_view(text)); }
void TremolChecksum(const std::string& text, std::string& out) { out = device::TremolChecksum(std::string_view(text)); }

bool TremolPing() {
  int32_t reply_ms = std::clamp(data::DeviceTimeout, int32_t{1}, kTremolPingReplyMs);
  for (int i = 0; i < kTremolPingTries && link_alive(); ++i) {
    DiscardPendingInput();
    const uint8_t ping = kTremolPing;
    WriteBytes(&ping, 1);
    uint8_t answer = 0;
    int32_t got = 0;
    ReadBytesWithin(&answer, 1, got, reply_ms);
    if (got == 1 && answer == kTremolReady) return true;
    wait_processing_messages(10);
  }
  TremolFlags[kTremolNoResponse] = 1;
  return false;
}

void BuildFrame(uint8_t sequence, uint8_t command, const std::string& data, std::string& frame) {
  frame.clear();
  if (is_tremol()) {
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
  if (data::PrinterFamily == "DAISY") wait_processing_messages(10);
  build_datecs_request(sequence, command, data, frame);
}

void SendCommand(uint8_t command, const std::string& data) {
  LastCommand = command;
  LastCommandData = data.substr(0, 255);
  last_request_unsent = true;
  if (data::ConnectionType != "SERIAL" && data::ConnectionType != "TCPIP") return;
  std::string frame;
  BuildFrame(SeqNumber, command, data, frame);
  if (frame.empty()) return;
  sent_sequence = SeqNumber;
  SeqNumber = next_sequence(SeqNumber);
  last_request_unsent = false;
  DiscardPendingInput();
  WriteBytes(reinterpret_cast<const uint8_t*>(frame.data()), static_cast<int32_t>(frame.size()));
}

void DatecsReceive(std::string& reply) {
  reply.clear();
  const uint32_t start = platform::tick_count();
  const int32_t timeout = data::DeviceTimeout;
  int resends = 0;
  bool answered = false;
  std::string failure;
  for (;;) {
    uint8_t b = 0;
    if (!read_until(&b, 1, start, timeout)) break;
    if (b == kNAK) {
      if (resends < kLinkResends) {
        ++resends;
        repeat_last_request();
      }
      continue;
    }
    if (b == kSYN) {
      wait_processing_messages(30);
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
    if (check == ReplyCheck::kWrongSequence && parsed.seq >= 0x20) continue;  // a late answer
    failure = reply_check_text(check, false);
    if (resends < kLinkResends) {
      ++resends;
      repeat_last_request();
    }
  }
  DatecsFlags[kDatecsNoResponse] = answered ? 0 : 1;
  if (!answered && !failure.empty()) data::ShowShortMessage(failure);
  run_status_hook(answered);
}

void TremolReceive(std::string& reply) {
  reply.clear();
  wait_processing_messages(20);
  TremolFlags[kTremolErrorAnswer] = 0;
  const uint32_t start = platform::tick_count();
  const int32_t timeout = data::DeviceTimeout;
  int resends = 0;
  int repeats = 0;
  bool answered = false;
  bool refused = false;
  std::string failure;
  for (;;) {
    uint8_t b = 0;
    if (!read_until(&b, 1, start, timeout)) break;
    if (b == 0) continue;
    if (b == kTremolAskAgain) {
      if (repeats >= kTremolAskAgainRepeats) {
        refused = true;
        break;
      }
      ++repeats;
      wait_processing_messages(30);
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
    if (check == ReplyCheck::kWrongSequence && parsed.nbl >= 0x20) continue;  // a late answer
    failure = reply_check_text(check, true);
    // TREMOL takes any unknown first byte for a refusal: the damaged frame's
    // remaining bytes must be gone before the repeat's answer is read.
    drain_line(start, timeout);
    if (resends < kLinkResends) {
      ++resends;
      repeat_last_request();
    }
  }
  TremolFlags[kTremolNoResponse] = (answered || refused) ? 0 : 1;
  if (refused) TremolFlags[kTremolErrorAnswer] = 1;
  if (!answered && !refused && !failure.empty()) data::ShowShortMessage(failure);
  run_status_hook(answered);
}

void ReceiveReply(std::string& reply) {
  reply.clear();
  if (last_request_unsent) {
    (is_tremol() ? TremolFlags[kTremolNoResponse] : DatecsFlags[kDatecsNoResponse]) = 1;
    run_status_hook(false);
    return;
  }
  if (is_tremol())
    TremolReceive(reply);
  else
    DatecsReceive(reply);
}

}  // namespace orvel::device
