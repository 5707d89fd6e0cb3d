#include "device/receipt_view.h"

#include <gtest/gtest.h>

#include <string>

#include "device/command_kinds.h"
#include "device/families.h"

namespace orvel::device {
namespace {

TEST(ReceiptView, DeviceReceiptRepliesByFamily) {
  struct Case {
    const char* family;
    std::string reply;
    bool ok;
    ReceiptFigures figures;
    int32_t last_document;
  };
  const std::string tremol = "1;2;2.40;2.50;0.00;10.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;1.05;0.00;0.00;0.00;0.00;17";
  const Case cases[] = {
      // TREMOL: the group sums А, Б, В and Г..З add up to the total.
      {"TREMOL", tremol, true, {true, 2, 595, 1000}, 17},
      {"TREMOL", tremol.substr(0, tremol.rfind(';')), false, {}, 0},  // no document number
      {"TREMOL", "", false, {}, 0},
      {"DATECS FP-2000", "1,2,490,1000", true, {true, 2, 490, 1000}, 0},
      {"ELTRADE", "0,0,0,0", true, {false, 0, 0, 0}, 0},
      {"DAISY", "1,2,4.90,1000,-510", true, {true, 2, 490, 1000}, 0},  // the total in leva
      {"DATECS DP-150", "1,2,4.90,1000", false, {}, 0},                // a decimal where stotinki belong
      {"DATECS DP-150", "2,2,490,1000", false, {}, 0},                 // no open flag
      {"DATECS DP-150", "1,2,490", false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.reply);
    DeviceReceipt out;
    EXPECT_EQ(parse_device_receipt(*find_family(c.family), c.reply, out), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(out.Figures, c.figures);
    EXPECT_EQ(out.LastDocument, c.last_document);
  }
}

TEST(ReceiptView, StepIsJudgedFromTheDeviceFigures) {
  const ReceiptFigures closed{};
  const ReceiptFigures fresh{true, 0, 0, 0};
  const ReceiptFigures one_line{true, 1, 240, 0};
  const ReceiptFigures two_lines{true, 2, 490, 0};
  const ReceiptFigures paid{true, 2, 490, 1000};
  struct Case {
    const char* name;
    ReceiptStep step;
    ReceiptFigures before, device;
    StepOutcome outcome;
  };
  const Case cases[] = {
      {"opened", ReceiptStep::kOpen, closed, fresh, StepOutcome::kTaken},
      {"not opened", ReceiptStep::kOpen, closed, closed, StepOutcome::kNotTaken},
      {"an older receipt is open", ReceiptStep::kOpen, closed, two_lines, StepOutcome::kUnknown},
      {"line sold", ReceiptStep::kSale, one_line, two_lines, StepOutcome::kTaken},
      {"line not sold", ReceiptStep::kSale, one_line, one_line, StepOutcome::kNotTaken},
      {"two lines more", ReceiptStep::kSale, fresh, two_lines, StepOutcome::kUnknown},
      {"sale on a closed receipt", ReceiptStep::kSale, one_line, closed, StepOutcome::kUnknown},
      {"subtotal", ReceiptStep::kSubtotal, two_lines, two_lines, StepOutcome::kTaken},
      {"subtotal, lines differ", ReceiptStep::kSubtotal, one_line, two_lines, StepOutcome::kUnknown},
      {"paid", ReceiptStep::kPayment, two_lines, paid, StepOutcome::kTaken},
      {"not paid", ReceiptStep::kPayment, two_lines, two_lines, StepOutcome::kNotTaken},
      {"paid less than before", ReceiptStep::kPayment, paid, two_lines, StepOutcome::kUnknown},
      {"closed", ReceiptStep::kClose, paid, closed, StepOutcome::kTaken},
      {"not closed", ReceiptStep::kClose, paid, paid, StepOutcome::kNotTaken},
      {"another receipt open", ReceiptStep::kClose, paid, fresh, StepOutcome::kUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(judge_receipt_step(c.step, c.before, c.device), c.outcome) << c.name;
}

// The read-only commands are told apart by family and, where the same code
// also sets something, by their data.
TEST(CommandKinds, OnlyTheQueriesChangeNothing) {
  struct Case {
    const char* family;
    uint8_t command;
    const char* data;
    bool changes;
  };
  const Case cases[] = {
      {"TREMOL", 0x72, "", false},          {"TREMOL", 0x20, "", false},
      {"TREMOL", 0x31, "x;А;1.00", true},   {"TREMOL", 0x33, "1;1", true},
      {"TREMOL", 0x24, "", false},          {"TREMOL", 0x24, "1.2.3.4,255.0.0.0,1,1.2.3.1", true},
      {"DAISY", 0x4C, "T", false},          {"DAISY", 0x71, "", false},
      {"DAISY", 0x35, "\t10.00", true},     {"DAISY", 0x38, "", true},
      {"DATECS FP-2000", 0x20, "", false},  {"DATECS FP-2000", 0x20, "CLEAR", true},
      {"DATECS DP-150", 0x20, "", true},    // not DP-150's last-error query
      {"ELTRADE", 0x46, "0.00", false},     {"DAISY", 0x46, "0", false},
      {"ELTRADE", 0x46, "-20.00", true},    {"DATECS FP-2000", 0x46, "10.00", true},
      {"DAISY", 0x83, "R1", false},         {"DAISY", 0x83, "P1,x", true},
      {"DATECS FP-2000", 0x83, "R1", true}, {"DATECS FP-2000", 0x58, "1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(changes_device_state(find_family(c.family), c.command, c.data), c.changes)
        << c.family << " " << static_cast<int>(c.command) << " " << c.data;
  // Without a family (no link opened yet) every command may change the state.
  EXPECT_TRUE(changes_device_state(nullptr, 0x4A, ""));
}

}  // namespace
}  // namespace orvel::device
