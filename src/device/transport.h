// The byte transport under the link, one small backend per kind of line: the
// serial port (device/com_port.h) and the TCP link (device/tcp_unit.h). The
// link chooses one when it opens (device/link.h: open_link) and from then on
// only calls these; the link's unit tests give it a scripted one in memory
// (tests/support/scripted_device.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvel::device {

class Transport {
 public:
  virtual ~Transport() = default;

  // Makes the line ready for a device conversation; false when it could not
  // be (the link then counts as not answering). A line already open stays.
  virtual bool open() = 0;
  // True while bytes can go out and come in.
  virtual bool is_open() const = 0;
  // Writes every byte (a serial port also waits until they have left).
  virtual void send(const uint8_t* bytes, size_t count) = 0;
  // Waits at most timeout_ms for bytes and reads up to count of them; returns
  // how many (0 when none came in time). A transport may hand out nothing until
  // all count have come (TCP).
  virtual size_t receive(uint8_t* buffer, size_t count, int32_t timeout_ms) = 0;
  // Drops whatever has arrived and was not read yet.
  virtual void discard_input() = 0;
  // Ends a device conversation: the serial port closes, a TCP link stays open
  // for the next one unless it is broken.
  virtual void close() = 0;
};

}  // namespace orvel::device
