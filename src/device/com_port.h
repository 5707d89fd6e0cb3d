// The serial line under the link: the one serial port, opened by every device
// bracket over "SERIAL" and closed at its end, as a transport
// (device/transport.h).
#pragma once

#include <cstdint>
#include <string>

#include "device/hooks.h"
#include "device/transport.h"

namespace orvel::device {

// The serial port's path for ComPortName ("COMn" is /dev/ttyS(n-1)).
std::string com_port_path();

// Opens ComPortName at the rate given as text: raw 8N1, no flow control. A
// path that does not exist is fatal error 1, anything else that stops the open
// (not a terminal, a rate that is not a standard one, no permission) fatal
// error 7. The context is the rate's for a rate that is not a standard one
// (port name + ": baud=" + rate), else PortOpenFailureContext.
void OpenComPort(const std::string& baud);
// The context of a port that could not be opened: the port's name, its device
// path in brackets when the name is not the path itself, ": " and why: the
// system's reason for the error number (errno), or "не е сериен порт" when
// the path is no terminal (notTerminal). For a refused permission (EACCES,
// EPERM) the advice to add the user to the group dialout follows.
std::string PortOpenFailureContext(const std::string& portName, const std::string& path, int error,
                                   bool notTerminal);
// Closes the port (nothing when it is closed).
void CloseComPort();
bool com_port_is_open();

// The port as the link's transport:
// - open: OpenComPort(ComBaudRate); true (a port that cannot be opened ends
//   the program);
// - send: writes the bytes and drains the output; a failure (a closed port
//   included) is fatal error 13 with the port name. During an order-file run
//   (OrderFileRunHook) the pause set_order_run_write_pause gave comes first;
// - receive: reads until count bytes have come or timeout_ms has passed,
//   handling window messages while it waits; a read error is fatal error 4;
// - close: CloseComPort.
Transport& serial_line();
// The family's pause before every write during an order-file run; 0 (the
// start) asks nothing. Set by the link when it opens the serial line.
void set_order_run_write_pause(int32_t ms);

}  // namespace orvel::device
