#include "device/com_port.h"

#include <charconv>

#include "data/errors.h"
#include "data/settings.h"
#include "device/tcp_unit.h"
#include "device/wait.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/tcp.h"
#include "platform/ui/application.h"

namespace orvel::device {

std::function<bool()> OrderFileRunHook;

namespace {

platform::SerialPort com_port;

bool is_serial() { return data::ConnectionType == "SERIAL"; }
bool is_tcp() { return data::ConnectionType == "TCPIP"; }

}  // namespace

std::string ComPortPath() { return platform::serial_device_path(data::ComPortName); }

void OpenComPort(const std::string& baud) {
  int rate = 0;
  auto [p, ec] = std::from_chars(baud.data(), baud.data() + baud.size(), rate);
  if (ec != std::errc() || p != baud.data() + baud.size()) rate = 0;
  switch (com_port.open(ComPortPath(), rate)) {
    case platform::SerialOpenResult::kOk: return;
    case platform::SerialOpenResult::kNotFound: data::FatalError(data::kErrFileNotFound, data::ComPortName); return;
    case platform::SerialOpenResult::kBadBaud:
      data::FatalError(data::kErrOpenFile, data::ComPortName + ": baud=" + baud);
      return;
    default: data::FatalError(data::kErrOpenFile, data::ComPortName); return;
  }
}

void CloseComPort() { com_port.close(); }

bool ComPortIsOpen() { return com_port.is_open(); }

void ReadBytesWithin(uint8_t* buffer, int32_t count, int32_t& got, int32_t timeout_ms) {
  got = 0;
  if (count <= 0) return;
  if (is_tcp()) {
    TcpRead(buffer, count, got, timeout_ms);
    return;
  }
  if (!is_serial()) return;
  uint32_t start = platform::tick_count();
  for (;;) {
    long n = com_port.read(buffer + got, static_cast<size_t>(count - got), 1);
    if (n < 0) {
      data::FatalError(data::kErrFileRead, data::ComPortName);
      return;
    }
    got += static_cast<int32_t>(n);
    if (got >= count) return;
    if (n == 0) platform::ui::Application.ProcessMessages();
    if (elapsed_since(start, platform::tick_count()) > timeout_ms) return;
  }
}

void ReadBytes(uint8_t* buffer, int32_t count, int32_t& got) {
  int32_t timeout = data::DeviceTimeout;
  if (is_serial()) timeout += count;
  ReadBytesWithin(buffer, count, got, timeout);
}

void WriteBytes(const uint8_t* buffer, int32_t count) {
  if (count <= 0) return;
  if (is_tcp()) {
    TcpSend(buffer, count);
    return;
  }
  if (!is_serial()) return;
  if (data::PrinterFamily == "TREMOL" && OrderFileRunHook && OrderFileRunHook()) wait_processing_messages(20);
  if (!com_port.write(buffer, static_cast<size_t>(count))) data::FatalError(data::kErrWriteFile, data::ComPortName);
}

void DiscardPendingInput() {
  if (is_tcp()) {
    // Everything already buffered or waiting on the socket belongs to nothing
    // the link will still ask for.
    if (TcpConnected != 1) return;
    TcpReceiveBuffer.clear();
    uint8_t chunk[kTcpBufferSize];
    for (;;) {
      long n = platform::tcp_receive(TcpSocket, chunk, sizeof chunk, 0);
      if (n < 0) {
        TCPDisconnect();
        return;
      }
      if (n == 0) return;
    }
  }
  if (!is_serial() || !com_port.is_open()) return;
  uint8_t chunk[256];
  for (;;) {
    long n = com_port.read(chunk, sizeof chunk, 0);
    if (n <= 0) return;
  }
}

}  // namespace orvel::device
