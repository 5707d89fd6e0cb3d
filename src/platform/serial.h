// A serial port on a POSIX terminal device: raw 8N1, no flow control, standard
// baud rates only; reads with a time-out, writes that wait until the bytes have
// left (tcdrain).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvel::platform {

// The terminal path of a port name: "COMn" (any case, n >= 1) is /dev/ttyS(n-1);
// any other name is taken as a path as it stands.
std::string serial_device_path(const std::string& port_name);

// The termios speed constant of a standard rate (110 .. 4000000), or 0 when the
// rate is not one of them.
unsigned serial_speed_code(int baud);

enum class SerialOpenResult {
  kOk,
  kNotFound,     // no such path
  kNotTerminal,  // it opened but is not a terminal (tcgetattr failed)
  kBadBaud,      // the rate is not a standard one
  kFailed,       // any other failure (permission, busy, settings refused)
};

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort() { close(); }
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the path for reading and writing and sets the line: raw (no echo, no
  // line discipline, no byte translation), 8 data bits, no parity, 1 stop bit,
  // no hardware or software flow control, the given rate both ways. A port
  // already open is closed first. Nothing stays open on failure.
  SerialOpenResult open(const std::string& path, int baud);
  // The system's error number (errno) of the last open that failed with
  // kNotFound, kNotTerminal or kFailed; 0 after a success or kBadBaud.
  int open_error() const { return open_error_; }
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Waits at most timeout_ms (0: not at all) for bytes, then reads what is there,
  // up to count. Returns the number read (0 when none came), -1 on an error or
  // when the port is not open.
  long read(uint8_t* buffer, size_t count, int timeout_ms);
  // Writes every byte and waits until they have been sent. False on an error.
  bool write(const uint8_t* buffer, size_t count);
  // Drops whatever has been received and not read yet.
  void discard_input();
  void close();

 private:
  int fd_ = -1;
  int open_error_ = 0;
};

// Puts an already open terminal descriptor into the same raw 8N1 mode (for
// the other end of a pseudo-terminal pair in tests and the device simulator).
bool make_raw_terminal(int fd, int baud);

}  // namespace orvel::platform
