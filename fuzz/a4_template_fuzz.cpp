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

#include <cstdint>
#include <string>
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

// Each entity the program writes read as one "x", left to right.
std::string EntitiesAsX(const std::string& html) {
  static const char* const kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
  std::string out;
  for (std::size_t i = 0; i < html.size();) {
    bool found = false;
    for (const char* e : kEntities) {
      const std::string entity(e);
      if (html.compare(i, entity.size(), entity) == 0) {
        out += 'x';
        i += entity.size();
        found = true;
        break;
      }
    }
    if (!found) out += html[i++];
  }
  return out;
}

// The page made from the files, the name and the parameter; empty on a
// refusal (which must say why and leave no page).
std::string MakePage(const std::vector<std::string>& parts) {
  platform::delete_file(Name(documents::kInvoiceHtmlFile));
  if (!platform::write_file_atomic(Name(documents::kParametersFile), parts[0]) ||
      !platform::write_file_atomic(Name(documents::kDefaultAdditionFile), parts[1]) ||
      !platform::write_file_atomic(Name(documents::kTemplateFile), parts[2]))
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
  const bool made = platform::read_whole_file(Name(documents::kInvoiceHtmlFile), page);
  if (!message.empty()) {
    if (made) ::abort();
    return std::string();
  }
  if (!made || platform::file_exists(Name(documents::kFilledAdditionFile))) ::abort();
  return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  fuzz::InDir in(setup.folder.path);
  std::vector<std::string> parts(5);
  std::size_t part = 0;
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\0' && part + 1 < parts.size()) ++part;
    else parts[part] += c;
  }
  const std::string page = MakePage(parts);
  // Every template byte gives at most one inserted value: the goods table, an
  // escaped value of at most 255 characters, or the addition, whose bytes
  // each give at most an escaped value of a parameter.
  const std::size_t addition = (parts[1].size() + 2) * (6 * 50 + 2);
  const std::size_t bound = (parts[2].size() + 2) * (4000 + 6 * 255 + addition);
  if (page.size() > bound) ::abort();

  std::vector<std::string> plain = parts;
  for (std::size_t i : {std::size_t{0}, std::size_t{3}, std::size_t{4}}) plain[i] = Sanitized(parts[i]);
  const std::string again = MakePage(plain);
  if (page.empty() != again.empty()) ::abort();
  if (EntitiesAsX(page) != EntitiesAsX(again)) ::abort();
  return 0;
}
