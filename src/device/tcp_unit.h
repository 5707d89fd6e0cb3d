// The TCP link to a network fiscal device: one connection made by the first
// device bracket and kept open until TCPDisconnect, and the link's transport
// over it (device/transport.h). Every wait handles pending window messages.
// Reads and writes act only while TcpConnected is 1.
#pragma once

#include <cstdint>
#include <string>

#include "device/transport.h"

namespace orvel::device {

inline constexpr int kTcpBufferSize = 4000;   // socket send and receive buffers
inline constexpr int kTcpReadyPollMs = 3;
inline constexpr int kTcpPauseMs = 100;       // after a send and after a connection attempt
inline constexpr int32_t kTcpTimeoutMs = 6000;  // the reply time-out over TCP, for every family

// The socket; 0 after a failed connection attempt (-1 when no socket could be made).
extern int32_t TcpSocket;
// -1 closed; 0 connected, not yet found ready; 1 a receive is waiting; 2 ready.
extern int32_t TcpState;
// 1 after a successful connection.
extern int32_t TcpConnected;
// Bytes received and not yet handed out.
extern std::string TcpReceiveBuffer;

// Nothing to start on POSIX; kept as the program's start-up step.
void TCPStartup();
// When TcpState < 0: TcpConnected := 0, TcpReceiveBuffer := "", TcpConnect.
void TcpConnectIfClosed();
// Closes the socket when TcpSocket > 0 (TcpSocket := 0); TcpState := -1,
// TcpConnected := 0. The receive buffer is emptied too, so nothing of the old
// connection is taken for a reply on the next one.
void TCPDisconnect();
// Connects to DeviceIpAddress : DeviceTcpPort (a 16-bit number), with address
// reuse and 4000-byte buffers, within DeviceTimeout; when the socket is found
// ready TcpState := 2 and TcpConnected := 1; then pauses 100 ms. A failed
// attempt closes the socket, TcpSocket := 0, TcpState := -1.
void TcpConnect();
// Polls the socket every 3 ms (readable, writable or in error) until it is, or
// until more than DeviceTimeout ms have passed (false).
bool TcpWaitReady();
// When connected and ready: sends the bytes, then pauses 100 ms. A send error
// closes the link (TCPDisconnect).
void TcpSend(const uint8_t* buffer, int32_t count);
// Collects received bytes until count are buffered or timeout_ms has passed;
// then takes exactly count from the front of the buffer (got := count) or
// nothing (got := 0, what came stays buffered). End of stream or a socket error
// closes the link. TcpState is 1 while it waits and 2 once the buffer is empty.
void TcpRead(uint8_t* buffer, int32_t count, int32_t& got, int32_t timeout_ms);
// Moves the first count bytes of TcpReceiveBuffer to piece (all when fewer).
void TakeFromBuffer(int32_t count, std::string& piece);

// The TCP link as the link's transport:
// - open: DeviceTimeout := kTcpTimeoutMs, then TcpConnectIfClosed; false (and
//   nothing of the failed attempt left open, so the next bracket tries again)
//   when no connection could be made;
// - is_open: TcpConnected is 1;
// - send: TcpSend; receive: TcpRead (count bytes or none);
// - discard_input: the receive buffer and whatever waits on the socket; end of
//   stream or an error there closes the link;
// - close: TCPDisconnect only when the link is already broken (TcpState < 0),
//   so an open connection serves the next bracket.
Transport& tcp_line();

}  // namespace orvel::device
