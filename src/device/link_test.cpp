#include "device/link.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/settings.h"
#include "device/com_port.h"
#include "device/device_flags.h"
#include "device/frames.h"
#include "device/tcp_unit.h"
#include "platform/process.h"
#include "platform/serial.h"
#include "platform/tcp.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/device_replies.h"

namespace orvel::device {
namespace {

const std::string& kStatus = replies::kIdleStatus;
using replies::datecs_reply;
using replies::tremol_ack;
using replies::tremol_data;

// One request as the responder saw it.
struct Request {
  uint8_t seq = 0;
  uint8_t cmd = 0;
  std::string data;
};

// What the responder sends for a request: pieces with a pause before each.
struct Piece {
  std::string bytes;
  int pause_ms = 0;
};
using Script = std::function<std::vector<Piece>(const Request& request, int index)>;

// A tiny device on the far end of a pty pair or a loopback socket: it splits
// the byte stream into requests (DATECS-style and TREMOL frames, TREMOL pings),
// records them and answers each from the script. Pings get 40 unless silenced.
class Responder {
 public:
  Responder() = default;
  ~Responder() { stop(); }

  void start(int fd, Script script, bool answer_pings = true) {
    fd_ = fd;
    script_ = std::move(script);
    answer_pings_ = answer_pings;
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int pings() const { return pings_; }

 private:
  void send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  void run() {
    std::string buffer;
    int index = 0;
    while (!stopping_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN)) continue;
      char chunk[512];
      ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) continue;
      buffer.append(chunk, static_cast<size_t>(n));
      for (;;) {
        if (buffer.empty()) break;
        uint8_t first = static_cast<uint8_t>(buffer[0]);
        if (first == 0x09) {
          buffer.erase(0, 1);
          ++pings_;
          if (answer_pings_) send("\x40");
          continue;
        }
        if (first != 0x01 && first != 0x02) {
          buffer.erase(0, 1);
          continue;
        }
        if (buffer.size() < 2) break;
        uint8_t len = static_cast<uint8_t>(buffer[1]);
        size_t size = first == 0x01 ? size_t{len} - 0x24 + 10 : size_t{len} - 0x23 + 7;
        if (buffer.size() < size) break;
        Request r{static_cast<uint8_t>(buffer[2]), static_cast<uint8_t>(buffer[3]),
                  buffer.substr(4, size - (first == 0x01 ? 10 : 7))};
        buffer.erase(0, size);
        {
          std::lock_guard lock(mutex_);
          requests_.push_back(r);
        }
        for (const Piece& piece : script_(r, index)) {
          if (piece.pause_ms) std::this_thread::sleep_for(std::chrono::milliseconds(piece.pause_ms));
          send(piece.bytes);
        }
        ++index;
      }
    }
  }

  int fd_ = -1;
  Script script_;
  bool answer_pings_ = true;
  std::atomic<bool> stopping_{false};
  std::atomic<int> pings_{0};
  std::mutex mutex_;
  std::vector<Request> requests_;
  std::thread thread_;
};

Script echo_datecs(const std::string& data) {
  return [data](const Request& r, int) { return std::vector<Piece>{{datecs_reply(r.seq, r.cmd, data)}}; };
}

enum class Wire { kSerial, kTcp };

class LinkTest : public testing::TestWithParam<Wire> {
 protected:
  void SetUp() override {
    data::PrinterFamily = "DATECS FP-2000";
    data::DeviceTimeout = 400;
    SeqNumber = 0x20;
    if (GetParam() == Wire::kSerial) {
      char name[256] = {};
      ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
      ASSERT_TRUE(platform::make_raw_terminal(slave_, 115200));
      data::ConnectionType = "SERIAL";
      data::ComPortName = name;
      OpenComPort("115200");
      device_fd_ = master_;
    } else {
      uint16_t port = 0;
      listener_ = platform::tcp_listen_loopback(port);
      ASSERT_GE(listener_, 0);
      data::ConnectionType = "TCPIP";
      data::DeviceIpAddress = "127.0.0.1";
      data::DeviceTcpPort = std::to_string(port);
      TcpConnectIfClosed();
      ASSERT_EQ(TcpConnected, 1);
      device_fd_ = platform::tcp_accept(listener_, 1000);
      ASSERT_GE(device_fd_, 0);
    }
  }
  void TearDown() override {
    responder_.stop();
    CloseComPort();
    TCPDisconnect();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (GetParam() == Wire::kTcp && device_fd_ >= 0) close(device_fd_);
    if (listener_ >= 0) close(listener_);
  }
  std::string command(uint8_t cmd, const std::string& data) {
    SendCommand(cmd, data);
    std::string reply;
    ReceiveReply(reply);
    return reply;
  }

  int master_ = -1, slave_ = -1, listener_ = -1, device_fd_ = -1;
  Responder responder_;
};

TEST_P(LinkTest, DatecsCommandAndReply) {
  responder_.start(device_fd_, [](const Request& r, int) {
    return std::vector<Piece>{{datecs_reply(r.seq, r.cmd, "P,1234", std::string("\x80\x80\x88\x80\x86\x80", 6))}};
  });
  int hook_calls = 0;
  ReplyStatusHook = [&](bool accepted) { hook_calls += accepted ? 1 : 100; };
  EXPECT_EQ(command(0x46, "0"), "P,1234");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 0);
  EXPECT_EQ(DeviceStatusBytes[2], 0x88);
  EXPECT_EQ(DeviceStatusBytes[4], 0x86);
  EXPECT_EQ(hook_calls, 1);
  ReplyStatusHook = nullptr;
  auto requests = responder_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].seq, 0x20);
  EXPECT_EQ(requests[0].data, "0");
  EXPECT_EQ(SeqNumber, 0x21);
}

TEST_P(LinkTest, ReplySplitOverTwoWritesIsReadWhole) {
  responder_.start(device_fd_, [](const Request& r, int) {
    std::string reply = datecs_reply(r.seq, r.cmd, "split");
    return std::vector<Piece>{{reply.substr(0, 7)}, {reply.substr(7), 50}};
  });
  EXPECT_EQ(command(0x4A, "W"), "split");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 0);
}

TEST_P(LinkTest, SilenceSetsNoResponse) {
  responder_.start(device_fd_, [](const Request&, int) { return std::vector<Piece>{}; });
  EXPECT_EQ(command(0x4A, "W"), "");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
}

TEST_P(LinkTest, TremolPingDataReplyAndAcknowledgement) {
  data::PrinterFamily = "TREMOL";
  responder_.start(device_fd_, [](const Request& r, int index) {
    if (index == 0) return std::vector<Piece>{{tremol_data(r.seq, r.cmd, "1;2;3")}};
    return std::vector<Piece>{{tremol_ack(r.seq, "00")}};
  });
  EXPECT_EQ(command(0x20, ""), "1;2;3");
  EXPECT_EQ(TremolFlags[kTremolNoResponse], 0);
  EXPECT_EQ(command(0x30, "x"), "");
  EXPECT_EQ(TremolErrorCodeText, "3030");
  EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 0);
  EXPECT_EQ(TremolFlags[kTremolNoResponse], 0);
  EXPECT_EQ(responder_.pings(), 2);
}

INSTANTIATE_TEST_SUITE_P(Wires, LinkTest, testing::Values(Wire::kSerial, Wire::kTcp),
                         [](const testing::TestParamInfo<Wire>& info) {
                           return info.param == Wire::kSerial ? "Serial" : "Tcp";
                         });

// The protocol's fault handling, over the pty pair (the faster wire).
class LinkFaultTest : public testing::Test {
 protected:
  void SetUp() override {
    data::PrinterFamily = "DATECS FP-2000";
    data::DeviceTimeout = 400;
    SeqNumber = 0x20;
    char name[256] = {};
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    ASSERT_TRUE(platform::make_raw_terminal(slave_, 115200));
    data::ConnectionType = "SERIAL";
    data::ComPortName = name;
    OpenComPort("115200");
  }
  void TearDown() override {
    responder_.stop();
    CloseComPort();
    close(master_);
    close(slave_);
  }
  std::string command(uint8_t cmd, const std::string& data) {
    SendCommand(cmd, data);
    std::string reply;
    ReceiveReply(reply);
    return reply;
  }
  int master_ = -1, slave_ = -1;
  Responder responder_;
};

TEST_F(LinkFaultTest, NakRepeatsTheSameFrameAndNumbering) {
  responder_.start(master_, [](const Request& r, int index) {
    if (index == 0) return std::vector<Piece>{{"\x15"}};
    return std::vector<Piece>{{datecs_reply(r.seq, r.cmd, "ok")}};
  });
  EXPECT_EQ(command(0x4A, "W"), "ok");
  EXPECT_EQ(command(0x4A, "W"), "ok");
  auto requests = responder_.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].seq, 0x20);
  EXPECT_EQ(requests[1].seq, 0x20);  // the repeat reuses the refused number
  EXPECT_EQ(requests[2].seq, 0x21);
}

TEST_F(LinkFaultTest, BadRepliesAreDroppedAndAskedAgain) {
  // Each kind of damage, then the good answer to the repeat.
  struct Case {
    const char* name;
    std::function<std::string(std::string)> damage;
  } cases[] = {
      {"checksum", [](std::string s) { s[s.size() - 2] ^= 1; return s; }},
      {"separator 04", [](std::string s) { s[4 + 2] = 0x07; return s; }},
      {"terminator", [](std::string s) { s.back() = 0x00; return s; }},
      {"LEN below minimum", [](std::string s) { s[1] = 0x22; return s.substr(0, 3); }},
      {"command", [](std::string s) { return datecs_reply(static_cast<uint8_t>(s[2]), 0x4B, "ok"); }},
      // A number no recent request had: a damaged reply, not a late one.
      {"sequence", [](std::string s) { return datecs_reply(static_cast<uint8_t>(s[2] + 1), 0x4A, "ok"); }},
  };
  responder_.start(master_, [&](const Request& r, int index) {
    std::string good = datecs_reply(r.seq, r.cmd, "ok");
    if (index % 2 == 0) return std::vector<Piece>{{cases[index / 2].damage(good)}};
    return std::vector<Piece>{{good}};
  });
  uint8_t seq = SeqNumber;
  for (const Case& c : cases) {
    EXPECT_EQ(command(0x4A, "W"), "ok") << c.name;
    EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 0) << c.name;
    auto requests = responder_.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2].seq, seq) << c.name;
    EXPECT_EQ(requests.back().seq, seq) << c.name;
    ++seq;
  }
}

TEST_F(LinkFaultTest, PersistentlyBadRepliesGiveUpAfterTwoRepeats) {
  responder_.start(master_, [](const Request& r, int) {
    std::string s = datecs_reply(r.seq, r.cmd, "ok");
    s[s.size() - 2] ^= 1;
    return std::vector<Piece>{{s}};
  });
  platform::ui::headless::expect_message("bcc");
  EXPECT_EQ(command(0x4A, "W"), "");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
  EXPECT_EQ(responder_.requests().size(), 3u);
}

// A command that changes the device's state may have run when its reply comes
// back damaged: it is not sent again, its outcome is unknown and the message
// says so; the next command starts with a clean outcome.
TEST_F(LinkFaultTest, DamagedReplyToAStateChangingCommandIsNotSentAgain) {
  struct Case {
    const char* family;
    uint8_t command;
    const char* check;
  } cases[] = {{"DATECS FP-2000", 0x31, "bcc"}, {"TREMOL", 0x31, "tremol cs"}};
  responder_.start(master_, [](const Request& r, int) {
    std::string reply = data::PrinterFamily == "TREMOL" ? tremol_ack(r.seq, "00") : datecs_reply(r.seq, r.cmd, "");
    if (r.cmd == 0x31) reply[reply.size() - 2] ^= 1;
    return std::vector<Piece>{{reply}};
  });
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    data::PrinterFamily = c.family;
    platform::ui::headless::expect_message(std::string(c.check) + " - резултатът от командата е неизвестен"_cp);
    EXPECT_EQ(command(c.command, "a"), "");
    EXPECT_TRUE(ReplyOutcomeUnknown);
    EXPECT_EQ(c.family == std::string("TREMOL") ? TremolFlags[kTremolNoResponse] : DatecsFlags[kDatecsNoResponse], 1);
    EXPECT_EQ(responder_.requests().size(), seen + 1);
    command(0x4A, "W");
    EXPECT_FALSE(ReplyOutcomeUnknown);
    seen = responder_.requests().size();
  }
}

TEST_F(LinkFaultTest, LateReplyIsNotTakenForTheNextCommand) {
  // The late answer comes 100 ms into the next command's wait, which leaves
  // room on either side for a busy machine.
  data::DeviceTimeout = 200;
  responder_.start(master_, [](const Request& r, int index) {
    if (index == 0) return std::vector<Piece>{{datecs_reply(r.seq, r.cmd, "late"), 300}};
    return std::vector<Piece>{{datecs_reply(r.seq, r.cmd, "current"), 20}};
  });
  EXPECT_EQ(command(0x4A, "W"), "");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
  EXPECT_EQ(command(0x4A, "W"), "current");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 0);
}

TEST_F(LinkFaultTest, SynStormLongerThanTheTimeOut) {
  data::DeviceTimeout = 200;
  responder_.start(master_, [](const Request&, int) {
    std::vector<Piece> storm;
    for (int i = 0; i < 15; ++i) storm.push_back({"\x16", 25});
    return storm;
  });
  EXPECT_EQ(command(0x4A, "W"), "");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
}

TEST_F(LinkFaultTest, SequenceWrapsFrom7FTo20) {
  responder_.start(master_, echo_datecs(""));
  SeqNumber = 0x7F;
  command(0x4A, "W");
  command(0x4A, "W");
  auto requests = responder_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].seq, 0x7F);
  EXPECT_EQ(requests[1].seq, 0x20);
}

TEST_F(LinkFaultTest, OversizedDataIsNotSent) {
  responder_.start(master_, echo_datecs(""));
  DatecsFlags.fill(0);
  EXPECT_EQ(command(0x30, std::string(220, 'a')), "");
  EXPECT_EQ(DatecsFlags[kDatecsGeneralError], 1);
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
  EXPECT_EQ(SeqNumber, 0x20);
  EXPECT_EQ(command(0x30, std::string(219, 'a')), "");  // the longest that fits goes out
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 0);
  ASSERT_EQ(responder_.requests().size(), 1u);
  EXPECT_EQ(responder_.requests()[0].data.size(), 219u);
}

TEST_F(LinkFaultTest, UnknownConnectionTypeSendsAndReadsNothing) {
  responder_.start(master_, echo_datecs("x"));
  data::ConnectionType = "TCP";
  EXPECT_EQ(command(0x4A, "W"), "");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
  data::ConnectionType = "SERIAL";
  EXPECT_TRUE(responder_.requests().empty());
}

TEST_F(LinkFaultTest, TremolAnswers) {
  data::PrinterFamily = "TREMOL";
  responder_.start(master_, [](const Request& r, int index) {
    switch (index) {
      case 0: return std::vector<Piece>{{tremol_ack(r.seq, "01")}};          // error word
      case 1: return std::vector<Piece>{{"\x15"}};                           // refusal
      case 2: return std::vector<Piece>{{"\x0E"}};                           // ask again ...
      case 3: return std::vector<Piece>{{tremol_data(r.seq, r.cmd, "again")}};  // ... answered
      default: return std::vector<Piece>{{"\x7E"}};                          // no answer starts so
    }
  });
  platform::ui::headless::expect_message("tremol qwit word 3031");
  EXPECT_EQ(command(0x30, "a"), "");
  EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 1);
  EXPECT_EQ(TremolErrorCodeText, "3031");

  EXPECT_EQ(command(0x31, "b"), "");
  EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 1);
  EXPECT_EQ(TremolFlags[kTremolNoResponse], 0);

  EXPECT_EQ(command(0x32, "c"), "again");
  EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 0);
  auto requests = responder_.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[3].seq, requests[2].seq);

  EXPECT_EQ(command(0x33, "d"), "");
  EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 1);
}

// A 40 that answers a ping after the frame was sent is no refusal: it is
// skipped and the reply after it taken.
TEST_F(LinkFaultTest, TremolPingAnswerAfterTheFrameIsSkipped) {
  data::PrinterFamily = "TREMOL";
  responder_.start(master_, [](const Request& r, int) {
    return std::vector<Piece>{{"\x40"}, {tremol_data(r.seq, r.cmd, "late ping"), 10}};
  });
  EXPECT_EQ(command(0x20, ""), "late ping");
  EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 0);
  EXPECT_EQ(TremolFlags[kTremolNoResponse], 0);
}

// Pings go on while none is answered, but only for the time-out: a new one
// at most every kTremolPingRepeatMs.
TEST_F(LinkFaultTest, TremolDeviceNotAnsweringThePingEndsTheProgram) {
  data::PrinterFamily = "TREMOL";
  data::DeviceTimeout = 250;
  responder_.start(master_, echo_datecs(""), /*answer_pings=*/false);
  platform::ui::headless::expect_message("Not Ready");
  try {
    SendCommand(0x20, "");
    ADD_FAILURE() << "the program went on";
  } catch (const platform::ProcessExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(TremolFlags[kTremolNoResponse], 1);
  EXPECT_GE(responder_.pings(), 1);
  EXPECT_LE(responder_.pings(), 250 / kTremolPingRepeatMs + 1);
  EXPECT_TRUE(responder_.requests().empty());
}

TEST(LinkTransportTest, SerialPortThatIsNotATerminalIsFatal) {
  char file[] = "/tmp/orvel_link_XXXXXX";
  int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  data::ComPortName = file;
  platform::ui::headless::expect_message(file);
  EXPECT_THROW(OpenComPort("115200"), platform::ProcessExit);
  unlink(file);
}

TEST(LinkTransportTest, TcpConnectionFailureAndReconnect) {
  uint16_t port = 0;
  int listener = platform::tcp_listen_loopback(port);
  ASSERT_GE(listener, 0);
  close(listener);  // nobody listens there now
  data::ConnectionType = "TCPIP";
  data::DeviceIpAddress = "127.0.0.1";
  data::DeviceTcpPort = std::to_string(port);
  data::DeviceTimeout = 200;
  TcpConnectIfClosed();
  EXPECT_EQ(TcpSocket, 0);
  EXPECT_EQ(TcpState, -1);
  EXPECT_EQ(TcpConnected, 0);

  listener = platform::tcp_listen_loopback(port);
  ASSERT_GE(listener, 0);
  data::DeviceTcpPort = std::to_string(port);
  TcpConnectIfClosed();  // the next bracket tries again
  EXPECT_GT(TcpSocket, 0);
  EXPECT_EQ(TcpState, 2);
  int device = platform::tcp_accept(listener, 1000);
  ASSERT_GE(device, 0);
  int32_t socket = TcpSocket;
  TcpConnectIfClosed();  // an open link is kept
  EXPECT_EQ(TcpSocket, socket);

  // One reply in one piece is handed out a byte at a time; a longer read than
  // what is buffered gives nothing and keeps the bytes.
  ASSERT_EQ(write(device, "abc", 3), 3);
  uint8_t buf[8] = {};
  int32_t got = 0;
  ReadBytesWithin(buf, 1, got, 500);
  EXPECT_EQ(got, 1);
  EXPECT_EQ(buf[0], 'a');
  ReadBytesWithin(buf, 6, got, 50);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(TcpReceiveBuffer, "bc");

  // The device dropping the link closes it, so the next bracket connects again.
  close(device);
  ReadBytesWithin(buf, 6, got, 500);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(TcpState, -1);
  EXPECT_EQ(TcpConnected, 0);
  close(listener);
}

}  // namespace
}  // namespace orvel::device
