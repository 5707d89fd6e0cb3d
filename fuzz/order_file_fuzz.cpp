// Reads order files: each input is the text of an order file (".TXT", TAB
// separated, Windows-1251) read as the order import reads it, into IMP.TLK
// and then its rows into the order's header and line buffer, on a data set
// made once per process (a small stock table and a cashier whose key the
// inputs may name). Nothing is printed or logged in: this is the reader.
//
// After every input: the reading never crashes or ends the program (the
// fatal-error routine throws here), a refused order names one of the result
// words, and the line buffer holds every declared line (at most 180). Any of
// these failing aborts with what was found.

#include <cstdint>
#include <cstdio>
#include <string>

#include "data/disk_table.h"
#include "data/errors.h"
#include "data/table_create.h"
#include "data/table_ops.h"
#include "documents/document_state.h"
#include "documents/order_file.h"
#include "fuzz_support.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui/headless/headless.h"
#include "support/no_sync_files.h"
#include "support/sale_session.h"

// The entry key's hash stands in fast (fast_key_hash.cpp).

namespace {

using namespace orvel;
namespace headless = platform::ui::headless;

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "order_file_fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  ::abort();
}

struct Setup {
  fuzz::FuzzFolder folder{"orvel_order_file_fuzz"};
  testing::NoSyncFileSystem files;
  platform::FileSystemOverride use_files{files};
  Setup() {
    headless::install();
    platform::set_exit_handler([](int status) { throw platform::ProcessExit{status}; });
    try {
      if (!testing::start_program(folder.path) || !testing::add_stock_items(testing::test_stock()) ||
          !testing::add_cashier())
        ::abort();
    } catch (...) {
      ::abort();
    }
    // The order's messages are answered as shown.
    headless::answer_unscripted(headless::UnscriptedAnswers{
        [](const std::string&, const std::string&) { return true; },
        [](platform::ui::Form& form) { headless::press_key(form, platform::ui::VK_ESCAPE); },
        [](const std::string&) { return std::nullopt; }});
  }
};

bool KnownWord(const std::string& word) {
  for (const char* known : {documents::kLineCountWord, documents::kBadLineWord, documents::kBadOperatorWord,
                            documents::kBadWorkplaceWord})
    if (word == known) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  const std::string order(reinterpret_cast<const char*>(data), size);
  if (!platform::write_file_atomic("ORDER.TXT", order)) ::abort();
  data::LastErrorCode = 0;
  documents::OrderHeader = documents::OrderHeaderRec{};
  documents::OrderRun = documents::OrderRunRec{};
  try {
    data::DeleteTableFiles(documents::kImportTable);
    if (!data::CreateTableFromWidthStr2(documents::kImportTable, documents::kImportTableWidths))
      finding("IMP.TLK could not be made");
    data::BaseFObj table;
    if (!table.Open(documents::kImportTable)) finding("IMP.TLK could not be opened");
    if (!data::ImportTextToTable(table, "ORDER.TXT", "\t")) {
      data::LastErrorCode = 0;
      return 0;
    }
    documents::OrderRead read;
    documents::ReadOrderRows(table, read);
    table.Close();
    if (read.Refused && !KnownWord(read.RefusalWord)) finding("a refusal without its word: " + read.RefusalWord);
    const int32_t lines = documents::OrderHeader.LineCount;
    if (lines < 0 || lines > documents::kMaxOrderLines) finding("a line count of " + std::to_string(lines));
    if (!read.Refused && static_cast<int32_t>(read.Lines.size()) < lines) finding("lines missing from the buffer");
  } catch (const platform::ProcessExit& e) {
    finding("the program ended with " + std::to_string(e.status) + ": " + data::LastErrorMessage);
  }
  data::LastErrorCode = 0;
  return 0;
}
