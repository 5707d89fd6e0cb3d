/*
 * Runs the TCP functions against real sockets on the loopback interface, with client and server in
 * one thread. The fixture opens a listener on a free port for each test and closes it afterwards.
 * A test connects first and accepts second, which works because the kernel completes the handshake
 * from the listen queue.
 */
#include "platform/tcp.h"

#include <gtest/gtest.h>

#include <string>

namespace orvel::platform {
namespace {

class TcpLoopbackTest : public testing::Test {
 protected:
  void SetUp() override {
    listener_ = tcp_listen_loopback(port_);
    ASSERT_GE(listener_, 0);
  }
  void TearDown() override { tcp_close(listener_); }
  int listener_ = -1;
  uint16_t port_ = 0;
};

// One send may arrive in several pieces, so it reads until count bytes are there. The request is
// capped at what is missing, so later bytes stay in the socket; a time-out or a closed peer gives
// a short string.
std::string receive_all(int fd, size_t count) {
  std::string s;
  uint8_t buf[64];
  while (s.size() < count) {
    long n = tcp_receive(fd, buf, std::min(sizeof buf, count - s.size()), 1000);
    if (n <= 0) break;
    s.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  }
  return s;
}

TEST_F(TcpLoopbackTest, BytesBothWaysTimeOutAndEndOfStream) {
  TcpOptions options;
  options.reuse_address = true;
  options.receive_buffer = 4000;
  options.send_buffer = 4000;
  int client = tcp_connect("127.0.0.1", port_, 1000, options);
  ASSERT_GE(client, 0);
  int server = tcp_accept(listener_, 1000);
  ASSERT_GE(server, 0);

  // The explicit length 8 keeps the zero byte, at which the plain literal constructor would stop.
  const std::string hello("\x01\x00\xFFhello", 8);
  ASSERT_TRUE(tcp_send(client, reinterpret_cast<const uint8_t*>(hello.data()), hello.size(), 1000));
  EXPECT_EQ(receive_all(server, hello.size()), hello);
  ASSERT_TRUE(tcp_send(server, reinterpret_cast<const uint8_t*>("ok"), 2, 1000));
  EXPECT_EQ(receive_all(client, 2), "ok");
  EXPECT_NE(tcp_wait(client, 0, true) & kTcpWritable, 0);

  uint8_t buf[8];
  EXPECT_EQ(tcp_receive(client, buf, sizeof buf, 10), 0);  // silence: the time-out ends it
  tcp_close(server);
  EXPECT_EQ(tcp_receive(client, buf, sizeof buf, 1000), -1);  // the peer has gone
  tcp_close(client);
}

TEST_F(TcpLoopbackTest, ConnectFailures) {
  EXPECT_EQ(tcp_connect("not an address", port_, 100), -1);
  EXPECT_EQ(tcp_connect("127.0.0.1.5", port_, 100), -1);
  uint16_t closed_port = port_;
  tcp_close(listener_);
  // Keeps TearDown from closing the same descriptor number a second time.
  listener_ = -1;
  EXPECT_EQ(tcp_connect("127.0.0.1", closed_port, 500), -1);  // refused
}

TEST_F(TcpLoopbackTest, SendToAClosedPeerFailsWithoutSignal) {
  int client = tcp_connect("127.0.0.1", port_, 1000);
  ASSERT_GE(client, 0);
  tcp_close(tcp_accept(listener_, 1000));
  std::string block(65536, 'x');
  bool ok = true;
  // The first sends may succeed, since the kernel buffers data before it learns that the peer has
  // gone; the loop goes on until a send fails.
  for (int i = 0; i < 50 && ok; ++i)
    ok = tcp_send(client, reinterpret_cast<const uint8_t*>(block.data()), block.size(), 200);
  EXPECT_FALSE(ok);
  tcp_close(client);
}

}  // namespace
}  // namespace orvel::platform
