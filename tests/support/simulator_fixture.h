// Test support: a fixture that points the program's device layer at a fresh
// simulated device of one family on one transport (the test's parameter), with
// a short time-out and an interactive run (OrderFileRunHook), and closes the
// port and the TCP link afterwards; and the cases to instantiate it with, so
// that a case meant for some families or one transport runs only there.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <tuple>
#include <vector>

#include "data/schema.h"
#include "data/settings.h"
#include "data/vdisk.h"
#include "device/com_port.h"
#include "device/families.h"
#include "device/hooks.h"
#include "device/link.h"
#include "device/operations.h"
#include "device/receipt_commands.h"
#include "device/status.h"
#include "device/tcp_unit.h"
#include "platform/text.h"
#include "support/device_simulator.h"

namespace orvel::device {

using SimulatorCase = std::tuple<std::string, simulator::Transport>;

inline const std::string& family_of(const SimulatorCase& c) { return std::get<0>(c); }
inline simulator::Transport transport_of(const SimulatorCase& c) { return std::get<1>(c); }

// Every family, or the four DATECS-style ones.
inline std::vector<std::string> all_families() { return family_names(); }
inline std::vector<std::string> datecs_style_families() {
  std::vector<std::string> names;
  for (const Family& f : kFamilies)
    if (!f.tremol) names.emplace_back(f.name);
  return names;
}
// Each of families on each of transports.
inline std::vector<SimulatorCase> simulator_cases(
    const std::vector<std::string>& families,
    const std::vector<simulator::Transport>& transports = {simulator::Transport::kSerial,
                                                           simulator::Transport::kTcp}) {
  std::vector<SimulatorCase> cases;
  for (const std::string& family : families)
    for (simulator::Transport t : transports) cases.emplace_back(family, t);
  return cases;
}

// The fixture for a test parameter that names a family and a transport
// (family_of, transport_of).
// The device settings of a run against the simulated device of family: the
// families registered, no emulator, no call log, the tax group "А", the short
// test time-out and an interactive run.
inline void use_simulated_device(const std::string& family) {
  static const bool registered = [] {
    RegisterAllFamilies();
    return true;
  }();
  (void)registered;
  data::PrinterFamily = family;
  data::EmulatorMode = 0;
  data::LogDeviceCommands = 0;
  data::DefaultTaxGroup = "А"_cp;
  data::DeviceTimeout = 300;
  OrderFileRunHook = [] { return false; };
}

// The data set's workplace (row 3 of the workplaces' table) and the settings
// holding the numbers of the simulated device in state, as the storno and the
// order run look them up. False when the table cannot be written.
inline bool use_device_in_workplace(const simulator::DeviceState& state) {
  if (!data::VDiskSetCell(data::workplaces::kFile, 3, data::workplaces::kDeviceSerial, state.serial_number) ||
      !data::VDiskSetCell(data::workplaces::kFile, 3, data::workplaces::kMemorySerial, state.fiscal_memory_number))
    return false;
  data::FDSerial = data::WorkplaceFDSerial = state.serial_number;
  data::WorkplaceFiscalMemoryNumber = state.fiscal_memory_number;
  return true;
}

template <class Param>
class SimulatorTestOf : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    family_ = family_of(this->GetParam());
    use_simulated_device(family_);
    DeviceOperatorCodeText = "1";
    DeviceOperatorPassword = "0000";
    DeviceOperatorName = "ОПЕРАТОР"_cp;
    InitFPDepth = 0;
    ASSERT_TRUE(sim_.start(transport_of(this->GetParam())));
  }
  void TearDown() override {
    CloseComPort();
    TCPDisconnect();
    InitFPDepth = 0;
  }

  bool tremol_family() const { return family_ == "TREMOL"; }

  // initfp with the short test time-out (the session sets the family's own).
  void begin() {
    initfp();
    data::DeviceTimeout = 300;
  }
  void open_receipt() {
    int32_t receipt = 0, fiscal = 0;
    openfiscalcheck(1, "0000", 1, 0, "", receipt, fiscal);
    ASSERT_FALSE(generalerror());
  }

  std::string family_;
  simulator::DeviceSimulator sim_{family_of(this->GetParam())};
};

using SimulatorTest = SimulatorTestOf<SimulatorCase>;

// A refused command booked and printed nothing: the device's receipt, day,
// cash, settings and tape are as they were before it.
inline void expect_nothing_moved(const simulator::DeviceState& before, const simulator::DeviceState& after) {
  EXPECT_EQ(after.tape, before.tape);
  EXPECT_EQ(after.receipt_open, before.receipt_open);
  EXPECT_EQ(after.receipt_sums, before.receipt_sums);
  EXPECT_EQ(after.paid, before.paid);
  EXPECT_EQ(after.sales, before.sales);
  EXPECT_EQ(after.document_number, before.document_number);
  EXPECT_EQ(after.fiscal_receipt_number, before.fiscal_receipt_number);
  EXPECT_EQ(after.day_sums, before.day_sums);
  EXPECT_EQ(after.cash, before.cash);
  EXPECT_EQ(after.clock, before.clock);
  EXPECT_EQ(after.network, before.network);
  EXPECT_EQ(after.daily_closures, before.daily_closures);
}

// "DATECSFP2000Serial", "TREMOLTcp", ...
inline std::string simulator_case_name(const ::testing::TestParamInfo<SimulatorCase>& info) {
  std::string name;
  for (char c : std::get<0>(info.param))
    if (std::isalnum(static_cast<unsigned char>(c))) name.push_back(c);
  return name + (std::get<1>(info.param) == simulator::Transport::kSerial ? "Serial" : "Tcp");
}

}  // namespace orvel::device
