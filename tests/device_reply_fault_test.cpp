// A damaged reply to a command of a fiscal receipt, for every fault a reply can
// carry, on every command of the receipt, for each family over a serial line
// and TCP. The simulated device runs every frame it gets, so a command whose
// reply came back damaged may have run: the program never sends it again on
// its own. generalerror is true and the outcome is unknown; a receipt driver
// asks the settling query, which tells from the device whether the command was
// taken, and goes on or sends it again as a new frame. The device's tape then
// holds the opening, every sale line, the payment and the close exactly once,
// and the program's view of the receipt is the device's after every step.
//
// One case is one receipt of one family on one transport whose every command
// gets one reply with the case's fault, wherever the reply's format can carry
// it. The device runs each of them (taken) or, in a second receipt over the
// serial line, refuses each without running it (not taken; the refusal's
// reply is damaged the same way).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "data/settings.h"
#include "device/device_flags.h"
#include "device/link.h"
#include "device/operations.h"
#include "device/receipt_view.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/device_simulator.h"
#include "support/simulator_fixture.h"

namespace orvel::device {
namespace {

using simulator::Faults;
using simulator::Separator;
using simulator::Transport;

enum class Fault { kChecksum, kSeparator04, kSeparator05, kTerminator03, kEndByte, kShortLen, kCommand, kSequence };

struct FaultInfo {
  Fault fault;
  const char* name;
  const char* datecs_check;  // the check the link names; nullptr: not in this format
  const char* tremol_check;
  bool in_acknowledgement;   // TREMOL acknowledgements can carry it
};

const FaultInfo kFaults[] = {
    {Fault::kChecksum, "Checksum", "bcc", "tremol cs", true},
    {Fault::kSeparator04, "Separator04", "byte<>04", nullptr, false},
    {Fault::kSeparator05, "Separator05", "byte<>05", nullptr, false},
    {Fault::kTerminator03, "Terminator03", "byte<>03", nullptr, false},
    {Fault::kEndByte, "EndByte", nullptr, "tremol end byte<>10", false},
    {Fault::kShortLen, "ShortLen", "len out of range", "tremol len", false},
    {Fault::kCommand, "Command", "cmd", "tremol cmd", false},
    {Fault::kSequence, "Sequence", "seq", "tremol seq", true},
};

// The receipt: open, two sale lines, the total with its payment (TREMOL: the
// subtotal, then the payment), close.
enum class Step { kOpen, kSale1, kSale2, kSubtotal, kPayment, kClose };

struct StepInfo {
  Step step;
  const char* name;
  ReceiptStep settled_as;
};

const StepInfo kSteps[] = {
    {Step::kOpen, "Open", ReceiptStep::kOpen},           {Step::kSale1, "Sale1", ReceiptStep::kSale},
    {Step::kSale2, "Sale2", ReceiptStep::kSale},         {Step::kSubtotal, "Subtotal", ReceiptStep::kSubtotal},
    {Step::kPayment, "Payment", ReceiptStep::kPayment},  {Step::kClose, "Close", ReceiptStep::kClose},
};

bool names_tremol(const std::string& family) { return family == "TREMOL"; }

uint8_t command_of(Step step, const std::string& family) {
  switch (step) {
    case Step::kOpen: return family == "ELTRADE" ? 0x90 : 0x30;
    case Step::kSale1:
    case Step::kSale2: return 0x31;
    case Step::kSubtotal: return 0x33;
    case Step::kPayment: return 0x35;
    case Step::kClose: return 0x38;
  }
  return 0;
}

// TREMOL answers its receipt commands with an acknowledgement, the subtotal
// with a data reply.
bool acknowledged(Step step, const std::string& family) { return names_tremol(family) && step != Step::kSubtotal; }

struct FaultCase {
  std::string family;
  Transport transport;
  FaultInfo fault;
  bool runs;  // the device runs each command (else it refuses it without running)
  bool bare;  // TREMOL: the receipt information carries no sale count nor amount paid
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.family << (c.transport == Transport::kSerial ? " serial " : " TCP ") << c.fault.name
      << (c.runs ? " taken" : " not taken") << (c.bare ? " bare" : "");
}

const std::string& family_of(const FaultCase& c) { return c.family; }
Transport transport_of(const FaultCase& c) { return c.transport; }

// Whether the case damages the reply to step.
bool faulted(const FaultCase& c, Step step) {
  if (step == Step::kSubtotal && !names_tremol(c.family)) return false;
  // A subtotal changes nothing the device reports: whether a refused one
  // printed cannot be told (and does not matter).
  if (step == Step::kSubtotal && !c.runs) return false;
  return !acknowledged(step, c.family) || c.fault.in_acknowledgement;
}

std::vector<FaultCase> fault_cases() {
  std::vector<FaultCase> cases;
  for (const std::string& family : family_names())
    for (const FaultInfo& fault : kFaults) {
      if (!(names_tremol(family) ? fault.tremol_check : fault.datecs_check)) continue;
      for (Transport transport : {Transport::kSerial, Transport::kTcp})
        for (bool runs : {true, false})
          for (bool bare : {false, true}) {
            if (!runs && transport == Transport::kTcp) continue;
            if (bare && (!names_tremol(family) || transport == Transport::kTcp)) continue;
            FaultCase c{family, transport, fault, runs, bare};
            bool any = false;
            for (const StepInfo& step : kSteps) any = any || faulted(c, step.step);
            if (any) cases.push_back(c);
          }
    }
  return cases;
}

std::string case_name(const ::testing::TestParamInfo<FaultCase>& info) {
  const FaultCase& c = info.param;
  std::string name;
  for (char ch : c.family)
    if (std::isalnum(static_cast<unsigned char>(ch))) name.push_back(ch);
  name += c.transport == Transport::kSerial ? "Serial" : "Tcp";
  return name + "_" + c.fault.name + (c.runs ? "_Taken" : "_NotTaken") + (c.bare ? "_Bare" : "");
}

// The fault switched on for the next reply to command.
// The faults the device has all along.
Faults lasting(const FaultCase& c) {
  Faults f;
  f.bare_receipt_info = c.bare;
  return f;
}

Faults faults_for(const FaultCase& c, uint8_t command) {
  Faults f = lasting(c);
  f.only_command = command;
  f.not_run = c.runs ? 0 : 1;
  switch (c.fault.fault) {
    case Fault::kChecksum: f.bad_checksum = 1; break;
    case Fault::kSeparator04: f.bad_separator = 1, f.separator = Separator::kStatus04; break;
    case Fault::kSeparator05: f.bad_separator = 1, f.separator = Separator::kPostamble05; break;
    case Fault::kTerminator03: f.bad_separator = 1, f.separator = Separator::kTerminator03; break;
    case Fault::kEndByte: f.bad_separator = 1; break;
    case Fault::kShortLen: f.short_len = 1; break;
    case Fault::kCommand: f.wrong_command = 1; break;
    case Fault::kSequence: f.wrong_sequence = 1; break;
  }
  return f;
}

// The device's figures of its receipt, as the program's view keeps them.
ReceiptFigures device_figures(const simulator::DeviceState& s) {
  if (!s.receipt_open) return {};
  return {true, simulator::receipt_total(s), s.paid};
}

class DeviceReplyFaultTest : public SimulatorTestOf<FaultCase> {
 protected:
  // One receipt step through the operation set, as a receipt sequence runs it:
  // when its outcome is unknown, the settling query decides whether it is sent
  // again.
  void run_step(const StepInfo& step, const std::function<void()>& operation) {
    const FaultCase& c = GetParam();
    const bool damaged = faulted(c, step.step);
    if (damaged) {
      const char* check = tremol_family() ? c.fault.tremol_check : c.fault.datecs_check;
      platform::ui::headless::expect_message(check + " - резултатът от командата е неизвестен"_cp);
      sim_.set_faults(faults_for(c, command_of(step.step, family_)));
    }
    const ReceiptFigures before = ReceiptView;
    operation();
    bool answered = true;
    if (damaged) {
      sim_.set_faults(lasting(c));
      EXPECT_TRUE(generalerror());
      EXPECT_TRUE(ReplyOutcomeUnknown);
      const bool taken = c.runs || step.step == Step::kSubtotal;
      EXPECT_EQ(settle_receipt_step(step.settled_as, before), taken ? StepOutcome::kTaken : StepOutcome::kNotTaken);
      EXPECT_TRUE(generalerror());  // the step's own error stays for the caller
      if (taken)
        answered = false;
      else
        operation();  // a new frame
    }
    if (answered) {
      EXPECT_FALSE(generalerror()) << step.name;
    }
    EXPECT_EQ(ReceiptView, device_figures(sim_.state())) << step.name;
  }
};

TEST_P(DeviceReplyFaultTest, EveryCommandRunsOnceAndTheReceiptStateMatchesTheDevice) {
  const FaultCase& c = GetParam();
  sim_.set_faults(lasting(c));
  begin();
  int32_t receipt = 0, fiscal = 0;
  run_step(kSteps[0], [&] { openfiscalcheck(1, "0000", 1, 0, "", receipt, fiscal); });
  run_step(kSteps[1], [] { sell("Хляб"_cp, "", "А"_cp, 1.20, 2, "", "", 0); });
  run_step(kSteps[2], [] { sell("Мляко"_cp, "", "Б"_cp, 2.50, 1, "", "", 0); });
  char status = '\0';
  double due = 0;
  if (tremol_family()) {
    run_step(kSteps[3], [&] { maketotal("", "", "P", 0, status, due); });
    run_step(kSteps[4], [&] { makepayment("", "", "P", 10.00, status); });
  } else {
    run_step(kSteps[4], [&] { maketotal("", "", "P", 10.00, status, due); });
  }
  int32_t second = 0;
  run_step(kSteps[5], [&] { closefiscalcheck(receipt, second); });
  donefp();

  std::vector<std::string> tape = {
      "OPEN 1",
      "SALE " + "Хляб"_cp + " 192 1.20 x 2.000 = 2.40",
      "SALE " + "Мляко"_cp + " 193 2.50 x 1.000 = 2.50",
      "TOTAL 4.90",
      "PAID 10.00",
      "CLOSE 1 1",
  };
  if (tremol_family()) {
    tape.insert(tape.end() - 1, "CHANGE 5.10");
    // TREMOL tells what was paid only by its subtotal: asking it prints one
    // more, after the payment it took or before the one sent again.
    if (faulted(c, Step::kPayment)) tape.insert(tape.end() - (c.runs ? 1 : 3), "TOTAL 4.90");
  }
  const simulator::DeviceState s = sim_.state();
  EXPECT_EQ(s.tape, tape);
  EXPECT_EQ(s.fiscal_receipt_number, 1);
  EXPECT_EQ(ReceiptView, ReceiptFigures{});
}

INSTANTIATE_TEST_SUITE_P(Faults, DeviceReplyFaultTest, ::testing::ValuesIn(fault_cases()), case_name);

}  // namespace
}  // namespace orvel::device
