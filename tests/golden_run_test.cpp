// The golden run: one fixed set of scripted sales on the whole program
// (headless, the simulated device of each family on the serial line) whose
// every written byte is kept, so that reworking the inside of the program
// can be checked to change none of them.
//
// The run, on a new data set for each family: a cash receipt of two lines
// paid with change; a receipt paid in parts (cash and card); an invoice
// printed by the device; the storno of the first receipt; an A4 invoice paid
// in cash with its fiscal receipt; the A4 credit note of that invoice; an A4
// invoice over the second receipt; a service receipt; and an order from a
// calling program, run on the device with no sale on the screen. Every
// document goes to the device, so the whole run is made on each family.
//
// What is recorded: every file of the register folder REGS (the period
// registers, their day indexes and the event log), each A4 page as it stood
// when it was opened, every request frame the device received with the
// reply it wrote, and the result the order run gave the calling program.
// Screen texts are not recorded.
//
// What is pinned or left out, as it would vary between two runs of the same
// sales (nothing is rewritten in the recorded bytes): the clock is fixed
// (every date and time in the files and frames); the order is named from the
// data directory, as the event log keeps the name the calling program gives
// and a full one would hold the temporary directory's; REGS\ZDSTACK.DOU is
// left out: it is the image of the in-memory tables taken at start-up, which
// holds the data set's first entry keys hashed with its random salt, and the
// sales do not write it. The temporary directory's path and the process id
// appear in none of the recorded bytes. The protocol's pauses are skipped
// (the simulated device reads the stream as it comes), which changes no byte
// and keeps a family's run under a second.
//
// The golden bytes are kept as digests in tests/fixtures/golden/<family>.txt:
// per recorded file its length, a 64-bit FNV-1a hash and the hashes of its
// 256-byte blocks, so that a failure names the first differing file and the
// offset of the block where it starts to differ. The bytes of the failing run
// are left in a folder the failure names. To record the golden bytes on
// purpose (after a change meant to change them), run
//   ORVEL_GOLDEN_RECORD=1 ctest --test-dir build -R GoldenRun
// (ctest runs each family in a process of its own, as every whole-program
// test is run); without that variable the test never writes them.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "admin/install_hooks.h"
#include "data/data_dirs.h"
#include "data/schema.h"
#include "data/vdisk.h"
#include "device/wait.h"
#include "documents/order_file.h"
#include "documents/save_dialog.h"
#include "mainwindow/app_idle.h"
#include "mainwindow/hooks.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "support/admin_sale_fixture.h"
#include "support/finish_fixture.h"
#include "support/order_text.h"
#include "support/sale_screen_fixture.h"
#include "support/simulator_fixture.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;
namespace simulator = device::simulator;
using documents::TSaveSellDlg;

// One recorded file: its name in the record and its bytes.
using Recorded = std::vector<std::pair<std::string, std::string>>;

constexpr size_t kBlock = 256;

uint64_t fnv1a(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string hex64(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// A digest line: name, length, the whole file's hash, the blocks' hashes.
std::string digest_line(const std::string& name, const std::string& bytes) {
  std::string line = name + " " + std::to_string(bytes.size()) + " " + hex64(fnv1a(bytes));
  for (size_t at = 0; at < bytes.size(); at += kBlock)
    line += (at ? "," : " ") + hex64(fnv1a(std::string_view(bytes).substr(at, kBlock)));
  return line;
}

// Bytes as readable text: printable ASCII kept, everything else \xNN.
std::string escaped(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Where the first difference between a golden digest line and a recorded
// file starts: the offset of its first differing block, its length, or the
// file missing from one side. Empty when they agree.
std::string difference(const std::string& golden_line, const std::string& name, const std::string& bytes) {
  const std::vector<std::string> golden = split_words(golden_line), now = split_words(digest_line(name, bytes));
  if (golden == now) return "";
  std::string text = name + ": " + std::to_string(bytes.size()) + " bytes, golden " +
                     (golden.size() > 1 ? golden[1] : "?");
  std::vector<std::string> golden_blocks, blocks;
  if (golden.size() > 3) {
    std::stringstream in(golden[3]);
    for (std::string b; std::getline(in, b, ',');) golden_blocks.push_back(b);
  }
  if (now.size() > 3) {
    std::stringstream in(now[3]);
    for (std::string b; std::getline(in, b, ',');) blocks.push_back(b);
  }
  size_t block = 0;
  while (block < golden_blocks.size() && block < blocks.size() && golden_blocks[block] == blocks[block]) ++block;
  const size_t at = block * kBlock;
  text += "; first difference in the block at offset " + std::to_string(at) + ", which now reads: " +
          escaped(std::string_view(bytes).substr(std::min(at, bytes.size()), kBlock));
  return text;
}

// The golden digests' folder: the source tree's tests/fixtures/golden.
fs::path golden_dir() {
  static const fs::path dir = [] {
    const char* source = std::getenv("ORVEL_SOURCE_DIR");
    const fs::path tests = source ? fs::path(source) / "tests" : fs::absolute(fs::path(__FILE__)).parent_path();
    return tests / "fixtures" / "golden";
  }();
  return dir;
}

std::string family_file_name(const std::string& family) {
  std::string name;
  for (char c : family) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return name;
}

class GoldenRunTest : public AdminSaleScreenTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    (void)golden_dir();  // found before the test's own directory becomes the current one
    platform::set_fixed_clock(&kNow);
    AdminSaleScreenTest::SetUp();
    device::use_simulated_device(GetParam());
    data::DeviceTimeout = 3000;  // no reply is late, however busy the machine
    device::use_device_clock(&kNoPauses);
    device::DeviceOperatorName = "ОПЕРАТОР"_cp;
    ASSERT_TRUE(device::use_device_in_workplace(sim_.state()));
    ASSERT_TRUE(sim_.start(simulator::Transport::kSerial));
    // Each page as it stands when the program opens it (the next one takes
    // its file).
    platform::set_shell_open_handler([this](const std::string& target) {
      std::string bytes;
      EXPECT_TRUE(platform::read_whole_file(platform::from_system_path(target), bytes)) << target;
      pages_.push_back(bytes);
      return true;
    });
    ASSERT_NO_FATAL_FAILURE(add_firm_client());
  }
  void TearDown() override {
    platform::set_shell_open_handler({});
    device::CloseComPort();
    device::TCPDisconnect();
    AdminSaleScreenTest::TearDown();
    device::use_device_clock(nullptr);
    platform::set_fixed_clock(nullptr);
  }

  // What the run wrote, in a fixed order.
  Recorded record(const std::string& order_result) {
    Recorded out;
    std::vector<fs::path> regs;
    for (const auto& e : fs::directory_iterator(root_ / data::RegsDirName))
      if (e.is_regular_file()) regs.push_back(e.path());
    std::sort(regs.begin(), regs.end());
    const std::string& start_image = data::StartImageFileName;  // "REGS\\ZDSTACK.DOU"
    const std::string image = start_image.substr(start_image.find_last_of("\\/") + 1);
    for (const fs::path& p : regs) {
      if (p.filename() == image) continue;
      std::string bytes;
      EXPECT_TRUE(platform::read_whole_file(p.string(), bytes)) << p;
      out.emplace_back(data::RegsDirName + "/" + p.filename().string(), bytes);
    }
    for (size_t i = 0; i < pages_.size(); ++i) out.emplace_back("page" + std::to_string(i + 1) + ".html", pages_[i]);
    const simulator::DeviceState s = sim_.state();
    std::string frames;
    for (size_t i = 0; i < std::max(s.requests.size(), s.replies.size()); ++i) {
      if (i < s.requests.size()) frames += "> " + escaped(s.requests[i]) + "\n";
      if (i < s.replies.size()) frames += "< " + escaped(s.replies[i]) + "\n";
    }
    out.emplace_back("frames.txt", frames);
    out.emplace_back("order-result.txt", order_result);
    return out;
  }

  // Compares the record with the family's golden digests, or writes them
  // when ORVEL_GOLDEN_RECORD=1.
  void compare(const Recorded& recorded) {
    const fs::path file = golden_dir() / (family_file_name(GetParam()) + ".txt");
    const char* mode = std::getenv("ORVEL_GOLDEN_RECORD");
    if (mode && std::string(mode) == "1") {
      ASSERT_FALSE(HasFailure()) << "a run that failed is not recorded";
      fs::create_directories(golden_dir());
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << "# The golden run on " << GetParam() << " (tests/golden_run_test.cpp); ORVEL_GOLDEN_RECORD=1 "
          << "records it again.\n";
      for (const auto& [name, bytes] : recorded) out << digest_line(name, bytes) << "\n";
      ASSERT_TRUE(out.good()) << file;
      return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good()) << "no golden record " << file << "; run the test with ORVEL_GOLDEN_RECORD=1 to make it";
    std::vector<std::string> golden;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '#') golden.push_back(line);
    // The first difference in full, the files after it by name.
    std::string first, others;
    for (size_t i = 0; i < std::max(golden.size(), recorded.size()); ++i) {
      std::string name, what;
      if (i >= recorded.size()) {
        name = split_words(golden[i])[0];
        what = "missing now: " + name;
      } else if (i >= golden.size() || split_words(golden[i])[0] != recorded[i].first) {
        name = recorded[i].first;
        what = "recorded now, not in the golden record at this place: " + name;
      } else {
        name = recorded[i].first;
        what = difference(golden[i], recorded[i].first, recorded[i].second);
      }
      if (what.empty()) continue;
      if (first.empty()) {
        first = what;
      } else {
        others += " " + name;
      }
    }
    if (first.empty()) return;
    if (!others.empty()) first += "\n  also differ:" + others;
    // The bytes of this run, for a look or a diff.
    const fs::path kept = fs::path(::testing::TempDir()) / ("orvel_golden_" + family_file_name(GetParam()));
    std::error_code ec;
    fs::remove_all(kept, ec);
    fs::create_directories(kept, ec);
    for (const auto& [name, bytes] : recorded) {
      fs::create_directories((kept / name).parent_path(), ec);
      std::ofstream(kept / name, std::ios::binary) << bytes;
    }
    ADD_FAILURE() << "the golden run on " << GetParam() << " wrote other bytes than " << file << "\n  " << first
                  << "\n  this run's bytes are in " << kept.string()
                  << "\n  (when the change is meant, record again with ORVEL_GOLDEN_RECORD=1)";
  }

  static inline const platform::SYSTEMTIME kNow{2026, 12, 6, 19, 10, 0, 0, 0};
  // Time as the machine's, every protocol pause passed at once.
  static inline const device::DeviceClock kNoPauses{[] { return platform::tick_count(); }, [](uint32_t) {}};
  std::vector<std::string> pages_;
  simulator::DeviceSimulator sim_{GetParam()};
};

TEST_P(GoldenRunTest, TheSameSalesWriteTheSameBytes) {
  // A cash receipt paid with change, and one paid in parts.
  enter("4");
  enter("2*12");
  expect_dialog([](TSaveSellDlg& f) {
    f.PEdit->user_changed_text("20");
    headless::click(*f.FiscBtn);
  });
  finish();
  enter("4");
  enter("12");
  expect_dialog([](TSaveSellDlg& f) { pay_in_parts(f, "БРОЙ:3.00 КАРТА:0.84"_cp); });
  finish();
  const auto sales = month_rows(data::sales_register::kKind);
  ASSERT_EQ(sales.size(), 2u);
  const std::string first = sales[0][data::sales_register::kSaleNumber - 1],
                    second = sales[1][data::sales_register::kSaleNumber - 1];

  // The device's invoice.
  enter("5");
  ASSERT_NO_FATAL_FAILURE(take_firm_client());
  expect_dialog([](TSaveSellDlg& f) { headless::click(*f.InvoBtn); });
  finish();

  // The storno of the first receipt.
  ASSERT_NO_FATAL_FAILURE(choose_receipt_to_reverse(first));
  headless::verify_script_done();
  ASSERT_EQ(CurrentDocument.DocType, "6");
  expect_dialog([](TSaveSellDlg& f) {
    expect_add_p(std::nullopt);  // the storno's reason
    headless::click(*f.FiscBtn);
  });
  finish();

  // An A4 invoice paid in cash with its receipt, then its A4 credit note.
  enter("4");
  enter("2*12");
  ASSERT_NO_FATAL_FAILURE(take_firm_client());
  expect_dialog([](TSaveSellDlg& f) {
    expect_add_p(std::nullopt);  // the recipient
    headless::click(*f.SuptoInvBtn);
    headless::click(*f.FiscBtn);
  });
  finish();
  const auto invoices = month_rows(data::invoice_register::kKind);
  ASSERT_EQ(invoices.size(), 2u);
  ASSERT_NO_FATAL_FAILURE(choose_invoice_to_credit(invoices[1][data::invoice_register::kInvoiceNumber - 1]));
  headless::verify_script_done();
  ASSERT_EQ(CurrentDocument.DocType, "6");
  expect_dialog([](TSaveSellDlg& f) {
    expect_add_p(std::nullopt);  // the recipient
    headless::click(*f.SuptoInvBtn);
    expect_add_p(std::nullopt);  // the storno's reason
    headless::click(*f.FiscBtn);
  });
  finish();

  // An A4 invoice over the second receipt, only saved.
  expect_receipts_chosen({second});
  mainwindow::Admin.OpenInvoiceFromReceiptHook();
  headless::verify_script_done();
  ASSERT_EQ(CurrentDocument.DocType, "7");
  ASSERT_NO_FATAL_FAILURE(take_firm_client());
  expect_dialog([](TSaveSellDlg& f) {
    expect_add_p(std::nullopt);  // the recipient
    headless::click(*f.SuptoInvBtn);
    headless::click(*f.SaveOnlyBtn);
  });
  finish();

  // A service receipt of a sale, which then is left.
  enter("4");
  expect_dialog([](TSaveSellDlg& f) { headless::click(*f.NnFiscBtn); });
  headless::click(*Form1->SumPanel);
  headless::verify_script_done();
  reset();

  // An order from a calling program, run on the device with the screen empty
  // and no sale left in the cashier's working tables.
  ASSERT_EQ(CurrentDocument.LineCount, 0);
  ASSERT_TRUE(work_rows(data::items_register::kKind).empty());
  ASSERT_TRUE(add_cashier());
  mainwindow::InteractiveMode = 0;
  // Named from the data directory: the event log keeps the name the calling
  // program gives, and a full one would hold the temporary directory's.
  const std::string order = "ORDER.TXT";
  ASSERT_TRUE(platform::write_file_atomic(order, order_text({{"", "ОПЕР"_cp, "=" + kCashierKey},
                                                             {"", "ЗАПИСИ"_cp, "2"},
                                                             {"", "======="},
                                                             {"", "000004", "", "2"},
                                                             {"", "000012", "", "1", "3.00"}})));
  documents::OrderFileName = order;
  data::TerminateFlag = false;
  ASSERT_TRUE(documents::ProcessOrderFile()) << data::LastErrorMessage;
  headless::verify_script_done();
  std::string order_result;
  ASSERT_TRUE(platform::read_whole_file(order, order_result));

  // Each document reached its registers: the run is the one recorded.
  EXPECT_EQ(month_rows(data::sales_register::kKind).size(), 5u);
  EXPECT_EQ(month_rows(data::invoice_register::kKind).size(), 5u);
  EXPECT_EQ(month_rows(data::storno_register::kKind).size(), 4u);
  EXPECT_EQ(pages_.size(), 3u);
  EXPECT_EQ(sim_.state().fiscal_receipt_number, 5);

  compare(record(order_result));
}

INSTANTIATE_TEST_SUITE_P(Families, GoldenRunTest, ::testing::ValuesIn(device::all_families()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param)
                             if (std::isalnum(static_cast<unsigned char>(c))) name.push_back(c);
                           return name;
                         });

}  // namespace
}  // namespace orvel::testing
