// The byte transport under the link: the serial port (opened by every device
// bracket, closed at its end) or the TCP link of tcp_unit.h, chosen by
// ConnectionType ("SERIAL" or "TCPIP", compared exactly; any other value makes
// reads and writes do nothing).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvel::device {

// The serial port's path for ComPortName ("COMn" is /dev/ttyS(n-1)).
std::string ComPortPath();

// Opens ComPortName at the rate given as text: raw 8N1, no flow control. A
// path that does not exist is fatal error 1, anything else that stops the open
// (not a terminal, a rate that is not a standard one, no permission) fatal
// error 7, with the port name (and the rate) as context.
void OpenComPort(const std::string& baud);
// Closes the port (nothing when it is closed).
void CloseComPort();
bool ComPortIsOpen();

// Reads up to count bytes within DeviceTimeout (plus 1 ms a byte); got := the
// number read. Over TCP got is count or 0 (tcp_unit.h: TcpRead).
void ReadBytes(uint8_t* buffer, int32_t count, int32_t& got);
// The same within timeout_ms; the waits handle window messages.
void ReadBytesWithin(uint8_t* buffer, int32_t count, int32_t& got, int32_t timeout_ms);
// Writes the bytes: over the serial port and drains the output (a failure is
// fatal error 13); over TCP with TcpSend. "TREMOL" over a serial port during an
// order-file run first pauses 20 ms.
void WriteBytes(const uint8_t* buffer, int32_t count);
// Drops bytes that have arrived and were not read (a late reply, a stray byte),
// so that the reply to the next request is read from a clean line.
void DiscardPendingInput();

// True during an order-file run (InteractiveMode 0); installed by the main
// window. Empty: an interactive run.
extern std::function<bool()> OrderFileRunHook;

}  // namespace orvel::device
