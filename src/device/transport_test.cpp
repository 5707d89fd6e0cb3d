#include "device/transport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "data/errors.h"
#include "data/settings.h"
#include "device/com_port.h"
#include "device/hooks.h"
#include "device/tcp_unit.h"
#include "platform/process.h"
#include "platform/serial.h"
#include "platform/tcp.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/pty_terminal.h"

namespace orvel::device {
namespace {

namespace headless = platform::ui::headless;
using namespace std::string_literals;

// The serial line on a pseudo-terminal, whose far end the test reads and
// writes.
class SerialLineTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty_.open()); }
  void TearDown() override {
    serial_line().close();
    set_order_run_write_pause(0);
    OrderFileRunHook = nullptr;
  }
  std::string read_far_end() {
    std::string got;
    char buf[64];
    pollfd p{pty_.master, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
      const ssize_t n = read(pty_.master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  testing_device::PtyTerminal pty_;
};

TEST_F(SerialLineTest, SendsReceivesAndDiscards) {
  Transport& line = serial_line();
  ASSERT_TRUE(line.open());
  EXPECT_TRUE(line.is_open());
  line.send(reinterpret_cast<const uint8_t*>("ping"), 4);
  EXPECT_EQ(read_far_end(), "ping");

  ASSERT_EQ(write(pty_.master, "stale", 5), 5);
  pollfd arrived{pty_.slave, POLLIN, 0};
  ASSERT_EQ(poll(&arrived, 1, 500), 1);
  line.discard_input();
  ASSERT_EQ(write(pty_.master, "abc", 3), 3);
  uint8_t buf[8] = {};
  EXPECT_EQ(line.receive(buf, 3, 500), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");
  EXPECT_EQ(line.receive(buf, 1, 20), 0u);  // nothing more within the time-out

  line.close();
  EXPECT_FALSE(line.is_open());
}

// A family that paces its writes during order-file runs asks whether one is
// running; nobody having installed the hook is an error that is seen.
TEST_F(SerialLineTest, PacedWritesNeedTheOrderFileRunHook) {
  Transport& line = serial_line();
  ASSERT_TRUE(line.open());
  set_order_run_write_pause(20);
  int asked = 0;
  OrderFileRunHook = [&] {
    ++asked;
    return false;
  };
  line.send(reinterpret_cast<const uint8_t*>("x"), 1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(read_far_end(), "x");

  OrderFileRunHook = nullptr;
  headless::expect_message("OrderFileRunHook");
  EXPECT_THROW(line.send(reinterpret_cast<const uint8_t*>("y"), 1), platform::ProcessExit);
}

// A port that cannot be opened ends the program with the code of its cause;
// the message (and the line on the standard error) names the device path and
// why the system refused it.
TEST(SerialLine, APortThatCannotBeOpenedEndsTheProgramSayingWhy) {
  char file[] = "/tmp/orvel_link_XXXXXX";
  int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  struct Case {
    std::string port;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"COM250", 1, "File Not Found COM250 (/dev/ttyS249): No such file or directory"},
      {"/nonexistent/ttyUSB0", 1, "File Not Found /nonexistent/ttyUSB0: No such file or directory"},
      {file, 7, "Error Open File "s + file + ": не е сериен порт"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    data::ComPortName = c.port;
    headless::expect_message(c.message);
    ::testing::internal::CaptureStderr();
    int status = -1;
    try {
      OpenComPort("115200");
    } catch (const platform::ProcessExit& e) {
      status = e.status;
    }
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(data::LastErrorMessage, c.message);
    EXPECT_EQ(logged, "Orvel: " + platform::cp1251_to_utf8(c.message) + "\n");
    headless::verify_script_done();
  }
  unlink(file);
}

// A refused permission names the group that the serial devices belong to;
// other causes give the system's reason alone.
TEST(SerialLine, APortWithoutThePermissionSuggestsTheDialoutGroup) {
  const std::string dialout =
      ". Добавете потребителя в групата dialout (sudo usermod -aG dialout $USER) и влезте отново"_cp;
  struct Case {
    std::string port;
    int error;
    std::string context;
  };
  const Case cases[] = {
      {"COM1", EACCES, "COM1 (/dev/ttyS0): Permission denied" + dialout},
      {"/dev/ttyUSB0", EACCES, "/dev/ttyUSB0: Permission denied" + dialout},
      {"COM2", ENXIO, "COM2 (/dev/ttyS1): No such device or address"},
      {"/dev/ttyACM0", EBUSY, "/dev/ttyACM0: Device or resource busy"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PortOpenFailureContext(c.port, platform::serial_device_path(c.port), c.error, false), c.context)
        << c.port;
}

TEST(TcpLine, ConnectionFailureAndReconnect) {
  uint16_t port = 0;
  int listener = platform::tcp_listen_loopback(port);
  ASSERT_GE(listener, 0);
  close(listener);  // nobody listens there now
  data::DeviceIpAddress = "127.0.0.1";
  data::DeviceTcpPort = std::to_string(port);
  data::DeviceTimeout = 200;
  Transport& line = tcp_line();
  EXPECT_FALSE(line.open());
  EXPECT_EQ(data::DeviceTimeout, kTcpTimeoutMs);
  EXPECT_EQ(TcpSocket, 0);
  EXPECT_EQ(TcpState, -1);
  EXPECT_EQ(TcpConnected, 0);

  listener = platform::tcp_listen_loopback(port);
  ASSERT_GE(listener, 0);
  data::DeviceTcpPort = std::to_string(port);
  EXPECT_TRUE(line.open());  // the next bracket tries again
  EXPECT_GT(TcpSocket, 0);
  EXPECT_EQ(TcpState, 2);
  int device = platform::tcp_accept(listener, 1000);
  ASSERT_GE(device, 0);
  int32_t socket = TcpSocket;
  line.close();
  EXPECT_TRUE(line.open());  // an open link is kept
  EXPECT_EQ(TcpSocket, socket);

  // One reply in one piece is handed out a byte at a time; a longer read than
  // what is buffered gives nothing and keeps the bytes.
  ASSERT_EQ(write(device, "abc", 3), 3);
  uint8_t buf[8] = {};
  EXPECT_EQ(line.receive(buf, 1, 500), 1u);
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(line.receive(buf, 6, 50), 0u);
  EXPECT_EQ(TcpReceiveBuffer, "bc");

  // The device dropping the link closes it, so the next bracket connects again.
  close(device);
  EXPECT_EQ(line.receive(buf, 6, 500), 0u);
  EXPECT_EQ(TcpState, -1);
  EXPECT_FALSE(line.is_open());
  line.close();
  EXPECT_LE(TcpSocket, 0);
  close(listener);
}

}  // namespace
}  // namespace orvel::device
