// Test support for the device tests: a tiny device on the far end
// of a pseudo-terminal pair. It answers TREMOL pings with 40, splits the byte
// stream into DATECS-style and TREMOL requests, records them and answers each
// from a function of the request (hand-built replies, support/device_replies.h).
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/settings.h"
#include "platform/serial.h"
#include "support/device_replies.h"

namespace orvel::device::testing_device {

struct Request {
  uint8_t seq = 0;
  uint8_t cmd = 0;
  std::string data;
};
using Answer = std::function<std::string(const Request&)>;

// Answers every DATECS-style request with the data and status given.
inline Answer datecs_answer(std::string data, std::string status = replies::kIdleStatus) {
  return [data, status](const Request& r) { return replies::datecs_reply(r.seq, r.cmd, data, status); };
}
// Answers every TREMOL request with a data reply.
inline Answer tremol_answer(std::string data) {
  return [data](const Request& r) { return replies::tremol_data(r.seq, r.cmd, data); };
}

class PtyDevice {
 public:
  // Opens the pair and points ComPortName at its slave; the link opens it.
  bool open() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return false;
    if (!platform::make_raw_terminal(slave_, 115200)) return false;
    data::ConnectionType = "SERIAL";
    data::ComPortName = name;
    data::ComBaudRate = "115200";
    return true;
  }
  // Starts answering every request with answer. A device already running
  // stops first and forgets its requests; the pair stays open.
  void start(Answer answer) {
    stop();
    {
      std::lock_guard lock(mutex_);
      requests_.clear();
    }
    stopping_ = false;
    answer_ = std::move(answer);
    thread_ = std::thread([this] { run(); });
  }
  // Stops reading; what the link sends after is not answered.
  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }
  ~PtyDevice() {
    stop();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  void run() {
    std::string buffer;
    while (!stopping_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN)) continue;
      char chunk[512];
      ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) continue;
      buffer.append(chunk, static_cast<size_t>(n));
      while (!buffer.empty()) {
        const uint8_t first = static_cast<uint8_t>(buffer[0]);
        if (first == 0x09) {
          buffer.erase(0, 1);
          send("\x40");
          continue;
        }
        if (first != 0x01 && first != 0x02) {
          buffer.erase(0, 1);
          continue;
        }
        if (buffer.size() < 2) break;
        const uint8_t len = static_cast<uint8_t>(buffer[1]);
        const size_t frame = first == 0x01 ? size_t{len} - 0x24 + 10 : size_t{len} - 0x23 + 7;
        if (buffer.size() < frame) break;
        Request r{static_cast<uint8_t>(buffer[2]), static_cast<uint8_t>(buffer[3]),
                  buffer.substr(4, frame - (first == 0x01 ? 10 : 7))};
        buffer.erase(0, frame);
        {
          std::lock_guard lock(mutex_);
          requests_.push_back(r);
        }
        if (answer_) send(answer_(r));
      }
    }
  }

  int master_ = -1, slave_ = -1;
  Answer answer_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<Request> requests_;
  std::thread thread_;
};

}  // namespace orvel::device::testing_device
