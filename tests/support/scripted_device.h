// Test support: a scripted fake device in memory, for the unit tests of the
// link, the session and the device routines. It is the link's transport
// (device/transport.h) and the device clock (device/wait.h) at once: time is
// virtual, so every pause and every time-out passes at once, and there is no
// pseudo-terminal, thread or sleep.
//
// What the link writes is split into requests (DATECS-style frames, TREMOL
// frames and TREMOL pings 09; other bytes are dropped). Every request is
// recorded and answered from the script: pieces of bytes, each arriving a
// delay (virtual milliseconds) after the one before it, the first after the
// request. A ping gets 40 at once unless answer_pings is off. The
// replies are built by the simulator's own frame code (device_replies.h), not
// the program's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "device/families.h"
#include "device/link.h"
#include "device/transport.h"
#include "device/wait.h"
#include "support/device_replies.h"

namespace orvel::device::testing_device {

// One request as the device received it.
struct Request {
  uint8_t seq = 0;
  uint8_t cmd = 0;
  std::string data;
};

// A request's command code and data.
using Sent = std::pair<uint8_t, std::string>;

// Bytes the device sends, delay_ms after the piece before (or the request).
struct Piece {
  std::string bytes;
  int delay_ms = 0;
};
// The answer to the index-th request (counted from 0).
using Script = std::function<std::vector<Piece>(const Request& request, int index)>;

// The same reply to every request, in one piece.
inline Script answer_each(std::function<std::string(const Request&)> reply) {
  return [reply = std::move(reply)](const Request& r, int) { return std::vector<Piece>{{reply(r)}}; };
}
// A DATECS-style reply with the data and status given.
inline Script datecs_answer(std::string data, std::string status = replies::kIdleStatus) {
  return answer_each([data, status](const Request& r) { return replies::datecs_reply(r.seq, r.cmd, data, status); });
}
// A TREMOL data reply, or the acknowledgement "00" for empty data.
inline std::string tremol_answer(const Request& r, const std::string& data) {
  return data.empty() ? replies::tremol_ack(r.seq, "00") : replies::tremol_data(r.seq, r.cmd, data);
}
// Nothing, to every request.
inline Script silent() {
  return [](const Request&, int) { return std::vector<Piece>{}; };
}

class ScriptedDevice final : public Transport {
 public:
  ScriptedDevice() { use_device_clock(&clock_); }
  ~ScriptedDevice() override {
    close_link();
    open_link(family_row(FamilyId::kFp2000), nullptr);
    use_device_clock(nullptr);
  }
  ScriptedDevice(const ScriptedDevice&) = delete;
  ScriptedDevice& operator=(const ScriptedDevice&) = delete;

  // Answers from now on by script; the requests so far stay recorded.
  void answer(Script script) { script_ = std::move(script); }
  // Forgets the requests so far and what is still to come; the next request
  // is the script's index 0 again.
  void forget() {
    requests_.clear();
    pending_.clear();
    input_.clear();
    index_ = 0;
  }
  // Opens the link for the family of this name on the device.
  void connect(const std::string& family) { open_link(*find_family(family), this); }

  const std::vector<Request>& requests() const { return requests_; }
  // The requests from the from-th on, as command and data.
  std::vector<Sent> sent(std::size_t from = 0) const {
    std::vector<Sent> out;
    for (std::size_t i = from; i < requests_.size(); ++i) out.emplace_back(requests_[i].cmd, requests_[i].data);
    return out;
  }
  int pings() const { return pings_; }
  bool answer_pings = true;

  // ---- Transport ----
  bool open() override { return true; }
  bool is_open() const override { return true; }
  void send(const uint8_t* bytes, size_t count) override {
    input_.append(reinterpret_cast<const char*>(bytes), count);
    take_requests();
  }
  size_t receive(uint8_t* buffer, size_t count, int32_t timeout_ms) override {
    const uint32_t deadline = now_ + static_cast<uint32_t>(std::max(timeout_ms, int32_t{0}));
    for (;;) {
      size_t got = 0;
      while (got < count && !pending_.empty() && pending_.front().at <= now_) {
        std::string& bytes = pending_.front().bytes;
        const size_t n = std::min(count - got, bytes.size());
        std::memcpy(buffer + got, bytes.data(), n);
        got += n;
        bytes.erase(0, n);
        if (bytes.empty()) pending_.erase(pending_.begin());
      }
      if (got > 0) return got;
      // Nothing by the deadline: the wait ends just after it, as a real
      // line's does.
      if (pending_.empty() || pending_.front().at > deadline) {
        now_ = deadline + 1;
        return 0;
      }
      now_ = pending_.front().at;
    }
  }
  void discard_input() override {
    while (!pending_.empty() && pending_.front().at <= now_) pending_.erase(pending_.begin());
  }
  void close() override {}

  // The virtual time, in milliseconds.
  uint32_t now() const { return now_; }

 private:
  struct Timed {
    uint32_t at;
    std::string bytes;
  };

  void schedule(uint32_t at, std::string bytes) {
    auto it = std::upper_bound(pending_.begin(), pending_.end(), at,
                               [](uint32_t t, const Timed& p) { return t < p.at; });
    pending_.insert(it, Timed{at, std::move(bytes)});
  }

  void take_requests() {
    while (!input_.empty()) {
      const uint8_t first = static_cast<uint8_t>(input_[0]);
      if (first == 0x09) {
        input_.erase(0, 1);
        ++pings_;
        if (answer_pings) schedule(now_, "\x40");
        continue;
      }
      if (first != 0x01 && first != 0x02) {
        input_.erase(0, 1);
        continue;
      }
      if (input_.size() < 2) return;
      const bool datecs = first == 0x01;
      const size_t len = static_cast<uint8_t>(input_[1]);
      const size_t frame = datecs ? len - 0x24 + 10 : len - 0x23 + 7;
      if (input_.size() < frame) return;
      Request r{static_cast<uint8_t>(input_[2]), static_cast<uint8_t>(input_[3]),
                input_.substr(4, frame - (datecs ? 10 : 7))};
      input_.erase(0, frame);
      requests_.push_back(r);
      if (!script_) continue;
      uint32_t at = now_;
      for (Piece& piece : script_(r, index_)) {
        at += static_cast<uint32_t>(piece.delay_ms);
        schedule(at, std::move(piece.bytes));
      }
      ++index_;
    }
  }

  Script script_;
  std::string input_;
  std::vector<Timed> pending_;
  std::vector<Request> requests_;
  int index_ = 0;
  int pings_ = 0;
  uint32_t now_ = 1000;
  const DeviceClock clock_{[this] { return now_; }, [this](uint32_t ms) { now_ += ms; }};
};

}  // namespace orvel::device::testing_device
