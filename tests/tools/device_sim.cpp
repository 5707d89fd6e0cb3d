// The simulated fiscal device of the tests (support/device_simulator.h) for a
// run of the real program: a DATECS FP-2000 on a loopback TCP port, with the
// data set in DATA_DIR pointed at it (the device present, TCP, its address
// and port, the model, and the workplace's rows holding its serial and fiscal
// memory numbers). The data set must not be in use while it is changed.
//
//   orvel_device_sim DATA_DIR
//
// Prints "ready <port>" once the device answers, then serves until it gets
// SIGTERM or SIGINT, and prints "fiscal receipts <n>" (the fiscal receipts
// the device closed) before it ends. Exit status: 0 served, 2 wrong use, 4 the
// device or the data set could not be set up.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console_backend.h"
#include "data/definitions.h"
#include "data/errors.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "platform/ui/backend.h"
#include "support/device_simulator.h"

namespace orvel {
namespace {

volatile sig_atomic_t g_stop = 0;

void stop_serving(int) { g_stop = 1; }

int fail(const char* text) {
  std::fprintf(stderr, "orvel_device_sim: %s\n", text);
  return 4;
}

// The value of the device setting key in the store's settings table.
bool set_device_setting(const std::string& key, const std::string& value) {
  namespace settings = data::device_settings;
  int32_t row = 0;
  std::string old;
  return data::VDiskLookup(key, settings::kFile, settings::kName, settings::kValue, row, old) && row > 0 &&
         data::VDiskSetCell(settings::kFile, row, settings::kValue, value);
}

// Every workplace row with the device's numbers.
bool set_device_numbers(const device::simulator::DeviceState& state) {
  namespace places = data::workplaces;
  if (!data::VDiskOpenTable(places::kFile)) return false;
  data::VTableObj& table = *data::CurrentVTable;
  for (int32_t row = 3; row <= table.LastRecord; ++row) {
    table.SetCell(row, places::kDeviceSerial, state.serial_number);
    table.SetCell(row, places::kMemorySerial, state.fiscal_memory_number);
  }
  data::VDiskPopCurrent();
  return !data::ErrorPending();
}

bool point_data_set_at(const device::simulator::DeviceState& state) {
  data::InitErrorTexts();
  data::CreateDefinitionRegistries();
  data::VDiskInit();
  if (!data::VDiskLoadState()) return false;
  const std::vector<std::pair<std::string, std::string>> settings = {
      {"PRINTER_PRESENT", "1"},
      {"CONNECTION_TYPE-SERIAL/TCPIP", "TCPIP"},
      {"FP_IP_Address", data::DeviceIpAddress},
      {"FP_TCPPort", data::DeviceTcpPort},
      {"PRINTER_MODEL", "DATECS FP-2000"},
  };
  for (const auto& [key, value] : settings)
    if (!set_device_setting(key, value)) return false;
  if (!set_device_numbers(state)) return false;
  data::VDiskSaveState(data::kVDiskStateFile);
  data::VDiskDone();
  return !data::ErrorPending();
}

int serve(const char* dir) {
  if (!platform::set_current_dir_system(dir)) return fail("the data directory cannot be entered");
  device::simulator::DeviceSimulator device("DATECS FP-2000");
  if (!device.start(device::simulator::Transport::kTcp)) return fail("the device could not listen on loopback");
  if (!point_data_set_at(device.state())) return fail("the data set could not be pointed at the device");
  signal(SIGTERM, stop_serving);
  signal(SIGINT, stop_serving);
  std::printf("ready %s\n", data::DeviceTcpPort.c_str());
  std::fflush(stdout);
  while (!g_stop) ::usleep(20000);
  device.stop();
  std::printf("fiscal receipts %d\n", device.state().fiscal_receipt_number);
  return 0;
}

}  // namespace
}  // namespace orvel

int main(int argc, char** argv) { return orvel::tools::RunOnDataDir(argc, argv, "orvel_device_sim", orvel::serve); }
