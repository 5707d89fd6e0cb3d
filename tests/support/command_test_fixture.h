// Test support for the device routine tests: a fixture that opens the link on
// the scripted device (scripted_device.h) for one protocol family, with that
// family's routine set, and answers each command from tables by command code
// in the family's own frame format. The requests the device saw are checked
// byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/settings.h"
#include "device/device_flags.h"
#include "device/families.h"
#include "device/link.h"
#include "device/operations.h"
#include "support/scripted_device.h"

namespace orvel::device::testing_device {

class CommandFixture : public ::testing::Test {
 protected:
  // Reply data by command code; a code not listed gets an empty answer
  // (a TREMOL acknowledgement, a DATECS-style reply without data).
  std::map<uint8_t, std::string> replies;
  // Status bytes of the DATECS-style replies by command code.
  std::map<uint8_t, std::string> statuses;
  // Commands the device refuses: TREMOL 15, DATECS-style silence.
  std::set<uint8_t> refused;

  // Opens the link for family; set the tables before. The answers follow the
  // tables as they are then.
  void connect(const std::string& family) {
    static const bool registered = [] {
      RegisterAllFamilies();
      return true;
    }();
    (void)registered;
    data::DeviceTimeout = 300;
    SeqNumber = 0x20;
    clear_device_flags();
    device.answer(answer_tables());
    switch_family(family);
  }

  // Another family on the same device; the answers follow it.
  void switch_family(const std::string& family) {
    data::PrinterFamily = family;
    family_ = find_family(family);
    device.connect(family);
  }

  // The routine set of the connected family.
  const DeviceRoutines& routines() const { return *FindDeviceRoutines(family_->name); }

  // Every request so far, in order.
  std::vector<Sent> sent() const { return device.sent(); }
  // The requests after the first `from`.
  std::vector<Sent> sent_since(std::size_t from) const { return device.sent(from); }

  ScriptedDevice device;

 private:
  Script answer_tables() {
    return [this, r = replies, s = statuses, x = refused](const Request& q, int) {
      auto it = r.find(q.cmd);
      const std::string data = it == r.end() ? std::string() : it->second;
      const bool refuse = x.count(q.cmd) != 0;
      if (family_->tremol) return std::vector<Piece>{{refuse ? std::string("\x15") : tremol_answer(q, data)}};
      if (refuse) return std::vector<Piece>{};
      auto st = s.find(q.cmd);
      return std::vector<Piece>{
          {replies::datecs_reply(q.seq, q.cmd, data, st == s.end() ? replies::kIdleStatus : st->second)}};
    };
  }

  const Family* family_ = nullptr;
};

}  // namespace orvel::device::testing_device
