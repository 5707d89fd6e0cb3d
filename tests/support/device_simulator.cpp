/*
 * Plays a fiscal device at the far end of a serial or TCP link and spoils its answers on demand.
 * The server thread reads bytes in serve and passes them to feed, which cuts whole frames out of a
 * buffer kept between calls; answer then puts each valid request through the fault switches and
 * the family's command code. Replies go through emit and damage and come back as timed chunks,
 * which serve writes out. The protocol engine does no I/O, and mutex_ guards it because tests
 * change faults and state while the thread runs. stop joins that thread but leaves the descriptors
 * open for another start.
 */
#include "support/device_simulator.h"

#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>

#include "data/settings.h"
#include "platform/serial.h"
#include "platform/tcp.h"
#include "support/sim_util.h"

namespace orvel::device::simulator {

// tremol_ compares the family_ member because the parameter has been moved from by then; this
// relies on family_ being declared before tremol_.
SimulatorCore::SimulatorCore(std::string family) : family_(std::move(family)), tremol_(family_ == "TREMOL") {}

// Stops at the first incomplete frame and leaves its bytes in buffer_, so a request may arrive
// over several reads and several requests may arrive in one.
std::vector<Chunk> SimulatorCore::feed(const std::string& bytes) {
  buffer_ += bytes;
  std::vector<Chunk> out;
  bool ping_answered = false;
  while (!buffer_.empty()) {
    const uint8_t first = static_cast<uint8_t>(buffer_[0]);
    if (tremol_ && first == kPing) {
      buffer_.erase(0, 1);
      if (faults_.unanswered_pings > 0) {
        --faults_.unanswered_pings;
        ++state_.pings_ignored;
      } else {
        // Pings read together are answered together, after the one delay.
        out.push_back({std::string(1, static_cast<char>(0x40)), ping_answered ? 0 : faults_.late_pings_ms});
        // With late_pings_ms at 100, three pings in one read get pauses of 100, 0 and 0.
        ping_answered = true;
      }
      continue;
    }
    if (first != (tremol_ ? kSTX : kSOH)) {
      buffer_.erase(0, 1);  // resync: no frame starts here
      continue;
    }
    if (!(tremol_ ? take_tremol(out) : take_datecs(out))) break;
  }
  return out;
}

// Takes one DATECS-style request from the buffer's start; false when more bytes
// are needed.
bool SimulatorCore::take_datecs(std::vector<Chunk>& out) {
  if (buffer_.size() < 2) return false;
  const uint8_t len = static_cast<uint8_t>(buffer_[1]);
  // Only the start byte is dropped, so a real frame beginning among the following bytes is still
  // found.
  if (len < 0x24) {
    buffer_.erase(0, 1);
    return true;
  }
  // LEN carries an offset of 0x20 and counts itself, SEQ, CMD, the data and the 05. An empty
  // request has LEN 0x24 and takes 10 bytes; three data bytes make it 0x27 and 13 bytes.
  const size_t size = size_t{len} - 0x24 + 10;
  if (buffer_.size() < size) return false;
  if (static_cast<uint8_t>(buffer_[size - 6]) != 0x05 || static_cast<uint8_t>(buffer_[size - 1]) != kETX) {
    buffer_.erase(0, 1);  // not a frame after all: look for the next start
    return true;
  }
  const std::string frame = buffer_.substr(0, size);
  buffer_.erase(0, size);
  const uint8_t seq = static_cast<uint8_t>(frame[2]);
  // The checksum runs from LEN through the 05, leaving out SOH, its own four characters and ETX. A
  // frame that fails gets NAK before answer sees it, so it is not listed in requests and uses up
  // no request fault, and silence does not mute this NAK.
  if (datecs_bcc(std::string_view(frame).substr(1, size - 6)) != frame.substr(size - 5, 4) || seq < 0x20 ||
      seq > 0x7F) {
    out.push_back({std::string(1, static_cast<char>(kNAK))});
    return true;
  }
  state_.requests.push_back(frame);
  answer(seq, static_cast<uint8_t>(frame[3]), frame.substr(4, size - 10), out);
  return true;
}

bool SimulatorCore::take_tremol(std::vector<Chunk>& out) {
  if (buffer_.size() < 2) return false;
  const uint8_t len = static_cast<uint8_t>(buffer_[1]);
  if (len < 0x23) {
    buffer_.erase(0, 1);
    return true;
  }
  // Here LEN counts itself, NBL, CMD and the data: 0x23 is an empty request of 7 bytes, with two
  // checksum characters and LF at its end.
  const size_t size = size_t{len} - 0x23 + 7;
  if (buffer_.size() < size) return false;
  if (static_cast<uint8_t>(buffer_[size - 1]) != kLF) {
    buffer_.erase(0, 1);
    return true;
  }
  const std::string frame = buffer_.substr(0, size);
  buffer_.erase(0, size);
  const uint8_t nbl = static_cast<uint8_t>(frame[2]);
  if (tremol_cs(std::string_view(frame).substr(1, size - 4)) != frame.substr(size - 3, 2) || nbl < 0x20 ||
      nbl > 0x7F) {
    out.push_back({std::string(1, static_cast<char>(kNAK))});
    return true;
  }
  state_.requests.push_back(frame);
  answer(nbl, static_cast<uint8_t>(frame[3]), frame.substr(4, size - 7), out);
  return true;
}

namespace {

// Counts one use of a fault switch down; false when it is spent.
bool take(int& count) {
  if (count <= 0) return false;
  --count;
  return true;
}

// Sequence numbers wrap within the valid range, so 0x7F is followed by 0x20.
uint8_t next_sequence(uint8_t seq) { return seq >= 0x7F ? 0x20 : static_cast<uint8_t>(seq + 1); }

}  // namespace

// The order of the tests matters: a switch that returns early leaves the counters after it
// unspent, and a held reply stays held. Requests turned away before last_seq_ is set are not
// remembered, so repeating one after a NAK runs it.
void SimulatorCore::answer(uint8_t seq, uint8_t cmd, const std::string& data, std::vector<Chunk>& out) {
  if (faults_.silence) return;
  if (faults_.drop_link) {
    faults_.drop_link = false;
    drop_pending_ = true;
    return;
  }
  const bool refused_command = faults_.refuse && (faults_.only_command < 0 || faults_.only_command == cmd);
  if (refused_command || faults_.refuse_once > 0) {
    // While refuse applies to the command it does the refusing, and the refuse_once count is kept
    // for later.
    if (!refused_command) --faults_.refuse_once;
    out.push_back({std::string(1, static_cast<char>(kNAK)), faults_.late_nak_ms});
    return;
  }
  if (tremol_ && take(faults_.ask_again)) {
    out.push_back({std::string(1, static_cast<char>(kAskAgain))});
    return;
  }
  // The first byte goes out at once and the other 29 follow at 20 ms each, 580 ms in all.
  if (!tremol_ && take(faults_.busy_storm)) {
    for (int i = 0; i < kBusyStormBytes; ++i) out.push_back({std::string(1, static_cast<char>(kSYN)), i ? 20 : 0});
    return;
  }
  // An answer held back by late_reply arrives now, just before this one.
  if (!held_reply_.empty()) out.push_back({std::exchange(held_reply_, {})});
  // Only the sequence number is compared, not the command or data. After a late reply, a repeat
  // brings both the held answer and the remembered one.
  if (faults_.detect_repeats && seq == last_seq_ && !last_reply_.empty()) {
    ++state_.repeats_answered;
    emit(last_reply_, cmd, out);  // a repeat: the last answer, the command not run again
    return;
  }
  if (tremol_ && faults_.error_field.size() == 2) {
    out.push_back({tremol_ack_frame(seq, std::exchange(faults_.error_field, {}))});
    return;
  }
  last_seq_ = seq;
  // A request turned down here is still remembered, so with detect_repeats its repeat gets the
  // same refusal; it does not count in commands_run.
  if ((faults_.only_command < 0 || faults_.only_command == cmd) && take(faults_.not_run)) {
    last_reply_ = tremol_ ? tremol_ack_frame(seq, "31") : refused_datecs(family_, state_, faults_, seq, cmd);
  } else {
    ++state_.commands_run;
    last_reply_ =
        tremol_ ? run_tremol(state_, faults_, seq, cmd, data) : run_datecs(family_, state_, faults_, seq, cmd, data);
  }
  if (take(faults_.late_reply)) {
    held_reply_ = last_reply_;
  } else {
    emit(last_reply_, cmd, out);
  }
  // The copy is needed because then lives inside faults_, and assigning its element directly would
  // overwrite the source while it is being read. The copy brings its own then, so stages can be
  // chained.
  if (faults_.after_command == cmd && !faults_.then.empty()) {
    Faults next = faults_.then.front();
    faults_ = next;
  }
}

void SimulatorCore::damage(std::string& bytes) {
  const bool ack = tremol_ && !bytes.empty() && bytes[0] == static_cast<char>(kACK);
  const bool data_frame =
      !ack && bytes.size() >= 7 && (bytes[0] == static_cast<char>(kSOH) || bytes[0] == static_cast<char>(kSTX));
  bool changed = false;
  // Testing the frame kind before calling take keeps the count for a later reply when this one
  // cannot carry the fault.
  if (data_frame && take(faults_.short_len)) {
    bytes[1] = static_cast<char>(tremol_ ? 0x22 : 0x2A);
    changed = true;
  }
  if (data_frame && take(faults_.bad_separator)) {
    if (tremol_)
      bytes.back() = 0x0D;
    else if (faults_.separator == Separator::kStatus04)
      bytes[bytes.size() - 13] = 0x07;  // the 04 before the six status bytes
    else if (faults_.separator == Separator::kPostamble05)
      bytes[bytes.size() - 6] = 0x07;  // the 05 after them
    else
      bytes.back() = 0x07;
    changed = true;
  }
  if (data_frame && take(faults_.wrong_command)) {
    bytes[3] = static_cast<char>(bytes[3] + 1);
    changed = true;
  }
  // An acknowledgement has NBL right after ACK, at index 1; data frames have LEN between, which
  // moves it to index 2.
  if ((data_frame || ack) && bytes.size() >= 3 && take(faults_.wrong_sequence)) {
    const size_t at = ack ? 1 : 2;
    bytes[at] = static_cast<char>(next_sequence(static_cast<uint8_t>(bytes[at])));
    changed = true;
  }
  // The checksum over the changed bytes, so that no other check catches it.
  if (changed && ack) {
    // An acknowledgement is ACK, NBL, two error characters, two checksum characters and LF, so the
    // sum covers indexes 1 to 3 and is stored at 4.
    bytes.replace(4, 2, tremol_cs(std::string_view(bytes).substr(1, 3)));
  } else if (changed && tremol_) {
    bytes.replace(bytes.size() - 3, 2, tremol_cs(std::string_view(bytes).substr(1, bytes.size() - 4)));
  } else if (changed) {
    bytes.replace(bytes.size() - 5, 4, datecs_bcc(std::string_view(bytes).substr(1, bytes.size() - 6)));
  }
  // This must come after the checksum is remade, or the flipped bit would be repaired. In all
  // three frame forms the last checksum character stands just before the end byte.
  if (bytes.size() >= 3 && take(faults_.bad_checksum))
    bytes[bytes.size() - 2] = static_cast<char>(bytes[bytes.size() - 2] ^ 0x01);
}

// Damage is done to a copy, so last_reply_ stays intact and a repeat can get the good answer. The
// list of replies holds the whole damaged frame even when it is sent in two parts; 17 bytes go out
// as 8 and then 9.
void SimulatorCore::emit(const std::string& reply, uint8_t cmd, std::vector<Chunk>& out) {
  std::string bytes = reply;
  if (faults_.only_command < 0 || faults_.only_command == cmd) damage(bytes);
  state_.replies.push_back(bytes);
  if (faults_.split_replies && bytes.size() >= 2) {
    out.push_back({bytes.substr(0, bytes.size() / 2)});
    out.push_back({bytes.substr(bytes.size() / 2), 20});
  } else {
    out.push_back({bytes});
  }
}

// Stopping first ensures a single server thread. The pty or listener is made only on the first
// start for its transport, and the device state carries over; the settings are written each time,
// so a start can switch transport.
bool DeviceSimulator::start(Transport transport) {
  stop();
  stopping_ = false;
  if (transport == Transport::kSerial) {
    char name[256] = {};
    if (master_ < 0) {
      if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return false;
      // Raw at once, before the program opens the slave: no echo, no line
      // discipline eating control bytes.
      if (!platform::make_raw_terminal(slave_, 115200)) return false;
      pty_name_ = name;
    }
    data::ConnectionType = "SERIAL";
    data::ComPortName = pty_name_;
    data::ComBaudRate = "115200";
    thread_ = std::thread([this] { run_serial(); });
  } else {
    uint16_t port = 0;
    if (listener_ < 0) {
      listener_ = platform::tcp_listen_loopback(port);
      if (listener_ < 0) return false;
      port_ = port;
    }
    data::ConnectionType = "TCPIP";
    data::DeviceIpAddress = "127.0.0.1";
    data::DeviceTcpPort = std::to_string(port_);
    thread_ = std::thread([this] { run_tcp(); });
  }
  return true;
}

// The server loop looks at the flag only between calls of serve, so a reply being written, pauses
// included, is finished before the join returns.
void DeviceSimulator::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

DeviceSimulator::~DeviceSimulator() {
  // The thread must be gone before the descriptors it uses are closed.
  stop();
  for (int fd : {client_, listener_}) {
    if (fd >= 0) platform::tcp_close(fd);
  }
  for (int fd : {master_, slave_}) {
    if (fd >= 0) ::close(fd);
  }
}

// Replaces the whole set, including counts not yet used up; the remembered and held replies in the
// core stay.
void DeviceSimulator::set_faults(const Faults& faults) {
  std::lock_guard lock(mutex_);
  core_.faults() = faults;
}

// writing_ is set before a request is processed and cleared after its last chunk, so the wait
// covers the pauses between chunks too.
void DeviceSimulator::wait_quiet() {
  while (writing_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void DeviceSimulator::set_state(const DeviceState& state) {
  std::lock_guard lock(mutex_);
  core_.state() = state;
}

DeviceState DeviceSimulator::state() {
  std::lock_guard lock(mutex_);
  return core_.state();
}

// Loops because one call may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed
// connection into an error instead of a SIGPIPE that would end the test process; the rest of the
// reply is then dropped.
void DeviceSimulator::write_all(int fd, bool socket, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                             : ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

bool DeviceSimulator::serve(int fd, bool socket) {
  pollfd p{fd, POLLIN, 0};
  // The short time-out counts as success, which lets the calling loop look at stopping_ even when
  // the line is idle.
  if (poll(&p, 1, 5) <= 0) return true;
  // A hang-up ends a TCP connection, but on the pty it counts as idle, since the program may open
  // the port again.
  if (!(p.revents & POLLIN)) return !(p.revents & (POLLERR | POLLHUP)) || !socket;
  char chunk[512];
  const ssize_t n = socket ? ::recv(fd, chunk, sizeof chunk, 0) : ::read(fd, chunk, sizeof chunk);
  if (n <= 0) return !socket;
  std::vector<Chunk> out;
  bool drop = false;
  {
    // The lock covers the engine and its counters but not the writing below, so tests can read the
    // state or set faults during a long storm. Chunks already made are not changed by that.
    std::lock_guard lock(mutex_);
    writing_ = true;
    out = core_.feed(std::string(chunk, static_cast<size_t>(n)));
    drop = core_.take_drop();
    core_.state().bytes_in += static_cast<uint64_t>(n);
    for (const Chunk& piece : out) core_.state().bytes_out += piece.bytes.size();
  }
  for (const Chunk& piece : out) {
    // A split reply or a storm reaches the program in pieces apart in time.
    if (piece.pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(piece.pause_ms));
    write_all(fd, socket, piece.bytes);
  }
  writing_ = false;
  return !(drop && socket);
}

void DeviceSimulator::run_serial() {
  while (!stopping_) {
    if (!serve(master_, false)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Serves one client at a time and accepts the next only after client_ is back at -1, which also
// happens when drop_link makes serve return false. client_ outlives stop, so a restart goes on
// with the same connection.
void DeviceSimulator::run_tcp() {
  while (!stopping_) {
    if (client_ < 0) {
      client_ = platform::tcp_accept(listener_, 20);
      if (client_ >= 0) {
        std::lock_guard lock(mutex_);
        ++core_.state().connections;
      }
      continue;
    }
    if (!serve(client_, true)) {
      platform::tcp_close(client_);  // the program closed the link; wait for the next one
      client_ = -1;
    }
  }
}

}  // namespace orvel::device::simulator
