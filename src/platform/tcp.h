// A blocking IPv4 TCP client with time-outs, and a loopback listener for tests
// and the device simulator. Descriptors are plain ints; -1 means none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvel::platform {

struct TcpOptions {
  int receive_buffer = 0;  // SO_RCVBUF when > 0
  int send_buffer = 0;     // SO_SNDBUF when > 0 (only set when the receive buffer was)
  bool reuse_address = false;
};

// Connects to host (dotted decimal IPv4) and port within timeout_ms. Returns the
// connected socket, or -1 when the address is not valid, an option cannot be set
// (then no connection is tried), the peer refuses or the time runs out. The
// socket is left blocking; nothing stays open on failure.
int tcp_connect(const std::string& host, uint16_t port, int timeout_ms, const TcpOptions& options = {});

enum TcpReady : int { kTcpReadable = 1, kTcpWritable = 2, kTcpError = 4 };
// Waits at most timeout_ms for the socket to become readable (and writable when
// asked); returns the TcpReady bits found, 0 when nothing within the time.
int tcp_wait(int fd, int timeout_ms, bool want_write);

// Receives what is there, up to count, waiting at most timeout_ms for it.
// Returns the number of bytes (> 0), 0 when nothing came in time, -1 at the end
// of the stream or on an error.
long tcp_receive(int fd, uint8_t* buffer, size_t count, int timeout_ms);
// Sends every byte, waiting at most timeout_ms in all. False on an error, a
// closed peer or the time running out. Never raises SIGPIPE.
bool tcp_send(int fd, const uint8_t* buffer, size_t count, int timeout_ms);
void tcp_close(int fd);

// A listener on 127.0.0.1; port 0 picks a free one. Returns the socket or -1;
// port is set to the port bound.
int tcp_listen_loopback(uint16_t& port);
// Accepts one connection within timeout_ms: the new socket or -1.
int tcp_accept(int listener, int timeout_ms);

}  // namespace orvel::platform
