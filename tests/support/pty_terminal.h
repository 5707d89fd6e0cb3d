// Test support: a terminal for the program's serial port to open, the slave of
// a pseudo-terminal pair in raw mode, with the settings pointed at it
// (ConnectionType "SERIAL", ComPortName, ComBaudRate 115200). The test reads
// and writes the far end (master); nothing answers on its own. Both ends close
// with the object.
#pragma once

#include <pty.h>
#include <unistd.h>

#include "data/settings.h"
#include "platform/serial.h"

namespace orvel::device::testing_device {

class PtyTerminal {
 public:
  PtyTerminal() = default;
  ~PtyTerminal() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  bool open() {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0 || !platform::make_raw_terminal(slave, 115200))
      return false;
    data::ConnectionType = "SERIAL";
    data::ComPortName = name;
    data::ComBaudRate = "115200";
    return true;
  }

  int master = -1;
  int slave = -1;
};

}  // namespace orvel::device::testing_device
