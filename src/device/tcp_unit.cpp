#include "device/tcp_unit.h"

#include <charconv>
#include <cstring>

#include "data/settings.h"
#include "device/wait.h"
#include "platform/clock.h"
#include "platform/tcp.h"
#include "platform/ui/application.h"

namespace orvel::device {

int32_t TcpSocket = 0;
int32_t TcpState = -1;
int32_t TcpConnected = 0;
std::string TcpReceiveBuffer;

void TCPStartup() {}

void TcpConnectIfClosed() {
  if (TcpState >= 0) return;
  TcpConnected = 0;
  TcpReceiveBuffer.clear();
  TcpConnect();
}

void TCPDisconnect() {
  if (TcpSocket > 0) platform::tcp_close(TcpSocket);
  TcpSocket = 0;
  TcpState = -1;
  TcpConnected = 0;
  TcpReceiveBuffer.clear();
}

void TcpConnect() {
  const std::string& port_text = data::DeviceTcpPort;
  uint16_t port = 0;
  auto [p, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  int fd = -1;
  if (ec == std::errc() && p == port_text.data() + port_text.size()) {
    platform::TcpOptions options;
    options.reuse_address = true;
    options.receive_buffer = kTcpBufferSize;
    options.send_buffer = kTcpBufferSize;
    fd = platform::tcp_connect(data::DeviceIpAddress, port, data::DeviceTimeout, options);
  }
  TcpSocket = fd;
  if (fd >= 0) {
    TcpState = 0;
    if (TcpWaitReady()) TcpState = 2;
  }
  wait_processing_messages(kTcpPauseMs);
  if (TcpState <= 0) {
    if (TcpSocket > 0) platform::tcp_close(TcpSocket);
    TcpSocket = 0;
    TcpState = -1;
    TcpConnected = 0;
  } else {
    TcpConnected = 1;
  }
}

bool TcpWaitReady() {
  uint32_t start = platform::tick_count();
  for (;;) {
    if (platform::tcp_wait(TcpSocket, kTcpReadyPollMs, true) != 0) return true;
    platform::ui::Application.ProcessMessages();
    if (elapsed_since(start, platform::tick_count()) > data::DeviceTimeout) return false;
  }
}

void TcpSend(const uint8_t* buffer, int32_t count) {
  if (TcpConnected != 1) return;
  if (TcpWaitReady()) TcpState = 2;
  if (TcpState != 2) return;
  if (count > 0 && !platform::tcp_send(TcpSocket, buffer, static_cast<size_t>(count), data::DeviceTimeout)) {
    TCPDisconnect();
    return;
  }
  wait_processing_messages(kTcpPauseMs);
}

void TakeFromBuffer(int32_t count, std::string& piece) {
  size_t n = count < 0 ? 0 : std::min(static_cast<size_t>(count), TcpReceiveBuffer.size());
  piece.assign(TcpReceiveBuffer, 0, n);
  TcpReceiveBuffer.erase(0, n);
}

void TcpRead(uint8_t* buffer, int32_t count, int32_t& got, int32_t timeout_ms) {
  got = 0;
  if (TcpConnected != 1 || count <= 0) return;
  uint32_t start = platform::tick_count();
  uint8_t chunk[kTcpBufferSize];
  while (TcpReceiveBuffer.size() < static_cast<size_t>(count)) {
    TcpState = 1;
    long n = platform::tcp_receive(TcpSocket, chunk, sizeof chunk, 1);
    if (n < 0) {
      TCPDisconnect();
      return;
    }
    if (n > 0) {
      TcpReceiveBuffer.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
      continue;
    }
    platform::ui::Application.ProcessMessages();
    if (elapsed_since(start, platform::tick_count()) > timeout_ms) break;
  }
  if (TcpReceiveBuffer.size() >= static_cast<size_t>(count)) {
    std::string piece;
    TakeFromBuffer(count, piece);
    std::memcpy(buffer, piece.data(), piece.size());
    got = count;
  }
  if (TcpReceiveBuffer.empty()) TcpState = 2;
}

namespace {

class TcpTransport final : public Transport {
 public:
  bool open() override {
    data::DeviceTimeout = kTcpTimeoutMs;
    TcpConnectIfClosed();
    if (TcpSocket > 0) return true;
    TCPDisconnect();
    return false;
  }

  bool is_open() const override { return TcpConnected == 1; }

  void send(const uint8_t* bytes, size_t count) override {
    if (count > 0) TcpSend(bytes, static_cast<int32_t>(count));
  }

  size_t receive(uint8_t* buffer, size_t count, int32_t timeout_ms) override {
    int32_t got = 0;
    TcpRead(buffer, static_cast<int32_t>(count), got, timeout_ms);
    return static_cast<size_t>(got);
  }

  // Everything already buffered or waiting on the socket belongs to nothing
  // the link will still ask for.
  void discard_input() override {
    if (TcpConnected != 1) return;
    TcpReceiveBuffer.clear();
    uint8_t chunk[kTcpBufferSize];
    for (;;) {
      const long n = platform::tcp_receive(TcpSocket, chunk, sizeof chunk, 0);
      if (n < 0) {
        TCPDisconnect();
        return;
      }
      if (n == 0) return;
    }
  }

  void close() override {
    if (TcpState < 0) TCPDisconnect();
  }
};

}  // namespace

Transport& tcp_line() {
  static TcpTransport line;
  return line;
}

}  // namespace orvel::device
