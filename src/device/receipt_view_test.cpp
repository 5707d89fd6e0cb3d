/*
 * Checks how a device's answer about its receipt is read, how a receipt step is judged from it,
 * and which commands may change the device. parse_device_receipt turns the answer into a total, a
 * paid sum and, for TREMOL, a document number. judge_receipt_step then compares these figures with
 * the ones before the step and the ones the step should lead to. The answer does not carry the
 * Open figure, so it has to be filled in between the two calls. Amounts are whole stotinki: 4.90
 * is 490.
 */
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
    ReceiptFigures figures;  // Open comes from the status, never from the reply
    // False for TREMOL: the 0 in its paid figure then means "not told", not "nothing paid".
    bool paid_known;
    int32_t last_document;
  };
  // Twenty fields. The sums 2.40, 2.50 and 1.05 give 5.95, expected as 595; the 10.00 in field 6
  // must not be added, and field 20 is the document number 17.
  const std::string tremol = "1;2;2.40;2.50;0.00;10.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;1.05;0.00;0.00;0.00;0.00;17";
  const Case cases[] = {
      // TREMOL: the group sums А, Б, В and Г..З add up to the total; fields 1,
      // 2 and 6 are not read.
      {"TREMOL", tremol, true, {false, 595, 0}, false, 17},
      {"TREMOL", "x;;2.40;2.50;0.00;y;0;0;0;0;0;0;0;0;1.05;0;0;0;0;17", true, {false, 595, 0}, false, 17},
      {"TREMOL", tremol.substr(0, tremol.rfind(';')), false, {}, false, 0},  // no document number
      {"TREMOL", "", false, {}, false, 0},
      {"DATECS FP-2000", "1,2,490,1000", true, {false, 490, 1000}, true, 0},
      {"ELTRADE", "0,0,0,0", true, {false, 0, 0}, true, 0},
      {"DAISY", "1,2,4.90,1000,-510", true, {false, 490, 1000}, true, 0},  // the total in leva
      {"DATECS DP-150", "1,2,4.90,1000", false, {}, false, 0},             // a decimal where stotinki belong
      {"DATECS DP-150", "1,2,490", false, {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.reply);
    DeviceReceipt out;
    EXPECT_EQ(parse_device_receipt(*find_family(c.family), c.reply, out), c.ok);
    // After a refused reply the content of out is left unchecked, so the {} and 0 in those rows
    // only fill the table.
    if (!c.ok) continue;
    EXPECT_EQ(out.Figures, c.figures);
    EXPECT_EQ(out.PaidKnown, c.paid_known);
    EXPECT_EQ(out.LastDocument, c.last_document);
  }
}

// A sale line whose answer was damaged, judged from the TREMOL receipt
// information: only the sums tell, whatever field 2 holds (a device may give
// 0 there, nothing, or a count of its own).
TEST(ReceiptView, TremolSaleLineIsJudgedByTheSumsAlone) {
  const ReceiptFigures before{true, 240, 0};  // one line of 2.40 sold
  const ReceiptFigures taken{true, 490, 0};   // and the line of 2.50 sent
  struct Sums {
    const char* name;
    const char* group_a;
    const char* group_b;
    StepOutcome outcome;
  };
  // The total is group_a plus group_b: 2.40 + 2.50 = 490 matches taken, 2.40 + 0.00 = 240 matches
  // before, while 2.40 + 5.00 = 740 and 0 match neither.
  const Sums sums[] = {
      {"sums unchanged", "2.40", "0.00", StepOutcome::kNotTaken},
      {"raised by the line", "2.40", "2.50", StepOutcome::kTaken},
      {"raised otherwise", "2.40", "5.00", StepOutcome::kUnknown},  // the line twice
      {"lowered", "0.00", "0.00", StepOutcome::kUnknown},
  };
  const char* const counts[] = {"0", "", "1", "2", "7"};
  for (const char* count : counts)
    for (const Sums& s : sums) {
      SCOPED_TRACE(std::string("field 2 \"") + count + "\", " + s.name);
      // Twenty fields again, or the parser would refuse the reply: the groups are fields 3 and 4,
      // the other sums are zero and the document number comes last.
      const std::string reply = std::string("1;") + count + ";" + s.group_a + ";" + s.group_b +
                                ";0.00;0;0;0;0;0;0;0;0;0;0.00;0.00;0.00;0.00;0.00;41";
      DeviceReceipt device;
      ASSERT_TRUE(parse_device_receipt(*find_family("TREMOL"), reply, device));
      // Set by hand to agree with before and taken, which are both open receipts.
      device.Figures.Open = true;
      // PaidKnown is still false here, yet the step gets an outcome: a sale can be judged without
      // the paid sum.
      EXPECT_EQ(judge_receipt_step(ReceiptStep::kSale, before, taken, device), s.outcome);
    }
}

// The device figures are matched against both states: equal to taken means the step went through,
// equal to before means it did not, and anything else stays unknown. Where before and taken are
// the same, as for a sale of 0.00, a match proves nothing and is unknown too. A subtotal is the
// exception: it moves no figures, so an unchanged total counts as taken.
TEST(ReceiptView, StepIsJudgedFromTheDeviceFigures) {
  const ReceiptFigures closed{};
  const ReceiptFigures fresh{true, 0, 0};
  const ReceiptFigures one_line{true, 240, 0};
  const ReceiptFigures two_lines{true, 490, 0};
  // 10.00 handed over for 4.90, so the paid sum is above the total.
  const ReceiptFigures paid{true, 490, 1000};
  const ReceiptFigures part_paid{true, 490, 200};
  const ReceiptFigures paid_in_full{true, 490, 490};  // what TREMOL's subtotal leaves to tell
  struct Case {
    const char* name;
    ReceiptStep step;
    ReceiptFigures before, taken, device;
    // When false, the device's paid figure is no evidence, and a payment ends as unknown even if
    // the figures equal before.
    bool paid_known;
    StepOutcome outcome;
  };
  // In "paid with change" the device shows 490 paid where 1000 was expected. That still counts as
  // taken, because the total is covered; 200 paid does not cover it and matches neither state.
  const Case cases[] = {
      {"opened", ReceiptStep::kOpen, closed, fresh, fresh, true, StepOutcome::kTaken},
      {"not opened", ReceiptStep::kOpen, closed, fresh, closed, true, StepOutcome::kNotTaken},
      {"an older receipt is open", ReceiptStep::kOpen, closed, fresh, two_lines, true, StepOutcome::kUnknown},
      {"line sold", ReceiptStep::kSale, one_line, two_lines, two_lines, true, StepOutcome::kTaken},
      {"line not sold", ReceiptStep::kSale, one_line, two_lines, one_line, true, StepOutcome::kNotTaken},
      {"a line of 0.00 cannot be told", ReceiptStep::kSale, one_line, one_line, one_line, true,
       StepOutcome::kUnknown},
      {"sale on a closed receipt", ReceiptStep::kSale, one_line, two_lines, closed, true, StepOutcome::kUnknown},
      {"sale on a paid receipt", ReceiptStep::kSale, one_line, two_lines, paid, true, StepOutcome::kUnknown},
      {"subtotal", ReceiptStep::kSubtotal, two_lines, two_lines, two_lines, false, StepOutcome::kTaken},
      {"subtotal, total differs", ReceiptStep::kSubtotal, one_line, one_line, two_lines, false,
       StepOutcome::kUnknown},
      {"paid", ReceiptStep::kPayment, two_lines, paid, paid, true, StepOutcome::kTaken},
      {"paid with change", ReceiptStep::kPayment, two_lines, paid, paid_in_full, true,
       StepOutcome::kTaken},
      {"not paid", ReceiptStep::kPayment, two_lines, paid, two_lines, true, StepOutcome::kNotTaken},
      {"paid another amount", ReceiptStep::kPayment, two_lines, paid, part_paid, true, StepOutcome::kUnknown},
      {"paid less than before", ReceiptStep::kPayment, paid, paid, two_lines, true, StepOutcome::kUnknown},
      {"payment, nothing paid known", ReceiptStep::kPayment, two_lines, paid, two_lines, false,
       StepOutcome::kUnknown},
      {"closed", ReceiptStep::kClose, paid, closed, closed, true, StepOutcome::kTaken},
      {"not closed", ReceiptStep::kClose, paid, closed, paid, true, StepOutcome::kNotTaken},
      {"another receipt open", ReceiptStep::kClose, paid, closed, fresh, true, StepOutcome::kUnknown},
  };
  for (const Case& c : cases) {
    DeviceReceipt device;
    device.Figures = c.device;
    device.PaidKnown = c.paid_known;
    EXPECT_EQ(judge_receipt_step(c.step, c.before, c.taken, device), c.outcome) << c.name;
  }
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
  // For 0x46 the data decide: "0.00" and "0" only ask for the cash sum, while -20.00 and 10.00
  // move cash. For 0x20 with empty data the family decides: a query for TREMOL and DATECS FP-2000,
  // a change for DATECS DP-150.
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
