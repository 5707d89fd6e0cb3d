/*
 * Checks the exact command byte and data text that the receipt routines send for each device
 * family, and what they make of the answers. Helper tests call the pure functions directly; the
 * ReceiptTest cases go through use(), which picks a family and scripts the device's replies, then
 * routines(), which looks up that family's routine set, and first(), which returns the command
 * sent. The routines work on globals such as the flags, LastDeviceReply and DocNumber, so the
 * tests reset or preset those before a call and read them afterwards. A program end shows up as a
 * ProcessExit exception, and dialogs have to be announced with expect_message before the call that
 * raises them.
 */
#include "device/receipt_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/errors.h"
#include "data/settings.h"
#include "device/device_flags.h"
#include "device/families.h"
#include "device/link.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/device_replies.h"
#include "support/scripted_device.h"

namespace orvel::device {
namespace {

namespace headless = platform::ui::headless;

using testing_device::Piece;
using testing_device::Request;

// How the fake device answers one request.
struct Answer {
  // kSilent sends no bytes at all, while kRefuse sends a single 0x15 byte, the ASCII NAK. The
  // routines can tell the two apart, though both count as a failed opening for TREMOL.
  enum Kind { kData, kSilent, kRefuse };
  // The defaults let a case table write just {Answer::kSilent}, or a kind with its data. Unless a
  // case gives its own status bytes, the reply carries the idle status, so no device error is
  // reported by accident.
  Answer(Kind k = kData, std::string d = "", std::string st = replies::kIdleStatus)
      : kind(k), data(std::move(d)), status(std::move(st)) {}
  Kind kind;
  std::string data;  // DATECS-style reply data; TREMOL: data reply, or "" for an acknowledgement
  // Used in DATECS-style replies only; the TREMOL branches of reply_bytes ignore it.
  std::string status;
};
using AnswerScript = std::function<Answer(const Request&)>;

// The bytes the device sends for answer a to request r, in the family's
// frame format (none for a silent device).
std::string reply_bytes(bool tremol, const Request& r, const Answer& a) {
  if (a.kind == Answer::kSilent) return "";
  if (a.kind == Answer::kRefuse) return "\x15";
  // The reply repeats the sequence number and command of the request it answers, so it has to be
  // built from the request and cannot be prepared beforehand.
  if (!tremol) return replies::datecs_reply(r.seq, r.cmd, a.data, a.status);
  // For TREMOL an empty text means an acknowledgement with code "00", so a script cannot express a
  // data reply without data.
  return a.data.empty() ? replies::tremol_ack(r.seq, "00") : replies::tremol_data(r.seq, r.cmd, a.data);
}

// Appends n blanks and then cuts to n, which covers short and long texts alike: pad("U", 24) is
// "U" and 23 blanks. The expected frames are built with it because TREMOL fields have fixed
// widths.
std::string pad(const std::string& s, size_t n) { return (s + std::string(n, ' ')).substr(0, n); }

// The fourth value, the Bulstat, has nine characters, the fewest with which
// tremol_open_fiscal_check still opens an invoice.
InvoiceClientData test_client() { return {"Client Ltd", "Ivan", "BG123456789", "123456789", "Sofia 1"}; }

// The receipt routines of one family on the scripted device, with an operator
// and a client.
class ReceiptTest : public testing::Test {
 protected:
  // Runs before each ReceiptTest, so a test that replaces InvoiceClientHook or one of the operator
  // texts does not affect the next one. "7" and "pw" differ from the numeric operator and password
  // the tests pass, which shows which of the two a family sends.
  void SetUp() override {
    data::DeviceTimeout = 150;
    SeqNumber = 0x20;
    RegisterAllFamilies();
    DeviceOperatorCodeText = "7";
    DeviceOperatorPassword = "pw";
    DeviceOperatorName = "OPER";
    InvoiceClientHook = test_client;
  }
  // Starts the device afresh for family; every request gets the answer of
  // script.
  void use(const std::string& family, AnswerScript script) {
    // Has to be set before routines() is called, since that looks the routine set up by this
    // global.
    data::PrinterFamily = family;
    // Several tests run many cases in one loop; flags left by the previous case would otherwise
    // decide the outcome of the next.
    clear_device_flags();
    device_.forget();
    device_.connect(family);
    // The script is moved into the callback because the device keeps calling it after use() has
    // returned. Each reply goes out as one piece.
    device_.answer([tremol = family == "TREMOL", script = std::move(script)](const Request& r, int) {
      return std::vector<Piece>{{reply_bytes(tremol, r, script(r))}};
    });
  }
  // Gives one fixed reply to every command except 0x20, the query by which keep_last_error fetches
  // the error text. That query gets "ERR", so LastDeviceReply reveals whether a routine asked for
  // it.
  void use(const std::string& family, const std::string& reply = "") {
    use(family, [reply](const Request& r) { return Answer{Answer::kData, r.cmd == 0x20 ? "ERR" : reply}; });
  }
  // The pointer is not checked: the families must be registered, as SetUp does, and use() must
  // have named one of them.
  const DeviceRoutines& routines() { return *FindDeviceRoutines(data::PrinterFamily); }
  // The first request, which must exist.
  Request first() {
    // A routine may send follow-up commands, such as the error text query, so the command under
    // test is the first request. The check is an EXPECT because ASSERT macros cannot be used in a
    // function that returns a value; the empty Request then lets the caller's comparisons fail
    // without reading past an empty list.
    auto requests = device_.requests();
    EXPECT_FALSE(requests.empty());
    return requests.empty() ? Request{} : requests[0];
  }

  // GoogleTest builds a new fixture for each test, so requests carry over only between the cases
  // of one test, where use() drops them.
  testing_device::ScriptedDevice device_;
};


// The name must be one that find_family knows; the result is dereferenced unchecked.
const Family& row(const std::string& family) { return *find_family(family); }

TEST(ReceiptHelpers, StornoReasonCodeByFamily) {
  struct Case {
    std::string word;
    std::string tremol, fp, dp, daisy, eltrade;
  };
  // "r" shows the upper-casing and "Tovar" that only the first character counts. "x" and the empty
  // word fall back to E. For DAISY the code string is "102", so E, R and T pick "1", "0" and "2".
  const Case cases[] = {
      {"E", "0", "E", "0", "1", "O"},        {"r", "1", "R", "1", "0", "R"},
      {"Tovar", "2", "T", "2", "2", "T"},    {"x", "0", "E", "0", "1", "O"},
      {"", "0", "E", "0", "1", "O"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StornoReasonCode(c.word, row("TREMOL")), c.tremol) << c.word;
    EXPECT_EQ(StornoReasonCode(c.word, row("DATECS FP-2000")), c.fp) << c.word;
    EXPECT_EQ(StornoReasonCode(c.word, row("DATECS DP-150")), c.dp) << c.word;
    EXPECT_EQ(StornoReasonCode(c.word, row("DAISY")), c.daisy) << c.word;
    EXPECT_EQ(StornoReasonCode(c.word, row("ELTRADE")), c.eltrade) << c.word;
  }
}

TEST(ReceiptHelpers, total_payment_letter) {
  struct Case {
    std::string letter, family, sent;
  };
  // "j" and "s" lie in the range that becomes D, "s" being its last letter, and "t" is the first
  // one past it. The family mapping follows: "s" becomes D and then C for DAISY. N is sent only by
  // ELTRADE, as M, because N itself is not among the letters sent.
  const Case cases[] = {
      {"P", "DATECS FP-2000", ""},  {"D", "DATECS FP-2000", "D"}, {"j", "DATECS FP-2000", "D"},
      {"s", "DAISY", "C"},          {"D", "DATECS DP-150", "C"},  {"D", "ELTRADE", "L"},
      {"N", "ELTRADE", "M"},        {"N", "DAISY", ""},           {"N", "DATECS FP-2000", ""},
      {"K", "DAISY", "K"},          {"X", "ELTRADE", ""},         {"", "ELTRADE", ""},
      {"t", "DATECS FP-2000", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(total_payment_letter(c.letter, row(c.family)), c.sent) << c.letter << c.family;
}

TEST(ReceiptHelpers, InvoiceClientFields) {
  struct Case {
    std::string eik, vat, seller, address;
    std::string eik_out, vat_out, seller_out, address_out;
  };
  // The EIK cases depend on the order of steps. Eight characters get one dot and stay at nine, so
  // no character is replaced. "12345678AB" has ten: the ninth, A, becomes 0 and the tenth, B, is
  // kept. "ABCDEFGHIJK" is first cut to ten, then its first nine become zeros, leaving
  // "000000000J". A dot within the first nine survives.
  const Case cases[] = {
      {"12345678", "BG1", "", " Sofia ", "12345678.", "BG1......", std::string(23, '.'), "Sofia"},
      {"12345678AB", "BG12345678901234", std::string(30, 's'), std::string(30, 'a'), "123456780B",
       "BG123456789012", std::string(26, 's'), std::string(28, 'a')},
      {" 1234.678AB ", "", "Op", "", "1234.6780B", ".........", "Op", std::string(23, '.')},
      {"ABCDEFGHIJK", "", "x", "y", "000000000J", ".........", "x", "y"},
  };
  for (const auto& c : cases) {
    // The fields are changed in place, so each case works on copies. The receiver starts empty
    // throughout and must come out as 23 dots.
    std::string eik = c.eik, vat = c.vat, seller = c.seller, receiver, name = "N", address = c.address;
    PrepareInvoiceClientFields(eik, vat, seller, receiver, name, address);
    EXPECT_EQ(eik, c.eik_out) << c.eik;
    EXPECT_EQ(vat, c.vat_out) << c.vat;
    EXPECT_EQ(seller, c.seller_out);
    EXPECT_EQ(receiver, std::string(23, '.'));
    EXPECT_EQ(name, "N");
    EXPECT_EQ(address, c.address_out);
  }
}

TEST(ReceiptHelpers, FillerSetsItsRoutinesOnly) {
  for (const Family& family : kFamilies) {
    // Starts with no routines set, so a member that is callable afterwards was set by the filler.
    // The loop reaches both the TREMOL and the DATECS-style filler.
    DeviceRoutines r;
    FillReceiptRoutines(family, r);
    EXPECT_TRUE(r.ComOpenFiscalCheck && r.ComOpenStornoCheck && r.ComSell && r.ComMakeTotal &&
                r.ComPrintFiscalText && r.ComCloseFiscalCheck && r.ComSetInvoiceClient)
        << family.name;
    // Members that belong to other fillers must stay empty; setting them here would overwrite what
    // another filler put there.
    EXPECT_FALSE(r.ComMakePayment || r.ComCancelFiscalCheck || r.Delay) << family.name;
  }
}

// ---- Opening a fiscal receipt ----

struct OpenCase {
  std::string family;
  // The operator and password arguments are ignored by TREMOL, which takes both from the global
  // texts.
  uint8_t op;
  std::string password;
  uint8_t invoice;
  std::string unp;
  uint8_t code;
  std::string data;
  std::string reply;
  // Not compared for TREMOL, whose opening leaves the counters alone.
  int32_t receipt, fiscal;
};

TEST_F(ReceiptTest, OpenFiscalCheckFramesAndCounters) {
  // The password rules differ. FP-2000 keeps the first eight characters, so "123456789" goes out
  // as "12345678", and sends "0" for "" or "ab". DP-150 sends the operator number instead of "" or
  // "0", but keeps "42". DAISY sends the text as it is, and ELTRADE sends the operator name and no
  // password. An empty UNP drops its field for FP-2000.
  const OpenCase cases[] = {
      {"TREMOL", 1, "x", 0, "AB123456-0001-0000001", 0x30, "7;pw;0;0;2$AB123456-0001-0000001", "", 0, 0},
      {"TREMOL", 1, "x", 1, "U", 0x30,
       "7;pw;0;0;3;" + pad("Client Ltd", 26) + ";" + pad("Ivan", 16) + ";" + pad("BG123456789", 13) + ";" +
           pad("123456789", 13) + ";" + pad("Sofia 1", 36) + ";0$" + pad("U", 24),
       "", 0, 0},
      {"DATECS FP-2000", 2, "123456789", 0, "U1", 0x30, "2,12345678,5,U1", "0012,0007", 12, 7},
      {"DATECS FP-2000", 2, "", 1, "", 0x30, "2,0,5,I", "0012,0007", 12, 7},
      {"DATECS FP-2000", 2, "ab", 0, "", 0x30, "2,0,5", "1,2", 1, 2},
      {"DATECS DP-150", 3, "", 0, "U", 0x30, "3,3,U,5", "5,6", 5, 6},
      {"DATECS DP-150", 3, "0", 1, "U", 0x30, "3,3,U,5,I", "5,6", 5, 6},
      {"DATECS DP-150", 3, "42", 0, "U", 0x30, "3,42,U,5", "5,6", 5, 6},
      {"DAISY", 4, "pass", 1, "U", 0x30, "4,pass,U\tI", "8,9", 8, 9},
      {"ELTRADE", 4, "pass", 1, "U", 0x90, "OPER,U,I", "8,9", 8, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family + " " + c.data);
    use(c.family, c.reply);
    // Starting at -1 makes a counter that the routine failed to write stand out from any expected
    // value.
    int32_t receipt = -1, fiscal = -1;
    routines().ComOpenFiscalCheck(c.op, c.password, 5, c.invoice, c.unp, receipt, fiscal);
    const Request r = first();
    EXPECT_EQ(r.cmd, c.code);
    EXPECT_EQ(r.data, c.data);
    if (c.family == "TREMOL") {
      EXPECT_EQ(TremolFlags[kTremolFiscalOpen], 1);
    } else {
      EXPECT_EQ(receipt, c.receipt);
      EXPECT_EQ(fiscal, c.fiscal);
    }
  }
}

TEST_F(ReceiptTest, OpenFiscalCheckThatFailsEndsTheProgram) {
  struct Case {
    std::string family;
    Answer answer;
    std::string message;
  };
  // "0012,0007,1" is an answer, yet it fails: after the first comma "0007,1" remains, which does
  // not read as an integer. The other DATECS-style cases fail for want of an answer, and TREMOL
  // fails on a refusal as well as on silence.
  const Case cases[] = {
      {"DATECS FP-2000", {Answer::kData, "0012,0007,1"}, ""},
      {"DATECS DP-150", {Answer::kSilent}, ""},
      {"DAISY", {Answer::kSilent}, "Error 5"},
      {"ELTRADE", {Answer::kSilent}, ""},
      {"TREMOL", {Answer::kRefuse}, ""},
      {"TREMOL", {Answer::kSilent}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    // Cleared for each case so that the 1 checked below comes from this opening and not from the
    // one before.
    data::LastErrorCode = 0;
    // The error text query is answered normally even when the opening is not, so only the opening
    // itself fails.
    use(c.family, [&](const Request& r) { return r.cmd == 0x20 ? Answer{Answer::kData, "ERR"} : c.answer; });
    // 0x85 is 133, and daisy_open_failed subtracts 128, which gives the 5 in "Error 5". Since the
    // device stays silent there, no reply replaces this byte.
    DeviceStatusBytes[3] = 0x85;
    // DAISY shows its error number while reading the answer, before the fatal message, so it is
    // announced first.
    if (!c.message.empty()) headless::expect_message(c.message);
    headless::expect_message("Не може да отвори фискален бон"_cp);
    int32_t receipt = 0, fiscal = 0;
    EXPECT_THROW(routines().ComOpenFiscalCheck(1, "1", 1, 0, "U", receipt, fiscal), platform::ProcessExit);
    EXPECT_EQ(data::LastErrorCode, 1);
  }
}

TEST_F(ReceiptTest, OpenFiscalCheckKeepsTheLastErrorTextOnADeviceError) {
  // Status byte 0 bit 5: general error.
  use("DATECS FP-2000", [](const Request& r) {
    // The data "1,2" parses correctly, so the failure can come only from the error bit in the
    // status. The query's own reply has the idle status.
    return r.cmd == 0x20 ? Answer{Answer::kData, "ERR 12"}
                         : Answer{Answer::kData, "1,2", std::string("\xA0\x80\x80\x80\x80\x80", 6)};
  });
  DatecsFlags[kDatecsGeneralError] = 1;  // as the status decoder sets it
  headless::expect_message("Не може да отвори фискален бон"_cp);
  int32_t receipt = 0, fiscal = 0;
  // The error text is fetched while the answer is judged, before the fatal error ends the program;
  // in the opposite order LastDeviceReply would not hold "ERR 12".
  EXPECT_THROW(routines().ComOpenFiscalCheck(1, "1", 1, 0, "U", receipt, fiscal), platform::ProcessExit);
  EXPECT_EQ(LastDeviceReply, "ERR 12");
}

TEST_F(ReceiptTest, TremolInvoiceWithAShortBulstatIsNotOpened) {
  use("TREMOL");
  // Eight characters, one short of the minimum of nine.
  InvoiceClientHook = [] { return InvoiceClientData{"C", "R", "V", "12345678", "A"}; };
  headless::expect_message("Лош булстат \"12345678\""_cp);
  int32_t receipt = 0, fiscal = 0;
  // Unlike a failed opening this does not end the program: the routine shows the message and
  // returns before anything is sent, so the open flag stays 0.
  routines().ComOpenFiscalCheck(1, "1", 1, 1, "U", receipt, fiscal);
  EXPECT_TRUE(device_.requests().empty());
  EXPECT_EQ(TremolFlags[kTremolFiscalOpen], 0);
}

// An invoice never goes out with a blank client: nobody having installed the
// hook is an error that is seen, and nothing is sent.
TEST_F(ReceiptTest, TremolInvoiceWithoutTheClientHookIsFatal) {
  use("TREMOL");
  // SetUp installs the hook again for the next test.
  InvoiceClientHook = nullptr;
  headless::expect_message("InvoiceClientHook");
  int32_t receipt = 0, fiscal = 0;
  EXPECT_THROW(routines().ComOpenFiscalCheck(1, "1", 1, 1, "U", receipt, fiscal), platform::ProcessExit);
  EXPECT_TRUE(device_.requests().empty());
}

// ---- Storno ----

TEST_F(ReceiptTest, OpenStornoCheckFrames) {
  struct Case {
    std::string family;
    std::string password;
    uint8_t invoice;
    std::string reason;
    uint8_t code;
    std::string data;
  };
  // The long FP-2000 reason splits into the word "x", which counts as E, and a trimmed comment
  // whose blanks and TAB become "-". Its password "9" is filled to "0009", while "12345" is not
  // cut. DP-150 sends the operator number 2 in place of the password. DAISY marks an invoice with
  // C and its number, and any other storno with R, so "R1" is that mark followed by the code for
  // E.
  const Case cases[] = {
      {"TREMOL", "9", 0, "R comment", 0x30, "7;pw;0;0;B;1;123;dt;FM;UNP"},
      {"TREMOL", "9", 1, "t", 0x30,
       "7;pw;0;0;C;;" + pad("Client Ltd", 26) + ";" + pad("Ivan", 16) + ";" + pad("BG123456789", 13) + ";" +
           pad("123456789", 13) + ";" + pad("Sofia 1", 30) + ";0;2;" + pad("INV", 10) + ";" + pad("dt", 17) + ";" +
           pad("123", 6) + ";" + pad("FM", 8) + ";" + pad("UNP", 24)},
      {"DATECS FP-2000", "9", 0, "  x  bad goods\there ", 0x2E, "2,0009,5,E123,UNP,dt,FM#bad-goods-here"},
      {"DATECS FP-2000", "12345", 1, "R", 0x2E, "2,12345,5,IINV,R123,UNP,dt,FM#"},
      {"DATECS DP-150", "9", 0, "T", 0x2E, "2,2,UNP,5,2,123,dt,FM"},
      {"DAISY", "9", 0, "", 0x30, "2,9,UNP\tR1,123,dt\tFM"},
      {"DAISY", "9", 1, "R", 0x30, "2,9,UNP\tCINV,0,123,dt\tFM"},
      {"ELTRADE", "9", 0, "E", 0x90, "OPER,UNP,S,FM,O,123,dt"},
      {"ELTRADE", "9", 1, "T", 0x90, "OPER,UNP,S,FM,T,123,dt,INV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family + " " + c.data);
    use(c.family, "1");
    // Neither routine writes the storno counters, so 40 and 41 have to come back unchanged.
    int32_t receipt = 40, storno = 41;
    routines().ComOpenStornoCheck(2, c.password, 5, c.invoice, "INV", "unused", "123", "UNP", "dt", "FM", c.reason,
                                  receipt, storno);
    const Request r = first();
    EXPECT_EQ(r.cmd, c.code);
    EXPECT_EQ(r.data, c.data);
    EXPECT_EQ(receipt, 40);
    EXPECT_EQ(storno, 41);
    if (c.family == "TREMOL") {
      EXPECT_EQ(TremolFlags[kTremolFiscalOpen], 1);
    }
    if (c.family == "DATECS FP-2000") {
      EXPECT_EQ(LastDeviceReply, "ERR");
    }
  }
}

TEST_F(ReceiptTest, UnansweredDaisyStornoSetsNoResponseButLeavesTableWritesAlone) {
  use("DAISY", [](const Request&) { return Answer{Answer::kSilent}; });
  data::LastErrorCode = 0;
  int32_t receipt = 0, storno = 0;
  // A storno that gets no answer returns to the caller instead of ending the program, so the flag
  // is the only trace it leaves.
  routines().ComOpenStornoCheck(1, "1", 1, 0, "", "", "1", "U", "dt", "FM", "E", receipt, storno);
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
  EXPECT_EQ(data::LastErrorCode, 0);
}

// ---- Sale lines ----

TEST_F(ReceiptTest, SellFrames) {
  struct Case {
    std::string family;
    std::string item, second;
    double price, quantity;
    std::string field3, discount;
    int32_t department;
    uint8_t code;
    std::string data;
  };
  // Five letters and 31 blanks make the 36 characters of the TREMOL name field.
  const std::string item36 = "Bread" + std::string(31, ' ');
  // TREMOL takes percentages only: an amount of 2 on 10.00 times 2 is 2 * 100 / 20, so -10.00 is
  // sent, and a line worth 0 gets no discount. Its department is one byte, 128 plus the number, so
  // 1 is 0x81. DATECS-style lines send the quantity only if it is not 1 or there is a discount,
  // hence "*1.00" with "p10". Field 3 follows the quantity, so FP-2000 leaves it out of a plain
  // line of quantity 1.
  const Case cases[] = {
      {"TREMOL", "Bread", "", 1.5, 1.0, "", "", 0, 0x31, item36 + ";B;1.50"},
      {"TREMOL", "Bread", "white", -1.5, 2.5, "", "", 0, 0x31, item36 + "|white;B;1.50*2.50"},
      {"TREMOL", "Bread", "", 10, 2, "", "a2", 0, 0x31, item36 + ";B;10.00*2.00,-10.00"},
      {"TREMOL", "Bread", "", 10, 1, "", "p5", 0, 0x31, item36 + ";B;10.00,-5"},
      {"TREMOL", "Bread", "", 0, 1, "", "a2", 0, 0x31, item36 + ";B;0.00"},
      {"TREMOL", "Bread", "", 2, 1, "", "p5", 1, 0x34, item36 + ";\x81;2.00*1.000,,-5;p5!B"},
      {"TREMOL", "Bread", "", 2, 3, "", "", 2, 0x34, item36 + ";\x82;2.00*3.000!B"},
      // A price of three decimals is sent as the basket rounds it (1.01, not 1.00).
      {"TREMOL", "Bread", "", 1.005, 1, "", "", 0, 0x31, item36 + ";B;1.01"},
      {"DATECS DP-150", "Bread", "", -1.005, 1, "", "", 0, 0x31, "Bread\tB-1.01"},
      {"DATECS FP-2000", " Bread ", "", 1.5, 1.0, "F3X", "", 0, 0x31, "Bread\tB1.50"},
      {"DATECS FP-2000", "Bread", "", 1.5, 2, "F3X", "", 0, 0x31, "Bread\tB1.50*2.00#F3X"},
      {"DATECS FP-2000", "Bread", "white ", -1.5, 1, "", "p10", 0, 0x31, "Bread\nwhite\tB-1.50*1.00,-10"},
      {"DATECS DP-150", "Bread", "", 1.5, 2, "F3X", "a1", 0, 0x31, "Bread\tB1.50*2.00;-1"},
      {"DAISY", "Bread", "", 1.5, 1, "", "a1", 0, 0x31, "Bread\tB1.50*1.00$-1"},
      {"ELTRADE", "Bread", "", 12.5, 1, "", "", 0, 0x31, "Bread\tB12.50"},
      {"DAISY", "Bread", "", -3, 2, "", "p5", 3, 0x8A, "3@-3.00*2.00,-5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family + " " + c.data);
    use(c.family);
    routines().ComSell(c.item, c.second, "B", c.price, c.quantity, c.field3, c.discount, c.department);
    const Request r = first();
    EXPECT_EQ(r.cmd, c.code);
    EXPECT_EQ(r.data, c.data);
    // Department lines return before the error text is asked for, and the TREMOL routine does not
    // ask for it, so LastDeviceReply says nothing about those cases.
    if (c.department == 0 && c.family != "TREMOL") {
      EXPECT_EQ(LastDeviceReply, c.family == "DATECS FP-2000" ? "ERR" : "");
    }
  }
}

TEST_F(ReceiptTest, DepartmentSaleIsNotSentWhereTheFamilyHasNone) {
  for (const std::string family : {"DATECS FP-2000", "DATECS DP-150", "ELTRADE"}) {
    use(family);
    // The routine returns before sending, so such a line is dropped silently. Callers get a usable
    // department from SaleLineDepartment.
    routines().ComSell("Bread", "", "B", 1, 1, "", "", 2);
    EXPECT_TRUE(device_.requests().empty()) << family;
  }
}

TEST_F(ReceiptTest, SeparatorsInFreeTextsCannotChangeTheSale) {
  struct Case {
    std::string family, item, data;
  };
  // ";" is blanked for TREMOL, TAB and LF for the DATECS-style families, and
  // control bytes for all; the line break between name and second line stays.
  const Case cases[] = {
      {"TREMOL", "Milk;B;9.99*100\x01x", pad("Milk B 9.99*100 x", 36) + "|a b;B;1.00"},
      {"DATECS DP-150", "Milk;B\t9.99*100\nx", "Milk;B 9.99*100 x\na b\tB1.00"},
  };
  for (const auto& c : cases) {
    use(c.family);
    // The literal is split in two because "\x02b" would be read as one hexadecimal escape, b being
    // a hex digit.
    routines().ComSell(c.item, "a\x02" "b", "B", 1, 1, "", "", 0);
    EXPECT_EQ(first().data, c.data) << c.family;
  }
}

// ---- Total, fiscal text, closing, client block ----

TEST_F(ReceiptTest, MakeTotalFramesAndAnswer) {
  struct Case {
    std::string family;
    std::string line1, line2, letter;
    double amount;
    char status_in;
    std::string data;
    std::string reply;
    char status;
    double rest;
  };
  // A status of 1 on entry marks a storno total: the texts and the letter are dropped, and only
  // DP-150 still sends the amount. An amount of 0 is left out, so ELTRADE sends just "\tM". In the
  // answer the first character is the status and the rest is the amount: "F-1.25" gives 'F' and
  // -1.25, "R" alone gives 0.
  const Case cases[] = {
      {"DATECS FP-2000", "", "", "P", 12.5, 0, "\t12.50", "R0.50", 'R', 0.5},
      {"DATECS FP-2000", "", "", "D", 12.5, 0, "\tD12.50", "D0.00", 'D', 0},
      {"DATECS FP-2000", "", "", "j", 12.5, 0, "\tD12.50", "", '\0', 0},
      {"DATECS FP-2000", "", "", "D", 12.5, 1, "\t", "F", 'F', 0},
      {"DATECS DP-150", "Card", "x", "D", 3, 0, "Card\nx\tC3.00", "R", 'R', 0},
      {"DATECS DP-150", "", "", "P", 7, 1, "\t7.00", "R", 'R', 0},
      {"ELTRADE", "", "", "N", 0, 0, "\tM", "F-1.25", 'F', -1.25},
      {"DAISY", "Pay\tname", "", "N", 5, 0, "Pay name\t5.00", "R", 'R', 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family + " " + c.data);
    use(c.family, c.reply);
    char status = c.status_in;
    // No case expects 99, so a remainder of 0 proves that the routine wrote it.
    double rest = 99;
    routines().ComMakeTotal(c.line1, c.line2, c.letter, c.amount, status, rest);
    const Request r = first();
    EXPECT_EQ(r.cmd, 0x35);
    EXPECT_EQ(r.data, c.data);
    EXPECT_EQ(status, c.status);
    EXPECT_DOUBLE_EQ(rest, c.rest);
    if (c.family == "DATECS FP-2000") {
      EXPECT_EQ(LastDeviceReply, "ERR");
    }
  }
}

TEST_F(ReceiptTest, TremolTotalReadsTheReceiptNumberAndTheAmountDue) {
  std::string info;
  // Fields 1 to 19 hold their own numbers and 345 is the twentieth, so reading a wrong field would
  // put a recognisable number into DocNumber.
  for (int i = 1; i <= 19; ++i) info += std::to_string(i) + ";";
  info += "345";
  use("TREMOL", [&](const Request& r) { return Answer{Answer::kData, r.cmd == 0x72 ? info : "12.34"}; });
  DocNumber = 5;
  char status = 'x';
  double rest = 0;
  routines().ComMakeTotal("a", "b", "D", 3, status, rest);
  // The receipt information has to be asked for before the subtotal. The texts, the letter and the
  // amount passed in appear in neither command, since this routine registers no payment.
  EXPECT_EQ(device_.sent(), (std::vector<testing_device::Sent>{{0x72, ""}, {0x33, "1;1"}}));
  EXPECT_EQ(DocNumber, 345);
  EXPECT_DOUBLE_EQ(rest, 12.34);
  // TREMOL leaves the status argument as the caller set it.
  EXPECT_EQ(status, 'x');
}

TEST_F(ReceiptTest, PrintFiscalTextFrames) {
  struct Case {
    std::string family, text;
    uint8_t code;
    std::string data;
  };
  // The TREMOL line is exactly 34 characters wide: 40 are cut, and the ten of "short text" are
  // filled with 24 blanks. The DATECS-style lines have no fixed width, only the family's prefix.
  const Case cases[] = {
      {"TREMOL", std::string(40, 'w'), 0x37, std::string(34, 'w')},
      {"TREMOL", "short;text", 0x37, "short text" + std::string(24, ' ')},
      {"DATECS FP-2000", "Thanks", 0x36, "\t0,Thanks"},
      {"DATECS DP-150", "Thanks", 0x36, "\tThanks"},
      {"DAISY", "Than\tks", 0x36, "Than ks"},
      {"ELTRADE", "Thanks", 0x36, "Thanks"},
  };
  for (const auto& c : cases) {
    use(c.family);
    routines().ComPrintFiscalText(c.text);
    const Request r = first();
    EXPECT_EQ(r.cmd, c.code) << c.family;
    EXPECT_EQ(r.data, c.data) << c.family;
  }
}

TEST_F(ReceiptTest, CloseFiscalCheck) {
  for (const std::string family : {"DATECS FP-2000", "DATECS DP-150", "DAISY", "ELTRADE"}) {
    // The counters are read by position, characters 1 to 4 and 6 to 9, not by splitting at the
    // comma, so the leading zeros matter here.
    use(family, "0012,0008");
    int32_t receipt = 0, second = 0;
    routines().ComCloseFiscalCheck(receipt, second);
    EXPECT_EQ(first().cmd, 0x38) << family;
    EXPECT_EQ(first().data, "") << family;
    EXPECT_EQ(receipt, 12) << family;
    EXPECT_EQ(second, 8) << family;
    EXPECT_EQ(LastDeviceReply, family == "DATECS FP-2000" ? "ERR" : "") << family;
  }
  // TREMOL: the receipt stays marked open only when the closing failed.
  for (const auto kind : {Answer::kData, Answer::kRefuse}) {
    // kData without text is an acknowledgement for TREMOL, which makes the closing succeed.
    use("TREMOL", [kind](const Request&) { return Answer{kind}; });
    // Set after use(), which clears the device flags.
    TremolFlags[kTremolFiscalOpen] = 1;
    int32_t receipt = 3, second = 4;
    routines().ComCloseFiscalCheck(receipt, second);
    EXPECT_EQ(first().cmd, 0x38);
    EXPECT_EQ(TremolFlags[kTremolFiscalOpen], kind == Answer::kData ? 0 : 1);
    EXPECT_EQ(receipt, 3);
  }
}

TEST_F(ReceiptTest, InvoiceClientBlockFieldOrder) {
  struct Case {
    std::string family, data;
  };
  // What an empty receiver becomes: FitOrDots fills in 23 dots, not the full 26 the field allows.
  const std::string dots(23, '.');
  const Case cases[] = {
      {"DATECS FP-2000", "123456780B\tSel ler\t" + dots + "\tName\tBG1......\tTown\nStr eet"},
      {"ELTRADE", "123456780B\tSel ler\t" + dots + "\tName\tBG1......\tTown\nStr eet"},
      {"DATECS DP-150", "123456780B\t0\tSel ler\t" + dots + "\tName\tBG1......\tTown\nStr eet"},
      {"DAISY", "123456780B\tBG1......\tSel ler\t" + dots + "\tName\tTown\nStr eet"},
  };
  for (const auto& c : cases) {
    use(c.family);
    // The TABs inside the seller and the address must become blanks, because TAB separates the
    // fields of this block; the LF in the address is kept as its line break.
    routines().ComSetInvoiceClient("12345678AB", "BG1", "Sel\tler", "", "Name", "Town\nStr\teet");
    EXPECT_EQ(first().cmd, 0x39) << c.family;
    EXPECT_EQ(first().data, c.data) << c.family;
  }
  use("TREMOL");
  // The TREMOL routine is set but does nothing, so callers can invoke it without checking the
  // family.
  routines().ComSetInvoiceClient("123456789", "BG1", "S", "R", "N", "A");
  EXPECT_TRUE(device_.requests().empty());
}

}  // namespace
}  // namespace orvel::device
