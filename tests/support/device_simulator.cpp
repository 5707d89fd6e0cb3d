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

namespace orvel::device::simulator {

namespace {

constexpr uint8_t kSOH = 0x01, kSTX = 0x02, kETX = 0x03, kACK = 0x06, kPing = 0x09, kLF = 0x0A, kAskAgain = 0x0E, kNAK = 0x15,
                  kSYN = 0x16;

std::string datecs_bcc(std::string_view body) {
  unsigned sum = 0;
  for (unsigned char c : body) sum += c;
  std::string out;
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(static_cast<char>(0x30 + ((sum >> shift) & 0xF)));
  return out;
}

std::string tremol_cs(std::string_view body) {
  unsigned x = 0;
  for (unsigned char c : body) x ^= c;
  return {static_cast<char>(0x30 + ((x >> 4) & 0xF)), static_cast<char>(0x30 + (x & 0xF))};
}

// A decimal number at text[pos] ("-" allowed), locale-free; pos moves past it.
bool read_number(const std::string& text, size_t& pos, double& value) {
  const char* begin = text.data() + pos;
  auto r = std::from_chars(begin, text.data() + text.size(), value);
  if (r.ec != std::errc() || !std::isfinite(value)) return false;
  pos += static_cast<size_t>(r.ptr - begin);
  return true;
}

int64_t cents(double x) { return static_cast<int64_t>(std::llround(x * 100)); }

std::string money(int64_t c) {
  std::string sign = c < 0 ? "-" : "";
  const int64_t a = c < 0 ? -c : c;
  std::string frac = std::to_string(a % 100);
  if (frac.size() < 2) frac = "0" + frac;
  return sign + std::to_string(a / 100) + "." + frac;
}

std::string number_text(double x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

std::string digits(int64_t n, size_t width) {
  std::string s = std::to_string(n % static_cast<int64_t>(std::pow(10, width)));
  while (s.size() < width) s = "0" + s;
  return s;
}

std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back().push_back(c);
  }
  return out;
}

int64_t receipt_total(const DeviceState& s) {
  int64_t t = 0;
  for (const auto& [group, sum] : s.receipt_sums) t += sum;
  return t;
}

}  // namespace

SimulatorCore::SimulatorCore(std::string family) : family_(std::move(family)), tremol_(family_ == "TREMOL") {}

std::vector<std::string> SimulatorCore::feed(const std::string& bytes) {
  buffer_ += bytes;
  std::vector<std::string> out;
  while (!buffer_.empty()) {
    const uint8_t first = static_cast<uint8_t>(buffer_[0]);
    if (tremol_ && first == kPing) {
      buffer_.erase(0, 1);
      out.emplace_back(1, static_cast<char>(0x40));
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
bool SimulatorCore::take_datecs(std::vector<std::string>& out) {
  if (buffer_.size() < 2) return false;
  const uint8_t len = static_cast<uint8_t>(buffer_[1]);
  if (len < 0x24) {
    buffer_.erase(0, 1);
    return true;
  }
  const size_t size = size_t{len} - 0x24 + 10;
  if (buffer_.size() < size) return false;
  if (static_cast<uint8_t>(buffer_[size - 6]) != 0x05 || static_cast<uint8_t>(buffer_[size - 1]) != kETX) {
    buffer_.erase(0, 1);  // not a frame after all: look for the next start
    return true;
  }
  const std::string frame = buffer_.substr(0, size);
  buffer_.erase(0, size);
  const uint8_t seq = static_cast<uint8_t>(frame[2]);
  if (datecs_bcc(std::string_view(frame).substr(1, size - 6)) != frame.substr(size - 5, 4) || seq < 0x20 ||
      seq > 0x7F) {
    out.emplace_back(1, static_cast<char>(kNAK));
    return true;
  }
  answer(seq, static_cast<uint8_t>(frame[3]), frame.substr(4, size - 10), out);
  return true;
}

bool SimulatorCore::take_tremol(std::vector<std::string>& out) {
  if (buffer_.size() < 2) return false;
  const uint8_t len = static_cast<uint8_t>(buffer_[1]);
  if (len < 0x23) {
    buffer_.erase(0, 1);
    return true;
  }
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
    out.emplace_back(1, static_cast<char>(kNAK));
    return true;
  }
  answer(nbl, static_cast<uint8_t>(frame[3]), frame.substr(4, size - 7), out);
  return true;
}

void SimulatorCore::answer(uint8_t seq, uint8_t cmd, const std::string& data, std::vector<std::string>& out) {
  if (faults_.silence) return;
  if (faults_.drop_link) {
    faults_.drop_link = false;
    drop_pending_ = true;
    return;
  }
  if (faults_.refuse || faults_.refuse_once > 0) {
    if (!faults_.refuse) --faults_.refuse_once;
    out.emplace_back(1, static_cast<char>(kNAK));
    return;
  }
  if (tremol_ && faults_.ask_again > 0) {
    --faults_.ask_again;
    out.emplace_back(1, static_cast<char>(kAskAgain));
    return;
  }
  if (!tremol_ && faults_.busy_storm > 0) {
    --faults_.busy_storm;
    for (int i = 0; i < kBusyStormBytes; ++i) out.emplace_back(1, static_cast<char>(kSYN));
    return;
  }
  // An answer held back by late_reply arrives now, just before this one.
  if (!held_reply_.empty()) out.push_back(std::exchange(held_reply_, {}));
  if (seq == last_seq_ && !last_reply_.empty()) {
    ++state_.repeats_answered;
    out.push_back(last_reply_);  // a repeat: the last answer, the command not run again
    return;
  }
  if (tremol_ && faults_.error_field.size() == 2) {
    const std::string body = std::string(1, static_cast<char>(seq)) + faults_.error_field;
    faults_.error_field.clear();
    out.push_back(std::string(1, static_cast<char>(kACK)) + body + tremol_cs(body) + static_cast<char>(kLF));
    return;
  }
  ++state_.commands_run;
  last_seq_ = seq;
  last_reply_ = tremol_ ? run_tremol(seq, cmd, data) : run_datecs(seq, cmd, data);
  if (faults_.late_reply > 0) {
    --faults_.late_reply;
    held_reply_ = last_reply_;
    return;
  }
  emit(last_reply_, out);
}

void SimulatorCore::emit(const std::string& reply, std::vector<std::string>& out) {
  std::string bytes = reply;
  if (faults_.bad_checksum > 0 && bytes.size() >= 3) {
    --faults_.bad_checksum;
    bytes[bytes.size() - 2] = static_cast<char>(bytes[bytes.size() - 2] ^ 0x01);
  }
  if (faults_.split_replies && bytes.size() >= 2) {
    out.push_back(bytes.substr(0, bytes.size() / 2));
    out.push_back(bytes.substr(bytes.size() / 2));
  } else {
    out.push_back(bytes);
  }
}

std::string SimulatorCore::run_datecs(uint8_t seq, uint8_t cmd, const std::string& data) {
  DeviceState& s = state_;
  bool error = false;
  std::string reply;
  const uint8_t open_cmd = family_ == "ELTRADE" ? 0x90 : 0x30;
  const uint8_t cancel_cmd = family_ == "DAISY" ? 0x82 : 0x3C;
  if (cmd == open_cmd) {
    if (s.receipt_open) {
      error = true;
    } else {
      s.receipt_open = true;
      s.receipt_sums.clear();
      s.paid = 0;
      s.sales = 0;
      ++s.document_number;
      s.tape.push_back("OPEN " + std::to_string(s.document_number));
      reply = digits(s.document_number, 4) + "," + digits(s.fiscal_receipt_number + 1, 6);
    }
  } else if (cmd == 0x31) {
    const size_t tab = data.find('\t');
    double price = 0, qty = 1;
    size_t pos = tab + 2;
    if (!s.receipt_open || tab == std::string::npos || tab + 1 >= data.size() || !read_number(data, pos, price)) {
      error = true;
    } else {
      if (pos < data.size() && data[pos] == '*') {
        ++pos;
        if (!read_number(data, pos, qty)) error = true;
      }
      if (!error) {
        const uint8_t group = static_cast<uint8_t>(data[tab + 1]);
        const int64_t sum = cents(price * qty);
        s.receipt_sums[group] += sum;
        ++s.sales;
        s.tape.push_back("SALE " + trim(data.substr(0, std::min(tab, data.find('\n')))) + " " +
                         std::to_string(group) + " " + money(cents(price)) + " x " + number_text(qty) + " = " +
                         money(sum));
      }
    }
  } else if (cmd == 0x35) {
    const size_t tab = data.find('\t');
    if (!s.receipt_open || tab == std::string::npos) {
      error = true;
    } else {
      size_t pos = tab + 1;
      while (pos < data.size() && data[pos] >= 'A' && data[pos] <= 'Z') ++pos;
      const int64_t total = receipt_total(s);
      double amount = 0;
      const int64_t paying = read_number(data, pos, amount) ? cents(amount) : total - s.paid;
      s.paid += paying;
      s.tape.push_back("TOTAL " + money(total));
      s.tape.push_back("PAID " + money(paying));
      reply = s.paid >= total ? "D" + money(s.paid - total) : "R" + money(total - s.paid);
    }
  } else if (cmd == 0x38) {
    if (!s.receipt_open || s.paid < receipt_total(s)) {
      error = true;
    } else {
      s.receipt_open = false;
      ++s.fiscal_receipt_number;
      for (const auto& [group, sum] : s.receipt_sums) s.day_sums[group] += sum;
      s.tape.push_back("CLOSE " + std::to_string(s.document_number) + " " + std::to_string(s.fiscal_receipt_number));
      reply = digits(s.document_number, 4) + "," + digits(s.fiscal_receipt_number, 4);
    }
  } else if (cmd == cancel_cmd) {
    if (s.receipt_open) s.tape.push_back("CANCEL " + std::to_string(s.document_number));
    s.receipt_open = false;
  }
  std::string status(6, static_cast<char>(0x80));
  if (error || faults_.general_error) status[0] = static_cast<char>(status[0] | 0x20);
  if (s.receipt_open) status[2] = static_cast<char>(status[2] | 0x08);
  if (faults_.paper_out) status[2] = static_cast<char>(status[2] | 0x01);
  if (faults_.paper_near_end) status[2] = static_cast<char>(status[2] | 0x02);
  if (family_ == "DAISY" && !faults_.printing_not_allowed) status[2] = static_cast<char>(status[2] | 0x40);
  if (cmd == 0x4A) reply = status;
  std::string body;
  body.push_back(static_cast<char>(0x2B + reply.size()));
  body.push_back(static_cast<char>(seq));
  body.push_back(static_cast<char>(cmd));
  body += reply;
  body.push_back(0x04);
  body += status;
  body.push_back(0x05);
  return std::string(1, static_cast<char>(kSOH)) + body + datecs_bcc(body) + static_cast<char>(kETX);
}

std::string SimulatorCore::run_tremol(uint8_t nbl, uint8_t cmd, const std::string& data) {
  DeviceState& s = state_;
  bool error = false;
  std::string reply;
  bool data_reply = false;
  if (cmd == 0x30) {
    if (s.receipt_open) {
      error = true;
    } else {
      s.receipt_open = true;
      s.receipt_sums.clear();
      s.paid = 0;
      s.sales = 0;
      ++s.document_number;
      s.tape.push_back("OPEN " + std::to_string(s.document_number));
    }
  } else if (cmd == 0x31) {
    const std::vector<std::string> f = split(data, ';');
    double price = 0, qty = 1;
    size_t pos = 0;
    if (!s.receipt_open || f.size() < 3 || f[1].size() != 1 || !read_number(f[2], pos, price)) {
      error = true;
    } else {
      if (pos < f[2].size() && f[2][pos] == '*') {
        ++pos;
        if (!read_number(f[2], pos, qty)) error = true;
      }
      if (!error) {
        const uint8_t group = static_cast<uint8_t>(f[1][0]);
        const int64_t sum = cents(price * qty);
        s.receipt_sums[group] += sum;
        ++s.sales;
        s.tape.push_back("SALE " + trim(f[0].substr(0, f[0].find('|'))) + " " + std::to_string(group) + " " +
                         money(cents(price)) + " x " + number_text(qty) + " = " + money(sum));
      }
    }
  } else if (cmd == 0x20) {
    data_reply = true;
    reply.assign(7, static_cast<char>(0x80));
    if (faults_.paper_out) reply[1] = static_cast<char>(reply[1] | 0x01);
    if (faults_.paper_near_end) reply[6] = static_cast<char>(reply[6] | 0x10);
  } else if (cmd == 0x72) {
    data_reply = true;
    std::vector<std::string> fields(20, "0.00");
    fields[0] = s.receipt_open ? "1" : "0";
    fields[1] = std::to_string(s.sales);
    static constexpr int kFields[8] = {3, 4, 5, 15, 16, 17, 18, 19};
    for (int g = 0; g < 8; ++g) {
      auto it = s.receipt_sums.find(static_cast<uint8_t>(0xC0 + g));  // А .. З
      fields[static_cast<size_t>(kFields[g] - 1)] = money(it == s.receipt_sums.end() ? 0 : it->second);
    }
    fields[19] = std::to_string(s.document_number);
    for (size_t i = 0; i < fields.size(); ++i) reply += (i ? ";" : "") + fields[i];
  } else if (cmd == 0x33) {
    if (!s.receipt_open) {
      error = true;
    } else {
      data_reply = true;
      const int64_t total = receipt_total(s);
      const int64_t paying = total - s.paid;
      s.paid = total;
      s.tape.push_back("TOTAL " + money(total));
      s.tape.push_back("PAID " + money(paying));
      reply = money(paying);
    }
  } else if (cmd == 0x38) {
    if (!s.receipt_open || s.paid < receipt_total(s)) {
      error = true;
    } else {
      s.receipt_open = false;
      ++s.fiscal_receipt_number;
      for (const auto& [group, sum] : s.receipt_sums) s.day_sums[group] += sum;
      s.tape.push_back("CLOSE " + std::to_string(s.document_number) + " " + std::to_string(s.fiscal_receipt_number));
    }
  } else if (cmd == 0x39) {
    if (s.receipt_open) s.tape.push_back("CANCEL " + std::to_string(s.document_number));
    s.receipt_open = false;
  }
  if (data_reply && !error) {
    std::string body;
    body.push_back(static_cast<char>(0x23 + reply.size()));
    body.push_back(static_cast<char>(nbl));
    body.push_back(static_cast<char>(cmd));
    body += reply;
    return std::string(1, static_cast<char>(kSTX)) + body + tremol_cs(body) + static_cast<char>(kLF);
  }
  const std::string body = std::string(1, static_cast<char>(nbl)) + (error ? "31" : "00");
  return std::string(1, static_cast<char>(kACK)) + body + tremol_cs(body) + static_cast<char>(kLF);
}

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

void DeviceSimulator::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

DeviceSimulator::~DeviceSimulator() {
  stop();
  for (int fd : {client_, listener_}) {
    if (fd >= 0) platform::tcp_close(fd);
  }
  for (int fd : {master_, slave_}) {
    if (fd >= 0) ::close(fd);
  }
}

void DeviceSimulator::set_faults(const Faults& faults) {
  std::lock_guard lock(mutex_);
  core_.faults() = faults;
}

void DeviceSimulator::wait_quiet() {
  while (writing_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

DeviceState DeviceSimulator::state() {
  std::lock_guard lock(mutex_);
  return core_.state();
}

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
  if (poll(&p, 1, 5) <= 0) return true;
  if (!(p.revents & POLLIN)) return !(p.revents & (POLLERR | POLLHUP)) || !socket;
  char chunk[512];
  const ssize_t n = socket ? ::recv(fd, chunk, sizeof chunk, 0) : ::read(fd, chunk, sizeof chunk);
  if (n <= 0) return !socket;
  std::vector<std::string> out;
  bool drop = false;
  {
    std::lock_guard lock(mutex_);
    writing_ = true;
    out = core_.feed(std::string(chunk, static_cast<size_t>(n)));
    drop = core_.take_drop();
  }
  for (size_t i = 0; i < out.size(); ++i) {
    // Apart in time, so a split reply reaches the program in two pieces.
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    write_all(fd, socket, out[i]);
  }
  writing_ = false;
  return !(drop && socket);
}

void DeviceSimulator::run_serial() {
  while (!stopping_) {
    if (!serve(master_, false)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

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
