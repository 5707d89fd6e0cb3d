// Reads order files: each input is the text of an order file (".TXT", TAB
// separated, Windows-1251) read as the order import reads it, into IMP.TLK
// and then its rows into the order's header and line buffer, on a data set
// made once per process (a small stock table and a cashier whose key the
// inputs may name), in memory. Nothing is printed or logged in: this is the
// reader.
//
// After every input: the reading never crashes or ends the program (the
// fatal-error routine throws here), a refused order names one of the result
// words, and the line buffer holds every declared line (at most 180). Any of
// these failing aborts with what was found.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "data/disk_table.h"
#include "data/errors.h"
#include "data/table_create.h"
#include "data/table_ops.h"
#include "documents/document_state.h"
#include "documents/order_file.h"
#include "fuzz_support.h"
#include "platform/files.h"
#include "platform/memory_file_system.h"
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

// The data set is made on the disk (the registers' lock is a record lock of
// the system, on a file of its own), then copied into memory
// (platform/memory_file_system.h), where the inputs work: an input's import
// writes, flushes, renames and removes its tables without a disk under them.
// After each input the memory is put back as the data set was made (what the
// input made removed, what it changed restored), so that every input starts
// from the same files, and an input leaves nothing behind that the fuzzer's
// leak check would have to look into.
struct Setup {
  fuzz::FuzzFolder folder{"orvel_order_file_fuzz"};
  testing::NoSyncFileSystem disk;
  platform::FileSystemOverride use_disk{disk};
  platform::MemoryFileSystem files;
  std::optional<platform::FileSystemOverride> use_files;
  std::map<std::string, std::string> made;  // the data set's files by absolute path

  // The memory as the data set was made.
  void restore() {
    for (const std::string& path : files.paths())
      if (!made.count(path)) files.remove(path);
    std::string now;
    for (const auto& [path, bytes] : made)
      if ((!files.get(path, now) || now != bytes) && !files.put(path, bytes)) ::abort();
  }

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
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path)) {
      std::string bytes;
      if (!entry.is_regular_file()) continue;
      if (!platform::read_whole_file(entry.path().string(), bytes) || !files.put(entry.path().string(), bytes))
        ::abort();
      made.emplace(entry.path().lexically_normal().string(), std::move(bytes));
    }
    use_files.emplace(files);
    // The order's messages are answered as shown.
    headless::answer_unscripted(headless::UnscriptedAnswers{
        [](const std::string&, const std::string&) { return true; },
        [](platform::ui::Form& form) { headless::press_key(form, platform::ui::VK_ESCAPE); },
        [](const std::string&) { return std::nullopt; }});
  }
};

bool KnownWord(const std::string& word) {
  for (const char* known : {documents::kLineCountWord, documents::kBadLineWord, documents::kBadEncodingWord,
                            documents::kBadOperatorWord, documents::kBadWorkplaceWord})
    if (word == known) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  // The memory put back once the input is done with (its table closed), and
  // the record of the messages it showed forgotten.
  struct Restore {
    ~Restore() {
      setup.restore();
      headless::clear_shown_dialogs();
    }
  } restore;
  const std::string order(reinterpret_cast<const char*>(data), size);
  if (!setup.files.put("ORDER.TXT", order)) ::abort();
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
