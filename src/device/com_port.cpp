#include "device/com_port.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "data/errors.h"
#include "data/settings.h"
#include "device/wait.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/text.h"
#include "platform/ui/application.h"

namespace orvel::device {

namespace {

platform::SerialPort com_port;
int32_t order_run_write_pause_ms = 0;

bool order_file_run() {
  if (!OrderFileRunHook) {
    ReportMissingHook("OrderFileRunHook");
    return false;
  }
  return OrderFileRunHook();
}

}  // namespace

std::string com_port_path() { return platform::serial_device_path(data::ComPortName); }

std::string PortOpenFailureContext(const std::string& portName, const std::string& path, int error,
                                   bool notTerminal) {
  std::string context = portName;
  if (path != portName) context += " (" + path + ")";
  context += ": ";
  // The system's texts are ASCII (the program never takes a locale's
  // messages), so they stand as they are among the Windows-1251 ones.
  context += notTerminal ? "не е сериен порт"_cp : std::string(std::strerror(error));
  // Serial devices belong to the group dialout, whose members alone may
  // open them; membership counts from the next log-in.
  if (!notTerminal && (error == EACCES || error == EPERM))
    context += ". Добавете потребителя в групата dialout (sudo usermod -aG dialout $USER) и влезте отново"_cp;
  return context;
}

void OpenComPort(const std::string& baud) {
  int rate = 0;
  auto [p, ec] = std::from_chars(baud.data(), baud.data() + baud.size(), rate);
  if (ec != std::errc() || p != baud.data() + baud.size()) rate = 0;
  const std::string path = com_port_path();
  const platform::SerialOpenResult result = com_port.open(path, rate);
  const auto context = [&] {
    return PortOpenFailureContext(data::ComPortName, path, com_port.open_error(),
                                  result == platform::SerialOpenResult::kNotTerminal);
  };
  switch (result) {
    case platform::SerialOpenResult::kOk: return;
    case platform::SerialOpenResult::kNotFound: data::FatalError(data::kErrFileNotFound, context()); return;
    case platform::SerialOpenResult::kBadBaud:
      data::FatalError(data::kErrOpenFile, data::ComPortName + ": baud=" + baud);
      return;
    default: data::FatalError(data::kErrOpenFile, context()); return;
  }
}

void CloseComPort() { com_port.close(); }

bool com_port_is_open() { return com_port.is_open(); }

namespace {

class SerialTransport final : public Transport {
 public:
  bool open() override {
    OpenComPort(data::ComBaudRate);
    return true;
  }

  bool is_open() const override { return com_port.is_open(); }

  void send(const uint8_t* bytes, size_t count) override {
    if (count == 0) return;
    if (order_run_write_pause_ms > 0 && order_file_run())
      wait_processing_messages(static_cast<uint32_t>(order_run_write_pause_ms));
    if (!com_port.write(bytes, count)) data::FatalError(data::kErrWriteFile, data::ComPortName);
  }

  size_t receive(uint8_t* buffer, size_t count, int32_t timeout_ms) override {
    size_t got = 0;
    if (count == 0) return 0;
    const uint32_t start = platform::tick_count();
    for (;;) {
      const long n = com_port.read(buffer + got, count - got, 1);
      if (n < 0) {
        data::FatalError(data::kErrFileRead, data::ComPortName);
        return got;
      }
      got += static_cast<size_t>(n);
      if (got >= count) return got;
      if (n == 0) platform::ui::Application.ProcessMessages();
      if (elapsed_since(start, platform::tick_count()) > timeout_ms) return got;
    }
  }

  void discard_input() override {
    if (!com_port.is_open()) return;
    uint8_t chunk[256];
    while (com_port.read(chunk, sizeof chunk, 0) > 0) {
    }
  }

  void close() override { CloseComPort(); }
};

}  // namespace

Transport& serial_line() {
  static SerialTransport line;
  return line;
}

void set_order_run_write_pause(int32_t ms) { order_run_write_pause_ms = ms; }

}  // namespace orvel::device
