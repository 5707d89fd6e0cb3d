// Test support for the device command tests: a fixture that opens the link to a
// tiny device on a pseudo-terminal pair (session_test_device.h) for one
// protocol family and answers each command from a table of reply data by
// command code, in the family's own frame format. The requests the device saw
// are checked byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/settings.h"
#include "device/com_port.h"
#include "device/device_flags.h"
#include "device/link.h"
#include "support/session_test_device.h"
#include "support/device_replies.h"

namespace orvel::device::testing_device {

// A command code and its data, as the device received them.
using Sent = std::pair<uint8_t, std::string>;

class CommandFixture : public ::testing::Test {
 protected:
  // Reply data by command code; a code not listed gets an empty answer
  // (a TREMOL acknowledgement, a DATECS-style reply without data).
  std::map<uint8_t, std::string> replies;
  // Status bytes of the DATECS-style replies by command code.
  std::map<uint8_t, std::string> statuses;
  // TREMOL commands the device refuses (15).
  std::set<uint8_t> refused;

  void TearDown() override {
    CloseComPort();
    ReplyStatusHook = nullptr;
  }

  // Opens the link for family; set the tables before.
  void connect(const std::string& family) {
    data::PrinterFamily = family;
    data::DeviceTimeout = 300;
    SeqNumber = 0x20;
    ClearDeviceFlags();
    ASSERT_TRUE(device_.open());
    tremol_ = family == "TREMOL";
    device_.start([this, r = replies, s = statuses, x = refused](const Request& q) {
      auto it = r.find(q.cmd);
      const std::string data = it == r.end() ? std::string() : it->second;
      if (tremol_) {
        if (x.count(q.cmd)) return std::string("\x15");
        return data.empty() ? replies::tremol_ack(q.seq, "00") : replies::tremol_data(q.seq, q.cmd, data);
      }
      auto st = s.find(q.cmd);
      return replies::datecs_reply(q.seq, q.cmd, data, st == s.end() ? replies::kIdleStatus : st->second);
    });
    OpenComPort(data::ComBaudRate);
    ASSERT_TRUE(ComPortIsOpen());
  }

  // Another family on the same device; the answers follow it.
  void switch_family(const std::string& family) {
    data::PrinterFamily = family;
    tremol_ = family == "TREMOL";
  }

  // Every request so far, in order.
  std::vector<Sent> sent() {
    std::vector<Sent> out;
    for (const Request& r : device_.requests()) out.emplace_back(r.cmd, r.data);
    return out;
  }
  // The requests after the first `from`.
  std::vector<Sent> sent_since(std::size_t from) {
    std::vector<Sent> all = sent();
    return from >= all.size() ? std::vector<Sent>{} : std::vector<Sent>(all.begin() + static_cast<long>(from), all.end());
  }

 private:
  std::atomic<bool> tremol_{false};
  PtyDevice device_;
};

}  // namespace orvel::device::testing_device
