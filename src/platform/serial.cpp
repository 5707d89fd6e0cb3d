#include "platform/serial.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace orvel::platform {

std::string serial_device_path(const std::string& port_name) {
  if (port_name.size() > 3 && (port_name[0] == 'C' || port_name[0] == 'c') &&
      (port_name[1] == 'O' || port_name[1] == 'o') && (port_name[2] == 'M' || port_name[2] == 'm')) {
    unsigned n = 0;
    const char* first = port_name.data() + 3;
    const char* last = port_name.data() + port_name.size();
    auto [p, ec] = std::from_chars(first, last, n);
    if (ec == std::errc() && p == last && n >= 1 && port_name[3] != '+')
      return "/dev/ttyS" + std::to_string(n - 1);
  }
  return port_name;
}

unsigned serial_speed_code(int baud) {
  switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 1152000: return B1152000;
    case 1500000: return B1500000;
    case 2000000: return B2000000;
    case 2500000: return B2500000;
    case 3000000: return B3000000;
    case 3500000: return B3500000;
    case 4000000: return B4000000;
    default: return 0;
  }
}

namespace {

bool set_raw(int fd, speed_t speed) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);  // no echo, no canonical mode, no signals, no translation, 8 bits
  tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) return false;
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

bool make_raw_terminal(int fd, int baud) {
  speed_t speed = serial_speed_code(baud);
  return speed != 0 && set_raw(fd, speed);
}

SerialOpenResult SerialPort::open(const std::string& path, int baud) {
  close();
  open_error_ = 0;
  auto failed = [this](int fd, SerialOpenResult result) {
    open_error_ = result == SerialOpenResult::kBadBaud ? 0 : errno;
    if (fd >= 0) ::close(fd);
    return result;
  };
  speed_t speed = serial_speed_code(baud);
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failed(fd, errno == ENOENT ? SerialOpenResult::kNotFound : SerialOpenResult::kFailed);
  termios probe{};
  if (tcgetattr(fd, &probe) != 0) return failed(fd, SerialOpenResult::kNotTerminal);
  if (speed == 0) return failed(fd, SerialOpenResult::kBadBaud);
  if (!set_raw(fd, speed)) return failed(fd, SerialOpenResult::kFailed);
  fd_ = fd;
  return SerialOpenResult::kOk;
}

long SerialPort::read(uint8_t* buffer, size_t count, int timeout_ms) {
  if (fd_ < 0) return -1;
  if (count == 0) return 0;
  pollfd p{fd_, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return -1;
  if (r == 0) return 0;
  if ((p.revents & POLLIN) == 0) {
    // A hang-up with nothing to read (the other end of a pty closed) reads as
    // silence, as a serial line whose device is switched off does.
    return (p.revents & POLLNVAL) ? -1 : 0;
  }
  ssize_t n;
  do {
    n = ::read(fd_, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return (errno == EAGAIN || errno == EIO) ? 0 : -1;
  return n;
}

bool SerialPort::write(const uint8_t* buffer, size_t count) {
  if (fd_ < 0) return false;
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd_, buffer + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, 1000) < 0 && errno != EINTR) return false;
        continue;
      }
      return false;
    }
    done += static_cast<size_t>(n);
  }
  int r;
  do {
    r = tcdrain(fd_);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

void SerialPort::discard_input() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

void SerialPort::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace orvel::platform
