// Feeds bytes to the A4 page's production as its three files in INVOICEDATA
// (the parameter file, the template and the default addition) and as the
// client's name and the order's first parameter. The input is those five
// texts separated by zero bytes, in that order (missing parts are empty).
// Each input makes the page twice: as given, and with every & < > " ' of the
// parameter file, the name and the parameter turned into "x". The two pages
// must be the same once each entity the program writes ("&amp;" "&lt;" "&gt;"
// "&quot;" "&#39;") is read as one "x": a value inserted without escaping
// shows as a difference. The page must stay within a bound linear in its
// template (inserted text is never read again), and a refusal must come with
// a message and leave no page.
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/document_record.h"
#include "documents/a4_document.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "fuzz_support.h"

namespace {

using namespace orvel;

const std::string kFolder = "INVOICEDATA";

struct Setup {
  fuzz::FuzzFolder folder{"orvel_a4_fuzz"};
  fuzz::InMemoryFiles files{folder.path, {}};
  Setup() {
    if (::mkdir((folder.path + "/" + kFolder).c_str(), 0700) != 0) ::abort();
    static platform::SYSTEMTIME fixed;
    fixed.wYear = 2024, fixed.wMonth = 3, fixed.wDay = 5, fixed.wHour = 10, fixed.wMinute = 11, fixed.wSecond = 12;
    platform::set_fixed_clock(&fixed);
    platform::set_shell_open_handler([](const std::string&) { return true; });
  }
};

std::string Name(const char* file) { return kFolder + "\\" + file; }

std::string Sanitized(std::string text) {
  for (char& c : text)
    if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'') c = 'x';
  return text;
}

// Each entity the program writes read as one "x", left to right. The page
// is copied a stretch at a time between its "&"s (found by memchr), so that
// the check, built with the fuzzer's coverage hooks, costs little beside the
// page's making however long the page is.
std::string EntitiesAsX(const std::string& html) {
  static constexpr std::string_view kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
  const std::string_view text(html);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const void* found = std::memchr(text.data() + i, '&', text.size() - i);
    const std::size_t amp =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : text.size();
    out.append(text.substr(i, amp - i));
    if (amp == text.size()) break;
    std::size_t length = 1;
    for (const std::string_view entity : kEntities)
      if (text.substr(amp, entity.size()) == entity) {
        length = entity.size();
        break;
      }
    out += length == 1 ? '&' : 'x';
    i = amp + length;
  }
  return out;
}

// The page made from the files, the name and the parameter; empty on a
// refusal (which must say why and leave no page). The files are put into the
// memory and the page taken from it directly: the program's reading of them
// is what is fuzzed, not the platform's writing.
std::string MakePage(platform::MemoryFileSystem& files, const std::vector<std::string>& parts) {
  const auto path = [](const char* file) { return platform::to_system_path(Name(file)); };
  files.remove(path(documents::kInvoiceHtmlFile));
  if (!files.put(path(documents::kParametersFile), parts[0]) ||
      !files.put(path(documents::kDefaultAdditionFile), parts[1]) ||
      !files.put(path(documents::kTemplateFile), parts[2]))
    ::abort();
  documents::A4Input input;
  input.Document.DocType = "1";
  input.Document.Total = 12.5;
  input.Document.UNP = "DT123456-0007-0000124";
  input.Document.DocDate = "05.03.2024";
  input.Document.CloseDate = "05.03.2024";
  input.Client.Name = parts[3];
  input.Goods = {{"1", "1001", "Tea & honey <1>", "B", "kg", "1.000", "12.50", "12.50", "0.00"}};
  input.VatRate = 20;
  documents::ClearA4Values();
  documents::StampFlag = 1;
  documents::A4Parameters[0] = parts[4];
  const std::string message = documents::ProduceA4Document(input);
  std::string page;
  const bool made = files.get(path(documents::kInvoiceHtmlFile), page);
  if (!message.empty()) {
    if (made) ::abort();
    return std::string();
  }
  if (!made || platform::file_exists(Name(documents::kFilledAdditionFile))) ::abort();
  return page;
}

// value set back to its empty state, its memory freed (a cleared string
// keeps its buffer; a swap hands it to the temporary).
template <typename T>
void Release(T& value) {
  T empty{};
  std::swap(value, empty);
}

// What an input leaves let go of: the page and the program's record of it
// (the texts the page was made from). The input's allocations are then freed
// within it, so that the fuzzer's leak check, which runs the input again and
// looks the whole heap over when an input keeps more than it frees, has
// nothing to do; and no input starts from what another left.
void Forget(platform::MemoryFileSystem& files) {
  files.remove(platform::to_system_path(Name(documents::kInvoiceHtmlFile)));
  Release(documents::SellerData);
  Release(documents::A4DocumentData);
  for (std::string* text : {&documents::SaleNumberPrefix, &documents::UNPPrefix, &documents::PaymentLineBreaks,
                            &documents::GoodsTableHtml, &documents::DocSaleNumberText, &documents::InvoiceRefText})
    Release(*text);
  for (std::string& parameter : documents::A4Parameters) Release(parameter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  fuzz::InDir in(setup.folder.path);
  struct Done {
    ~Done() { Forget(setup.files.memory); }
  } done;
  std::vector<std::string> parts(5);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (std::size_t part = 0; part + 1 < parts.size() && !rest.empty(); ++part) {
    const std::size_t end = std::min(rest.find('\0'), rest.size());
    parts[part] = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  // The last part keeps its zero bytes.
  parts.back() = rest;
  const std::string page = MakePage(setup.files.memory, parts);
  // Every template byte gives at most one inserted value: the goods table, an
  // escaped value of at most 255 characters, or the addition, whose bytes
  // each give at most an escaped value of a parameter.
  const std::size_t addition = (parts[1].size() + 2) * (6 * 50 + 2);
  const std::size_t bound = (parts[2].size() + 2) * (4000 + 6 * 255 + addition);
  if (page.size() > bound) ::abort();

  std::vector<std::string> plain = parts;
  for (std::size_t i : {std::size_t{0}, std::size_t{3}, std::size_t{4}}) plain[i] = Sanitized(parts[i]);
  // Nothing to escape in what is inserted: the second page would be the
  // first.
  if (plain == parts) return 0;
  const std::string again = MakePage(setup.files.memory, plain);
  if (page.empty() != again.empty()) ::abort();
  if (EntitiesAsX(page) != EntitiesAsX(again)) ::abort();
  return 0;
}
