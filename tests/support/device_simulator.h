// Test support: a simulated fiscal device of one protocol family (the four
// DATECS-style families and TREMOL) on the far end of a pseudo-terminal pair or
// a loopback TCP port, answering on its own thread.
//
// It reads the byte stream with resync (bytes that start no frame are dropped),
// checks every request's LEN, terminator, checksum and sequence number, answers
// a repeated sequence number with its last answer without running the command
// again, and keeps a small receipt state: the open receipt, its sums per tax
// group, the payment, the document counters and a printed tape.
//
// Reply layouts this simulator uses (where the wire format leaves them open):
//   DATECS-style, every reply: SEQ and CMD echoed, six status bytes. Status
//     byte 0 is 0x80 | 0x20 (general error) for a command the state does not
//     allow; byte 2 is 0x80 | 0x08 while a fiscal receipt is open. Otherwise
//     0x80 each.
//   open 0x30 (ELTRADE 0x90)   "DDDD,FFFFFF"  document number and fiscal
//                               receipt number of the receipt opened
//   sale 0x31                  empty data
//   total 0x35                 "D" + change when paid in full, else "R" +
//                               what remains; amounts with two decimals
//   close 0x38                 "DDDD,FFFF"    document and fiscal receipt
//                               numbers, four digits each
//   cancel 0x3C (DAISY 0x82)   empty; the receipt is dropped, no counter moves
//   any other command          empty data, status as above
//   A request with a bad checksum gets NAK (15).
// TREMOL:
//   open 0x30, sale 0x31, close 0x38, cancel 0x39, any other command:
//     acknowledgement 06 NBL "00" CS 0A; a command the state does not allow
//     gets the error field "31".
//   receipt info 0x72          data reply, ';'-separated: 1 open flag (1/0),
//                               2 sale count, 3..5 sums of groups А Б В,
//                               6..14 "0.00", 15..19 sums of groups Г..З,
//                               20 the receipt's document number
//   payment 0x33 "type;..."    the receipt is paid in full; data reply with
//                               the amount paid
//   A request with a bad checksum gets 15; a lone ping 09 gets 40.
//
// Tape lines (ASCII, names trimmed):
//   "OPEN <doc>", "SALE <name> <group byte as number> <price> x <qty> = <sum>",
//   "TOTAL <sum>", "PAID <amount>", "CLOSE <doc> <fiscal>", "CANCEL <doc>".
//
// Faults (set any time; they act on the requests that come after):
//   silence        requests are read and dropped, nothing runs (TREMOL pings
//                  are still answered: the device is alive but mute)
//   refuse         every request answered NAK / TREMOL 15, nothing runs
//   bad_checksum   the next n replies go out with a wrong checksum; a repeat
//                  of the request gets the good answer
//   split_replies  each reply is written in two sends with a pause between
//                  (so TCP delivers it in two segments)
//   refuse_once    the next n requests get NAK / TREMOL 15 and do not run; a
//                  repeat after that is run and answered as usual
//   ask_again      TREMOL: the next n requests (repeats included) get 0E and do
//                  not run
//   busy_storm     DATECS-style: the next n requests do not run; each gets
//                  kBusyStormBytes single 16 bytes, 20 ms apart (about 0.6 s,
//                  longer than the tests' time-out), and no answer
//   error_field    TREMOL: when not empty (two characters), the next request
//                  does not run and is acknowledged with this error field
//   late_reply     the next n requests run, but each answer is held back and
//                  written just before the answer to the following request
//                  (an answer that came after the program stopped waiting)
//   drop_link      TCP: the next request does not run; the connection is
//                  closed without an answer (on a serial line the request is
//                  only dropped). Cleared once it has acted.
//   general_error, paper_out, paper_near_end, printing_not_allowed
//                  status bits of every reply from then on (see below)
//
// Status bytes: DATECS-style replies carry six, 0x80 each plus: byte 0 bit 5
// (0x20) general error; byte 2 bit 0 paper out, bit 1 paper near end, bit 3
// receipt open; DAISY byte 2 bit 6 printing allowed (clear with
// printing_not_allowed). 0x4A answers with the six status bytes as its data.
// TREMOL status 0x20: data reply of seven bytes, 0x80 each plus byte 1 bit 0
// paper out and byte 6 bit 4 paper near end.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orvel::device::simulator {

struct Faults {
  bool silence = false;
  bool refuse = false;
  int bad_checksum = 0;
  bool split_replies = false;
  int refuse_once = 0;
  int ask_again = 0;
  int busy_storm = 0;
  std::string error_field = "";
  int late_reply = 0;
  bool drop_link = false;
  bool general_error = false;
  bool paper_out = false;
  bool paper_near_end = false;
  bool printing_not_allowed = false;
};

inline constexpr int kBusyStormBytes = 30;

struct DeviceState {
  bool receipt_open = false;
  int32_t document_number = 0;        // last document opened
  int32_t fiscal_receipt_number = 0;  // fiscal receipts closed
  std::map<uint8_t, int64_t> receipt_sums;  // cents by tax group byte, open receipt
  int64_t paid = 0;                         // cents paid on the open receipt
  std::map<uint8_t, int64_t> day_sums;      // cents by tax group, closed receipts
  int sales = 0;                            // sale lines of the open receipt
  int commands_run = 0;                     // commands executed (repeats not counted)
  int repeats_answered = 0;                 // repeated requests answered from memory
  int connections = 0;                      // TCP connections accepted
  std::vector<std::string> tape;
};

// The protocol engine, without I/O: bytes in, reply chunks out.
class SimulatorCore {
 public:
  explicit SimulatorCore(std::string family);
  // Takes bytes from the line; returns the chunks to write, in order (a reply
  // split by the fault switch is two chunks).
  std::vector<std::string> feed(const std::string& bytes);
  DeviceState& state() { return state_; }
  Faults& faults() { return faults_; }
  bool tremol() const { return tremol_; }
  // True once after a request that the drop_link switch turned away.
  bool take_drop() { return std::exchange(drop_pending_, false); }

 private:
  bool take_datecs(std::vector<std::string>& out);
  bool take_tremol(std::vector<std::string>& out);
  void answer(uint8_t seq, uint8_t cmd, const std::string& data, std::vector<std::string>& out);
  std::string run_datecs(uint8_t seq, uint8_t cmd, const std::string& data);
  std::string run_tremol(uint8_t seq, uint8_t cmd, const std::string& data);
  void emit(const std::string& reply, std::vector<std::string>& out);

  std::string family_;
  bool tremol_;
  std::string buffer_;
  int last_seq_ = -1;
  std::string last_reply_;
  std::string held_reply_;  // a late answer, written before the next one
  bool drop_pending_ = false;
  DeviceState state_;
  Faults faults_;
};

enum class Transport { kSerial, kTcp };

// The device on a transport. start() points the program's settings
// (ConnectionType, ComPortName / DeviceIpAddress, DeviceTcpPort) at it and
// starts answering; the pty pair (its slave kept open, so the program may close
// and reopen the port) or the listener stay until destruction, and TCP accepts
// one connection after another over one device state.
class DeviceSimulator {
 public:
  explicit DeviceSimulator(std::string family) : core_(std::move(family)) {}
  ~DeviceSimulator();
  DeviceSimulator(const DeviceSimulator&) = delete;
  DeviceSimulator& operator=(const DeviceSimulator&) = delete;

  bool start(Transport transport);
  void stop();
  void set_faults(const Faults& faults);
  DeviceState state();
  // Waits until the simulator is not in the middle of writing (a busy storm
  // or a split reply), so the next request finds it listening.
  void wait_quiet();

 private:
  void run_serial();
  void run_tcp();
  // Feeds what fd gives; false at end of stream or on an error.
  bool serve(int fd, bool socket);
  void write_all(int fd, bool socket, const std::string& bytes);

  SimulatorCore core_;
  std::mutex mutex_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> writing_{false};
  std::thread thread_;
  int master_ = -1, slave_ = -1, listener_ = -1, client_ = -1;
  std::string pty_name_;
  uint16_t port_ = 0;
};

}  // namespace orvel::device::simulator
