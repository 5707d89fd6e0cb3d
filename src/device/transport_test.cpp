#include "device/transport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <string>

#include "data/settings.h"
#include "device/com_port.h"
#include "device/hooks.h"
#include "device/tcp_unit.h"
#include "platform/process.h"
#include "platform/serial.h"
#include "platform/tcp.h"
#include "platform/ui/headless/headless.h"
#include "support/pty_terminal.h"

namespace orvel::device {
namespace {

namespace headless = platform::ui::headless;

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

TEST(SerialLine, PortThatIsNotATerminalIsFatal) {
  char file[] = "/tmp/orvel_link_XXXXXX";
  int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  data::ComPortName = file;
  headless::expect_message(file);
  EXPECT_THROW(OpenComPort("115200"), platform::ProcessExit);
  unlink(file);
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
