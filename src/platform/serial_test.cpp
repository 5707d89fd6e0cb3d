#include "platform/serial.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace orvel::platform {
namespace {

TEST(SerialTest, PortNamesMapToTerminalPaths) {
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"COM1", "/dev/ttyS0"}, {"com12", "/dev/ttyS11"}, {"COM0", "COM0"},
      {"COM", "COM"},         {"COM1x", "COM1x"},       {"/dev/ttyUSB0", "/dev/ttyUSB0"},
  };
  for (const Case& c : cases) EXPECT_EQ(serial_device_path(c.name), c.path) << c.name;
}

TEST(SerialTest, OnlyStandardRates) {
  EXPECT_NE(serial_speed_code(115200), 0u);
  EXPECT_NE(serial_speed_code(9600), 0u);
  EXPECT_EQ(serial_speed_code(115201), 0u);
  EXPECT_EQ(serial_speed_code(0), 0u);
}

class SerialPtyTest : public testing::Test {
 protected:
  void SetUp() override {
    char name[256] = {};
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    path_ = name;
    ASSERT_TRUE(make_raw_terminal(slave_, 115200));
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

TEST_F(SerialPtyTest, RawBytesBothWaysAndReadTimeOut) {
  SerialPort port;
  ASSERT_EQ(port.open(path_, 9600), SerialOpenResult::kOk);
  // Bytes a cooked line would translate or swallow pass unchanged.
  const uint8_t out[] = {0x01, 0x0A, 0x0D, 0x03, 0x11, 0x13, 0x7F, 0xFF, 0x00};
  ASSERT_TRUE(port.write(out, sizeof out));
  uint8_t got[16] = {};
  size_t have = 0;
  while (have < sizeof out) {
    ssize_t n = read(master_, got + have, sizeof got - have);
    ASSERT_GT(n, 0);
    have += static_cast<size_t>(n);
  }
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), have), std::string(reinterpret_cast<const char*>(out), sizeof out));

  ASSERT_EQ(write(master_, "\x0D\x0A\x04", 3), 3);
  uint8_t in[8] = {};
  size_t in_have = 0;
  while (in_have < 3) {
    long n = port.read(in + in_have, sizeof in - in_have, 1000);
    ASSERT_GT(n, 0);
    in_have += static_cast<size_t>(n);
  }
  EXPECT_EQ(std::string(reinterpret_cast<char*>(in), 3), "\x0D\x0A\x04");
  EXPECT_EQ(port.read(in, sizeof in, 20), 0);  // nothing more: the time-out ends the wait

  ASSERT_EQ(write(master_, "zz", 2), 2);
  usleep(20000);
  port.discard_input();
  EXPECT_EQ(port.read(in, sizeof in, 0), 0);
  port.close();
  EXPECT_FALSE(port.is_open());
  EXPECT_EQ(port.read(in, 1, 0), -1);
}

TEST_F(SerialPtyTest, OpenRefusals) {
  SerialPort port;
  EXPECT_EQ(port.open(path_, 12345), SerialOpenResult::kBadBaud);
  EXPECT_EQ(port.open("/nonexistent/ttyS99", 9600), SerialOpenResult::kNotFound);
  char file[] = "/tmp/orvel_serial_XXXXXX";
  int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(port.open(file, 9600), SerialOpenResult::kNotTerminal);
  unlink(file);
  EXPECT_FALSE(port.is_open());
}

}  // namespace
}  // namespace orvel::platform
