/*
 * Opens, uses and closes IPv4 stream sockets, with waits bounded by a time-out in milliseconds.
 * Connecting makes the socket non-blocking while the handshake is pending, then blocking again.
 * Waiting, receiving, sending and accepting share one poll helper, and failures come back as
 * return values. No state is kept between calls, so the caller owns the descriptor and hands it to
 * tcp_close.
 */
#include "platform/tcp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/clock.h"

namespace orvel::platform {

namespace {

// A signal restarts the poll with the time that remains: with timeout_ms 500 and a signal after
// 200 ms, the next poll waits 300. revents is 0 unless poll found something.
int poll_one(int fd, short events, int timeout_ms, short& revents) {
  pollfd p{fd, events, 0};
  uint32_t start = tick_count();
  for (;;) {
    // A negative time-out, which poll would take as waiting without end, becomes a single look
    // without waiting. The clamp below does the same for a signal that arrives after the deadline.
    int left = timeout_ms < 0 ? 0 : timeout_ms - static_cast<int>(tick_count() - start);
    if (left < 0) left = 0;
    int r = poll(&p, 1, left);
    if (r < 0 && errno == EINTR) continue;
    revents = r > 0 ? p.revents : 0;
    return r;
  }
}

bool set_blocking(int fd, bool blocking) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  // F_SETFL replaces the whole set of status flags, so the others are read first and carried over.
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return fcntl(fd, F_SETFL, flags) == 0;
}

}  // namespace

int tcp_connect(const std::string& host, uint16_t port, int timeout_ms, const TcpOptions& options) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  // Parsed before the socket exists, so a bad address leaves nothing to close. Host names are not
  // resolved.
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return -1;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  bool ok = true;
  if (options.reuse_address) ok = setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0;
  // Buffer sizes go in before connect because TCP settles its window scaling during the handshake.
  if (ok && options.receive_buffer > 0) {
    ok = setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &options.receive_buffer, sizeof(int)) == 0;
    if (ok && options.send_buffer > 0)
      ok = setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &options.send_buffer, sizeof(int)) == 0;
  }
  // Non-blocking from here, so that connect returns at once and poll_one can bound the wait.
  if (!ok || !set_blocking(fd, false)) {
    ::close(fd);
    return -1;
  }
  int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  if (r != 0) {
    // After either of these errors the handshake goes on in the background, so the code waits for
    // it instead of calling connect again.
    if (errno != EINPROGRESS && errno != EINTR) {
      ::close(fd);
      return -1;
    }
    short revents = 0;
    if (poll_one(fd, POLLOUT, timeout_ms, revents) <= 0) {
      ::close(fd);
      return -1;
    }
    int err = 0;
    socklen_t len = sizeof err;
    // A failed handshake also makes the socket ready, so SO_ERROR has to tell success from
    // refusal.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
      ::close(fd);
      return -1;
    }
  }
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (!set_blocking(fd, true)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int tcp_wait(int fd, int timeout_ms, bool want_write) {
  if (fd < 0) return kTcpError;
  short revents = 0;
  int r = poll_one(fd, static_cast<short>(POLLIN | (want_write ? POLLOUT : 0)), timeout_ms, revents);
  if (r < 0) return kTcpError;
  int bits = 0;
  // A hang-up counts as readable, so the caller goes on to tcp_receive and there meets the end of
  // the stream.
  if (revents & (POLLIN | POLLHUP)) bits |= kTcpReadable;
  if (revents & POLLOUT) bits |= kTcpWritable;
  if (revents & (POLLERR | POLLNVAL)) bits |= kTcpError;
  return bits;
}

long tcp_receive(int fd, uint8_t* buffer, size_t count, int timeout_ms) {
  if (fd < 0) return -1;
  // recv with a zero count would also return 0, which is read below as a closed peer.
  if (count == 0) return 0;
  short revents = 0;
  int r = poll_one(fd, POLLIN, timeout_ms, revents);
  if (r < 0) return -1;
  if (r == 0) return 0;
  if (revents & POLLNVAL) return -1;
  for (;;) {
    // MSG_DONTWAIT keeps a readiness report that no longer holds from blocking the call; it ends
    // as 0, nothing received.
    ssize_t n = ::recv(fd, buffer, count, MSG_DONTWAIT);
    if (n > 0) return n;
    if (n == 0) return -1;  // the peer closed the stream
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

bool tcp_send(int fd, const uint8_t* buffer, size_t count, int timeout_ms) {
  if (fd < 0) return false;
  uint32_t start = tick_count();
  size_t done = 0;
  while (done < count) {
    // The kernel may take part of the data: if 40000 of 65536 bytes go, the next turn offers the
    // remaining 25536. The clock is consulted once the send buffer is full.
    ssize_t n = ::send(fd, buffer + done, count - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int left = timeout_ms - static_cast<int>(tick_count() - start);
      short revents = 0;
      if (left <= 0 || poll_one(fd, POLLOUT, left, revents) <= 0) return false;
      if (revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
      continue;
    }
    return false;
  }
  return true;
}

void tcp_close(int fd) {
  if (fd >= 0) ::close(fd);
}

int tcp_listen_loopback(uint16_t& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // getsockname runs after bind, when a requested port 0 has been replaced by the real one. port
  // is left untouched on failure.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

int tcp_accept(int listener, int timeout_ms) {
  short revents = 0;
  if (poll_one(listener, POLLIN, timeout_ms, revents) <= 0) return -1;
  int fd;
  do {
    fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace orvel::platform
