// Test support: a simulated fiscal device of one protocol family (the four
// DATECS-style families and TREMOL) on the far end of a pseudo-terminal pair or
// a loopback TCP port, answering on its own thread.
//
// It reads the byte stream with resync (bytes that start no frame are dropped),
// checks every request's LEN, terminator, checksum and sequence number, and
// runs every well-formed request it receives, as a real device does: a frame
// sent twice runs twice (answering a repeated sequence number from memory is
// the detect_repeats switch, off by default). It keeps the device's state
// (DeviceState below): the open receipt of each kind, the day's sums, the
// cash, the clock, the VAT rates, operators, identity, network settings,
// departments and a printed tape.
//
// The protocol core and the transports are here (device_simulator.cpp). What
// each command takes and answers, its refusals and its tape lines are written
// down beside the commands: sim_datecs.cpp (the DATECS-style status bytes),
// sim_datecs_receipt.cpp (their receipts), sim_datecs_device.cpp (the rest of
// their commands), sim_tremol.cpp (TREMOL), sim_state.cpp (the receipt
// bookkeeping all families share).
//
// Frames the core answers itself:
//   A request with a bad checksum or a sequence number outside 0x20..0x7F gets
//   NAK (15). A lone TREMOL ping 09 gets 40.
//
// Tape lines (names trimmed) all start with an upper-case keyword: "OPEN <doc>",
//   "SALE <name> <group byte as number> <price> x <qty>[ <discount>] = <sum>",
//   "TOTAL <sum>", "PAID <amount>[ <letter>]", "CLOSE <doc> <fiscal>",
//   "CANCEL <doc>", "STORNO <doc> <code> <source number>", and the further
//   ones each family's file lists.
//
// Faults (set any time; they act on the requests that come after):
//   silence        requests are read and dropped, nothing runs (TREMOL pings
//                  are still answered: the device is alive but mute)
//   refuse         every request answered NAK / TREMOL 15, nothing runs (only
//                  the requests of only_command when it is not -1: a refusal
//                  storm on one command)
//   detect_repeats a request with the sequence number of the last one that ran
//                  is answered with that one's answer and not run again (as
//                  counted by repeats_answered); off, every request runs
//   reply faults   bad_checksum, bad_separator, short_len, wrong_command and
//                  wrong_sequence damage the next n replies (answers to
//                  repeated requests count as replies: with n = 1 a repeat
//                  gets the good answer; a large n damages every one). Only
//                  the replies to the command only_command names are
//                  damaged and counted when it is not -1.
//     bad_checksum   one checksum character is wrong
//     bad_separator  DATECS-style: the separator chosen by separator (04
//                    before the status, 05 after it, or the terminator 03)
//                    becomes 07; TREMOL data replies: the end byte 0A becomes
//                    0D. TREMOL acknowledgements have no separator and are
//                    left alone (and not counted).
//     short_len      LEN below the format's minimum (DATECS-style 0x2A, TREMOL
//                    0x22), the rest of the frame unchanged; TREMOL
//                    acknowledgements (no LEN) are left alone
//     wrong_command  CMD one above the request's; TREMOL acknowledgements (no
//                    CMD) are left alone
//     wrong_sequence SEQ / NBL one above the request's (0x7F: 0x20), also in
//                    TREMOL acknowledgements
//                  The checksum of a changed frame is made over the changed
//                  bytes, so only the check meant can catch it.
//   not_run        the next n requests (of only_command when it is not -1) do
//                  not run; they are answered as refused (DATECS-style: no data
//                  and the general-error bit; TREMOL: error field "31"), and
//                  the reply faults act on that answer as on any other
//   split_replies  each reply is written in two sends with a pause between
//                  (so TCP delivers it in two segments)
//   refuse_once    the next n requests get NAK / TREMOL 15 and do not run; a
//                  repeat after that is run and answered as usual
//   late_nak_ms    each refusal of refuse and refuse_once is written this many
//                  ms after its request was read (the device reads nothing
//                  meanwhile)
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
//   unanswered_pings  TREMOL: the next n pings 09 are read and not answered
//   late_pings_ms  TREMOL: every ping is answered this many ms after it was
//                  read (the device reads nothing meanwhile; pings read
//                  together are answered together)
//   bare_receipt_info  TREMOL: the receipt information 0x72 gives "0" in its
//                  fields 2 (the sale count) and 6 (the amount paid), as a
//                  device does whose answer carries other things there; the
//                  sums and the document number stay
//   general_error, paper_out, paper_near_end, printing_not_allowed
//                  status bits of every reply from then on (see below)
//   after_command, then
//                  a fault in the middle of a conversation: once a request
//                  of the command after_command names has run and been
//                  answered, the faults become then[0] (when then is not
//                  empty) for the requests that follow
//
// Status bytes: DATECS-style replies carry six, 0x80 each plus: byte 0 bit 5
// (0x20) general error; byte 2 bit 0 paper out, bit 1 paper near end, bit 3
// fiscal receipt open, bit 5 service receipt open; DAISY byte 2 bit 6 printing
// allowed (clear with printing_not_allowed). 0x4A answers with the six status
// bytes as its data.
// TREMOL status 0x20: seven bytes with the paper bits (byte 1 bit 0 paper
// out, byte 6 bit 4 near end) and the open-receipt bits sim_tremol.cpp lists.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace orvel::device::simulator {

// Which DATECS-style separator bad_separator breaks.
enum class Separator { kStatus04, kPostamble05, kTerminator03 };

struct Faults {
  bool silence = false;
  bool refuse = false;
  bool detect_repeats = false;
  int only_command = -1;
  int bad_checksum = 0;
  bool split_replies = false;
  int refuse_once = 0;
  int late_nak_ms = 0;
  int ask_again = 0;
  int busy_storm = 0;
  std::string error_field = "";
  int late_reply = 0;
  bool drop_link = false;
  int bad_separator = 0;
  Separator separator = Separator::kStatus04;
  int short_len = 0;
  int wrong_command = 0;
  int wrong_sequence = 0;
  int not_run = 0;
  int unanswered_pings = 0;
  int late_pings_ms = 0;
  bool bare_receipt_info = false;
  bool general_error = false;
  bool paper_out = false;
  bool paper_near_end = false;
  bool printing_not_allowed = false;
  int after_command = -1;
  std::vector<Faults> then = {};
};

inline constexpr int kBusyStormBytes = 30;

// One operator of the device's own operator table.
struct DeviceOperator {
  std::string name;
  std::string password;
};

// One department of the device (DAISY, DATECS FP-2000 and TREMOL keep them).
struct DeviceDepartment {
  int number = 0;
  std::string name;
  uint8_t tax_group = 0;  // the group letter's byte
  int64_t price = 0;      // cents
  int64_t day_sum = 0;    // cents sold since the last closure
};

// What the simulated device knows. The commands of each family read and change
// it; tests read a copy through DeviceSimulator::state() and may set it up
// before start() with set_state().
struct DeviceState {
  // The fiscal receipt (an invoice or a storno receipt is one too).
  bool receipt_open = false;
  bool invoice = false;                     // the open receipt is an invoice
  bool storno = false;                      // the open receipt is a storno receipt
  std::string invoice_client;               // the client block as the device got it
  std::string storno_source;                // what the storno open named (document, time, FM)
  int32_t document_number = 0;        // last document (fiscal or service) opened
  int32_t fiscal_receipt_number = 0;  // fiscal receipts closed
  int32_t storno_number = 0;          // storno receipts closed
  std::map<uint8_t, int64_t> receipt_sums;  // cents by tax group byte, open receipt
  int64_t paid = 0;                         // cents paid on the open receipt
  int sales = 0;                            // sale lines of the open receipt
  int64_t sale_skew = 0;                    // cents added to every sale line's sum (a device
                                            // that rounds otherwise than the program)
  // The service (non-fiscal) receipt.
  bool service_open = false;
  // Sums since the last daily closure.
  std::map<uint8_t, int64_t> day_sums;      // cents by tax group, closed fiscal receipts
  std::map<uint8_t, int64_t> day_storno_sums;  // cents by tax group, closed storno receipts
  std::map<char, int64_t> day_payments;     // cents by payment letter ('P' cash), closed receipts
  int64_t cash = 0;                         // cents in the drawer: cash sales, cash in and out
  int64_t cash_in = 0, cash_out = 0;        // service cash in and out since the closure (cents)
  int daily_closures = 0;                   // Z reports made
  int x_reports = 0;                        // reports made without a closure
  // Settings and identity.
  std::string clock = "19-12-26 10:00:00";  // the device clock as last set (the family's form)
  std::vector<std::string> vat_rates = {"20.00", "9.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"};  // А .. З
  std::map<int, DeviceOperator> operators = {{1, {"ОПЕРАТОР 1"_cp, "0000"}}, {2, {"ОПЕРАТОР 2"_cp, "0000"}}};
  std::string serial_number = "DT000001";
  std::string fiscal_memory_number = "02000001";
  std::string network = "192.168.0.100,255.255.255.0,4999,192.168.0.1";  // address, mask, port, gateway
  std::vector<DeviceDepartment> departments;
  std::string display[2];                   // the customer display's two lines
  std::string last_error;                   // DATECS FP-2000: the text 0x20 answers
  // Counters of the protocol core.
  int commands_run = 0;                     // commands executed
  int repeats_answered = 0;                 // repeated requests answered from memory (detect_repeats)
  std::vector<std::string> requests;        // every well-formed request frame, as received
  std::vector<std::string> replies;         // every reply frame to a request, as written with its
                                            // faults (refusals, busy bytes, answers held back by
                                            // late_reply and ping answers not listed)
  int pings_ignored = 0;                    // TREMOL pings left unanswered by the fault switch
  int connections = 0;                      // TCP connections accepted
  uint64_t bytes_in = 0, bytes_out = 0;     // bytes read from and written to the line
  std::vector<std::string> tape;
  // The УНП each fiscal receipt was opened with, by its document number (""
  // when the opening named none).
  std::map<int32_t, std::string> unps;
  // DATECS-style receipts: what the open receipt was paid with, its totals and
  // its department sales (moved into the day's figures when it closes).
  std::map<char, int64_t> receipt_payments;        // cents by payment letter ('P' cash), open receipt
  int receipt_totals = 0;                          // totals made on the open receipt
  std::map<int, int64_t> receipt_department_sums;  // cents by department number, open receipt
  // TREMOL: invoices and credit notes closed (0x70 answers the next number).
  int32_t tremol_invoice_number = 0;
};

// The sum of sums by tax group, in cents.
inline int64_t total_of(const std::map<uint8_t, int64_t>& sums) {
  int64_t t = 0;
  for (const auto& [group, sum] : sums) t += sum;
  return t;
}

// The sum of the open receipt's sale lines, in cents.
inline int64_t receipt_total(const DeviceState& s) { return total_of(s.receipt_sums); }

// A fiscal or a service receipt is open.
inline bool any_receipt_open(const DeviceState& s) { return s.receipt_open || s.service_open; }

// Receipt bookkeeping shared by the families (sim_state.cpp); each writes its
// tape line. open_fiscal_receipt is false (nothing changes) while a receipt
// is open; it keeps the receipt's УНП in unps. record_sale returns the line's
// sum in cents; its discount is empty, a signed percentage with "%" after it
// ("-10%") or a signed amount ("-2.00"), and is shown on the tape line before
// the sum.
bool open_fiscal_receipt(DeviceState& s, const std::string& unp = "");
int64_t record_sale(DeviceState& s, const std::string& name, uint8_t group, double price, double quantity,
                    const std::string& discount = "");
void cancel_receipt(DeviceState& s);
// A storno receipt opened like a fiscal one; its tape line is
// "STORNO <doc> <code> <source number>" and storno_source keeps source.
bool open_storno_receipt(DeviceState& s, const std::string& code, const std::string& source_number,
                         const std::string& source);
// One total: amount (cents) paid with letter ('P' cash) on the open receipt;
// tape "TOTAL <sum>" and "PAID <amount>" (" <letter>" after it unless cash).
void record_payment(DeviceState& s, char letter, int64_t amount);
// Closes a paid fiscal or storno receipt and books it: a fiscal receipt moves
// its sums into day_sums, its payments into day_payments (what no letter
// accounts for, less the change, is cash), the cash into the drawer and its
// department sums into the departments, and counts fiscal_receipt_number; a
// storno receipt moves its sums into day_storno_sums, pays its cash out of the
// drawer, takes its department sums back and counts storno_number. Tape
// "CLOSE <doc> <counter>". False (nothing changes) while not paid in full.
bool settle_fiscal_receipt(DeviceState& s);

// One command as a family's command handlers see it. A handler fills reply
// (the reply's data part) and sets error when the device's state does not
// allow the command; it returns false when the command is not one of its own.
struct Command {
  const std::string& family;
  DeviceState& state;
  const Faults& faults;
  uint8_t cmd;
  const std::string& data;
  std::string reply;
  bool error = false;
};

// The DATECS-style families (sim_datecs.cpp): one whole reply frame for the
// request, its status bytes from the state, the faults and the command's error.
std::string run_datecs(const std::string& family, DeviceState& state, const Faults& faults, uint8_t seq, uint8_t cmd,
                       const std::string& data);
// Their receipt commands (sim_datecs_receipt.cpp) and everything else
// (sim_datecs_device.cpp).
bool run_datecs_receipt(Command& c);
bool run_datecs_device(Command& c);
// The answer to a request that does not run: no data, the general-error bit.
std::string refused_datecs(const std::string& family, const DeviceState& state, const Faults& faults, uint8_t seq,
                           uint8_t cmd);
// TREMOL (sim_tremol.cpp): one whole reply frame (data reply or acknowledgement).
std::string run_tremol(DeviceState& state, const Faults& faults, uint8_t nbl, uint8_t cmd, const std::string& data);

// Bytes to write, after a pause.
struct Chunk {
  std::string bytes;
  int pause_ms = 0;

  bool operator==(const Chunk&) const = default;
};

// The protocol engine, without I/O: bytes in, reply chunks out.
class SimulatorCore {
 public:
  explicit SimulatorCore(std::string family);
  // Takes bytes from the line; returns the chunks to write, in order (a reply
  // split by the fault switch is two chunks, the second after a pause).
  std::vector<Chunk> feed(const std::string& bytes);
  DeviceState& state() { return state_; }
  Faults& faults() { return faults_; }
  bool tremol_frames() const { return tremol_; }
  // True once after a request that the drop_link switch turned away.
  bool take_drop() { return std::exchange(drop_pending_, false); }

 private:
  bool take_datecs(std::vector<Chunk>& out);
  bool take_tremol(std::vector<Chunk>& out);
  void answer(uint8_t seq, uint8_t cmd, const std::string& data, std::vector<Chunk>& out);
  // One reply to cmd, with the reply faults that act on it.
  void emit(const std::string& reply, uint8_t cmd, std::vector<Chunk>& out);
  void damage(std::string& bytes);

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
  void set_state(const DeviceState& state);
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
