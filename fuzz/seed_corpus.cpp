// Writes the seed corpus of every fuzz target into FOLDER/<target>/, one file
// per seed: inputs of the shape each reader gets from outside, made by the
// program's own code where the program writes that shape, so that a short run
// starts from real inputs.
//   table_file_fuzz       data files made by the table code, each after the byte
//                         that chooses its table: a plain table, the same
//                         scrambled, the stock table as its definition stores
//                         it and its rows alone, and one whose last record is
//                         cut short
//   format_file_fuzz      format files the table code wrote, the widths text of
//                         a definition, and the limits (180 and 181 columns, a
//                         record past 2000 bytes)
//   vdisk_state_fuzz      state files the in-memory store saved (plain payload,
//                         as the target reads them)
//   menu_definition_fuzz  the program's own four menu texts, each with the
//                         byte that chooses its builder
//   reply_fuzz            the replies of the simulated device of each of the
//                         five families (tests/support) to the requests the
//                         device layer sent for a receipt and the queries
//                         around it, each after the request's sequence number
//                         and command; and the data of each current-receipt
//                         reply alone, for the current-receipt reader
//   order_file_fuzz       order files: every keyword, lines by code and by
//                         name, discounts, and each refusal (line count,
//                         operator key, workplace, a nameless line)
//   input_line_fuzz       cashiers' key sequences (input_keys.h): codes,
//                         barcodes, quantities, receipts paid and printed,
//                         discounts, lines removed and a sale annulled,
//                         quantities and values changed, a log-out and log-in
//                         in the middle of a sale, service cash,
//                         the stock list, the short commands, the function
//                         keys, a long basket
//   a4_template_fuzz      the A4 page's built-in parameter file, addition and
//                         template with a client name and a first parameter;
//                         and the same with the addition on and markup in a
//                         parameter value, the name and the parameter
// Usage: fuzz_seed_corpus FOLDER (run from the build folder of the tests:
//   build/fuzz_seed_corpus fuzz/corpus). The files it writes replace those
// of the same names.
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/check_digits.h"
#include "data/definitions.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/disk_table.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_file.h"
#include "data/vdisk.h"
#include "device/com_port.h"
#include "device/frames.h"
#include "device/operations.h"
#include "device/receipt_commands.h"
#include "device/tcp_unit.h"
#include "documents/a4_files.h"
#include "input_keys.h"
#include "mainwindow/menu_definitions.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/device_simulator.h"
#include "support/simulator_fixture.h"

namespace {

using namespace orvel;
namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_seed_corpus: %s\n", what.c_str());
  std::exit(1);
}

class Corpus {
 public:
  explicit Corpus(fs::path root) : root_(std::move(root)) {}
  void add(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path folder = root_ / target;
    fs::create_directories(folder);
    FILE* f = std::fopen((folder / name).c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
      fail("cannot write " + (folder / name).string());
    ++written_;
  }
  int written() const { return written_; }

 private:
  fs::path root_;
  int written_ = 0;
};

std::string read_file(const std::string& name) {
  std::string bytes;
  if (!platform::read_whole_file(name, bytes)) fail("cannot read " + name);
  return bytes;
}

// ---- Tables and format files ----

using Rows = std::vector<std::vector<std::string>>;

// Opens the table name, writes its header of titles and appends the rows.
void fill_table(const std::string& name, const std::string& titles, const Rows& rows) {
  data::BaseFObj t;
  if (!t.Open(name) || !t.InitHeader(titles)) fail("cannot open " + name);
  for (const auto& row : rows) {
    t.FillBuffer(' ');
    for (std::size_t c = 0; c < row.size(); ++c) t.PutCell(static_cast<int32_t>(c + 1), row[c]);
    if (!t.WriteRecord(t.LastRecord + 1)) fail("cannot write " + name);
  }
  t.Close();
}

// The stock items as the program stores them: code, name with group and unit,
// price, barcode, active.
Rows stock_rows() {
  const std::vector<std::pair<std::string, std::string>> items = {{"000004", "ХЛЯБ"_cp}, {"000006", "ВОДА"_cp}};
  const std::string prices[] = {"1.35", "1.005"};
  Rows rows;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string twelve = "200000" + items[i].first;
    rows.push_back({items[i].first, data::PadField(items[i].second, 38, 2, " ") + "Б"_cp + " " + "БР"_cp,
                    data::PadField(prices[i], 8, 1, " "), twelve + data::Ean13CheckDigit(twelve), "1"});
  }
  return rows;
}

// The data files of table_file_fuzz (its tables FUZZ and FUZZS, 5, 10 and 3
// wide, the second scrambled and protected by its format file, and STOKI) and
// the format files of format_file_fuzz, made in the current folder.
void tables_and_formats(Corpus& corpus) {
  data::CreateDefinitionRegistries();
  const Rows rows = {{"00001", "ХЛЯБ"_cp, "2"}, {"00002", "МЛЯКО"_cp, "1"}, {"00010", "ВОДА 0.5 Л"_cp, "12"},
                     {"00011", "", "0"}, {"12345", "СИРЕНЕ КРАВЕ"_cp, "-1"}};
  if (!data::CreateTableWithTitles("FUZZ", "5,10,3", "КОД,ИМЕ,БР"_cp)) fail("cannot create FUZZ");
  fill_table("FUZZ", "КОД,ИМЕ,БР"_cp, rows);
  const std::string plain = read_file("FUZZ.TLK");
  corpus.add("table_file_fuzz", "plain-table", '\0' + plain);
  corpus.add("table_file_fuzz", "last-record-cut-short", '\0' + plain.substr(0, plain.size() - 7));
  corpus.add("format_file_fuzz", "plain-table", read_file("FUZZ.FMT"));

  if (!platform::write_file_atomic("FUZZS.FMT", "5 ^18\r\n10\r\n3\r\n")) fail("cannot write FUZZS.FMT");
  data::FMTObj scrambled;
  if (!scrambled.LoadFormat("FUZZS") ||
      !data::WriteBlankDataFile(scrambled, "FUZZS.TLK", data::AttrSetForFlags(scrambled.Flags)))
    fail("cannot create FUZZS");
  fill_table("FUZZS", "КОД,ИМЕ,БР"_cp, rows);
  corpus.add("table_file_fuzz", "scrambled-table", '\1' + read_file("FUZZS.TLK"));
  if (!scrambled.WriteFormatFile("AGAIN.FMT")) fail("cannot write AGAIN.FMT");
  corpus.add("format_file_fuzz", "scrambled-protected", read_file("AGAIN.FMT"));

  data::TableDefRec stock;
  const std::string stock_name = data::BareTableName(data::stock::kFile);
  if (!data::DefinitionForTable(stock_name, stock) ||
      !data::CreateTableWithTitles(stock_name, stock.Widths, stock.Titles))
    fail("cannot create " + stock_name);
  fill_table(stock_name, stock.Titles, stock_rows());
  const std::string stock_file = read_file(data::stock::kFile);
  corpus.add("table_file_fuzz", "stock-table", '\2' + stock_file);
  // The stock table's layout written out as a format file.
  data::FMTObj layout;
  if (!data::CreateTableFromWidthStr(layout, stock.Widths) || !layout.WriteFormatFile("STOCK.FMT"))
    fail("cannot write STOCK.FMT");
  // The stock table's rows alone, after its blank record, titles and rule line.
  const std::size_t header = 3 * static_cast<std::size_t>(layout.RecordLength);
  if (stock_file.size() <= header) fail("the stock table has no rows");
  corpus.add("table_file_fuzz", "stock-rows", '\3' + stock_file.substr(header));
  corpus.add("format_file_fuzz", "stock-layout", read_file("STOCK.FMT"));

  // A definition's widths text on the first line, and the limits of a layout.
  corpus.add("format_file_fuzz", "widths-text", "7 ^22,43,10,28\r\n2\r\n");
  std::string columns;
  for (int i = 0; i < 181; ++i) {
    if (i == 180) corpus.add("format_file_fuzz", "columns-180", columns);
    columns += "1\r\n";
  }
  corpus.add("format_file_fuzz", "columns-181", columns);
  std::string wide;
  for (int i = 0; i < 9; ++i) wide += "249\r\n";
  corpus.add("format_file_fuzz", "record-2241", wide);
}

// State files of the in-memory store, saved by the store itself.
void store_states(Corpus& corpus) {
  data::DefaultScrambled = 0;
  data::DefaultProtected = 0;
  const auto save = [&](const std::string& name) {
    data::VDiskSaveState("STATE.SET");
    corpus.add("vdisk_state_fuzz", name, read_file("STATE.SET"));
  };
  const auto table = [](const std::string& name, const std::string& widths, const Rows& rows) {
    data::VDiskCreateTableFromWidthStr(name, widths);
    if (!data::VDiskOpenTable(data::DataFileName(name))) fail("cannot open " + name);
    data::VTableObj& t = *data::CurrentVTable;
    t.InitHeader("КОД,ИМЕ"_cp, 1);
    for (const auto& row : rows) {
      t.FillBuffer(' ');
      for (std::size_t c = 0; c < row.size(); ++c) t.PutCell(static_cast<int32_t>(c + 1), row[c]);
      t.WriteRecord(t.LastRecord + 1);
    }
    data::VDiskPopCurrent();
  };
  data::VDiskInit();
  table("A", "3,20", {{"1", "ИВАН ПЕТРОВ"_cp}, {"2", "МАРИЯ"_cp}});
  save("one-table");
  table(data::BareTableName(data::operator_state::kFile), "4,10,4,20", {{"7", "1 030", "114", "24.12.2026 10:00:00"}});
  table("EMPTY", "1", {});
  save("three-tables");
  data::VDiskDone();
}

// ---- Menus ----

void menus(Corpus& corpus) {
  corpus.add("menu_definition_fuzz", "admin-menu-bar", std::string(1, '\0') + mainwindow::AdminMenuText);
  corpus.add("menu_definition_fuzz", "sale-popup", std::string(1, '\1') + mainwindow::PopupMenuText);
  corpus.add("menu_definition_fuzz", "stock-popup", std::string(1, '\1') + mainwindow::StockMenuText);
  corpus.add("menu_definition_fuzz", "invoice-popup", std::string(1, '\1') + mainwindow::InvoiceMenuText);
}

// ---- Device replies ----

std::string file_name_of(const std::string& family) {
  std::string out;
  for (char c : family) out += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string hex2(uint8_t b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x", b);
  return text;
}

// A receipt and the queries around it against the simulated device of each
// family, over TCP; then every request the device took is answered again by a
// fresh device of the family, which answers as the first one did, and each
// answer is a seed.
void device_replies(Corpus& corpus) {
  for (const std::string& family : device::family_names()) {
    std::vector<std::string> requests;
    {
      device::use_simulated_device(family);
      device::DeviceOperatorCodeText = "1";
      device::DeviceOperatorPassword = "0000";
      device::DeviceOperatorName = "ОПЕРАТОР"_cp;
      device::InitFPDepth = 0;
      device::simulator::DeviceSimulator sim(family);
      if (!sim.start(device::simulator::Transport::kTcp)) fail("the simulator of " + family + " did not start");
      device::initfp();
      data::DeviceTimeout = 300;
      std::string reply, date;
      device::getdate(date);
      device::readtxgroups(reply);
      int32_t receipt = 0, fiscal = 0;
      device::openfiscalcheck(1, "0000", 1, 0, "", receipt, fiscal);
      device::sell("ХЛЯБ"_cp, "", "А"_cp, 1.35, 2, "", "", 0);
      device::sell("МЛЯКО ПРЯСНО"_cp, "", "Б"_cp, 2.49, 0.5, "", "-10%", 0);
      device::getfiscaltransaction(reply);
      char status = 0;
      double remaining = 0;
      device::maketotal("", "", "", 5.00, status, remaining);
      device::getfiscaltransaction(reply);
      int32_t second = 0;
      device::closefiscalcheck(receipt, second);
      device::getlastdocno();
      double cash = 0;
      device::currentcach(cash, reply);
      device::donefp();
      device::CloseComPort();
      device::TCPDisconnect();
      device::InitFPDepth = 0;
      requests = sim.state().requests;
      for (const std::string& m : platform::ui::headless::shown_messages())
        std::fprintf(stderr, "fuzz_seed_corpus: %s: the device layer showed \"%s\"\n", family.c_str(),
                     platform::cp1251_to_utf8(m).c_str());
      platform::ui::headless::clear_shown_dialogs();
    }
    if (requests.size() < 8) fail("the simulator of " + family + " took only " + std::to_string(requests.size()) + " requests");
    device::simulator::SimulatorCore core(family);
    const bool tremol = core.tremol_frames();
    std::map<std::string, int> kept;
    int n = 0;
    for (const std::string& request : requests) {
      std::string reply;
      for (const auto& chunk : core.feed(request)) reply += chunk.bytes;
      const auto seq = static_cast<uint8_t>(request[2]), cmd = static_cast<uint8_t>(request[3]);
      // One seed for each command and reply kind: the first of each.
      const std::string kind = hex2(cmd) + "-" + hex2(static_cast<uint8_t>(reply.empty() ? 0 : reply[0]));
      if (kept[kind]++ > 0) continue;
      const std::string name = file_name_of(family) + "-" + std::to_string(n++) + "-" + kind;
      corpus.add("reply_fuzz", name, std::string{static_cast<char>(seq), static_cast<char>(cmd)} + reply);
      // The current receipt's data alone.
      std::size_t size = 0;
      std::string data;
      if (tremol) {
        device::TremolReply r;
        if (device::parse_tremol_reply(reply, seq, cmd, r, size) == device::ReplyCheck::kOk) data = r.data;
      } else {
        device::DatecsReply r;
        if (device::parse_datecs_reply(reply, seq, cmd, r, size) == device::ReplyCheck::kOk) data = r.data;
      }
      if (!data.empty() && (cmd == 0x72 || cmd == 0x4C || cmd == 0x67))
        corpus.add("reply_fuzz", name + "-data", std::string{static_cast<char>(seq), static_cast<char>(cmd)} + data);
    }
  }
}

// ---- Keys ----

// A key sequence written with the names of input_keys.h between braces:
// {Enter} {Esc} {Bksp} {Del}, the special keys ({F1}, {Shift+F2}, {Up},
// {Num7}, ...), and the answers {yes} {no} {cancel} {ok} {text:...}; any other
// text is typed as it stands (UTF-8 in this file, Windows-1251 typed).
std::string keys(const std::string& sequence) {
  namespace ui = platform::ui;
  static const std::map<std::string, std::pair<uint16_t, ui::TShiftState>> special = {
      {"F1", {ui::VK_F1, 0}},     {"F2", {ui::VK_F2, 0}},   {"F3", {ui::VK_F3, 0}},
      {"F4", {ui::VK_F4, 0}},     {"F5", {ui::VK_F5, 0}},   {"F8", {ui::VK_F8, 0}},
      {"F9", {ui::VK_F9, 0}},     {"F10", {ui::VK_F10, 0}}, {"F11", {ui::VK_F11, 0}},
      {"F12", {ui::VK_F12, 0}},   {"Shift+F1", {ui::VK_F1, ui::ssShift}}, {"Shift+F2", {ui::VK_F2, ui::ssShift}},
      {"Shift+F10", {ui::VK_F10, ui::ssShift}}, {"Alt", {ui::VK_MENU, ui::ssAlt}},
      {"Alt+/", {ui::VK_OEM_2, ui::ssAlt}},     {"Up", {ui::VK_UP, 0}},   {"Down", {ui::VK_DOWN, 0}},
      {"PgUp", {ui::VK_PRIOR, 0}}, {"PgDn", {ui::VK_NEXT, 0}}, {"Home", {ui::VK_HOME, 0}},
      {"End", {ui::VK_END, 0}},   {"Num7", {ui::VK_NUMPAD0 + 7, 0}}, {"Num+", {ui::VK_ADD, 0}},
  };
  const std::map<std::string, std::string> named = {
      {"Enter", std::string(1, static_cast<char>(fuzz::kEnterByte))},
      {"Esc", std::string(1, static_cast<char>(fuzz::kEscByte))},
      {"Bksp", std::string(1, static_cast<char>(fuzz::kBackspaceByte))},
      {"Del", std::string(1, static_cast<char>(fuzz::kDeleteByte))},
      {"yes", fuzz::answer_yes()},
      {"no", fuzz::answer_no()},
      {"cancel", fuzz::answer_cancel()},
      {"ok", fuzz::answer_text("")},
  };
  std::string out;
  for (std::size_t i = 0; i < sequence.size();) {
    if (sequence[i] != '{') {
      const std::size_t next = sequence.find('{', i);
      out += platform::utf8_to_cp1251(sequence.substr(i, next == std::string::npos ? std::string::npos : next - i));
      i = next == std::string::npos ? sequence.size() : next;
      continue;
    }
    const std::size_t close = sequence.find('}', i);
    if (close == std::string::npos) fail("unclosed key in " + sequence);
    const std::string name = sequence.substr(i + 1, close - i - 1);
    i = close + 1;
    if (name.rfind("text:", 0) == 0) {
      out += fuzz::answer_text(platform::utf8_to_cp1251(name.substr(5)));
    } else if (const auto n = named.find(name); n != named.end()) {
      out += n->second;
    } else if (const auto s = special.find(name); s != special.end()) {
      const int byte = fuzz::byte_of_special_key(s->second.first, s->second.second);
      if (byte < 0) fail("no byte for " + name);
      out += static_cast<char>(byte);
    } else {
      fail("unknown key " + name);
    }
  }
  return out;
}

std::string repeat(int times, const std::string& text) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

void key_sequences(Corpus& corpus) {
  const std::string barcode = "200000000004" + data::Ean13CheckDigit("200000000004");
  // Enter on the empty line finishes the sale: the save dialog printed and
  // saved ({ok}), the receipt the emulator printed confirmed ({ok}).
  const std::string pay = "{Enter}{ok}{ok}";
  // The last line removed annuls the sale: the question answered, the
  // annulment's receipt confirmed.
  const std::string annul = "{Del}{yes}{ok}";
  const std::pair<std::string, std::string> sequences[] = {
      {"codes", "4{Enter}5{Enter}6{Enter}12{Enter}" + barcode + "{Enter}"},
      {"quantities", "3*4{Enter}0.125*5{Enter}2 6{Enter}2.5*12{Enter}3*{Enter}"},
      {"receipt", "4{Enter}3*6{Enter}12{Enter}" + pay},
      {"receipts-in-a-row", "4{Enter}" + pay + "0.5*5{Enter}2*12{Enter}" + pay + barcode + "{Enter}" + pay},
      {"receipt-not-confirmed", "4{Enter}{Enter}{ok}{cancel}5{Enter}" + pay},
      {"discounts", "4{Enter}{F4}{text:10}12{Enter}{F4}{text:-5}3*6{Enter}{F4}{cancel}" + pay},
      {"lines-removed", "4{Enter}5{Enter}6{Enter}{Up}{Del}{Del}" + annul + "12{Enter}" + pay},
      {"sale-annulled", "4{Enter}" + annul + "5{Enter}{Del}{no}" + pay},
      {"quantity-steps", "4{Enter}+++-6{Enter}--12{Enter}-" + pay},
      {"quantity-and-value", "5{Enter}q{text:2.5}4{Enter}a{text:4.70}q{cancel}" + pay},
      {"log-out-and-in", "4{Enter}5{Enter}.6{Enter}" + pay + ".12{Enter}" + pay},
      {"service-cash", "n{text:25.50}" + pay + "n{cancel}"},
      {"stock-list", "/{Down}{Down}{Down}{Down}{Enter}/{F3}{text:ВОДА}{Enter}{Esc}" + pay},
      {"short-commands", "M12{Enter}P3001{Enter}4{Enter}K0{Enter}K5{Enter}{Esc}" + pay},
      {"function-keys", "4{Enter}{F1}{F2}{F1}{F2}{F12}{F5}{cancel}{Shift+F2}{Shift+F2}{F10}" + pay},
      {"typing-corrected", "44{Bksp}{Enter}12{Esc}5{Enter}3*{Bksp}{Bksp}6{Enter}" + pay},
      {"long-basket", repeat(6, "4{Enter}5{Enter}2*6{Enter}12{Enter}") + pay},
  };
  for (const auto& [name, sequence] : sequences) corpus.add("input_line_fuzz", name, keys(sequence));
}

// The five parts the A4 target reads, separated by zero bytes: the parameter
// file, the addition, the template, the client's name and the first parameter.
void a4_pages(Corpus& corpus) {
  auto text = [](const std::vector<std::string>& lines) {
    std::string t;
    for (const std::string& line : lines) t += line + "\r\n";
    return t;
  };
  const std::string addition = text(documents::DefaultAdditionLines());
  const std::string page = text(documents::DefaultTemplateLines());
  std::vector<std::string> parameters = documents::DefaultParameterLines();
  const auto seed = [&](const std::string& name, const std::vector<std::string>& params, const std::string& client,
                        const std::string& first) {
    corpus.add("a4_template_fuzz", name,
               text(params) + '\0' + addition + '\0' + page + '\0' + client + '\0' + first);
  };
  seed("built_in_files", parameters, "Клиент ООД"_cp, "P1");
  for (std::string& line : parameters) {
    if (line.rfind("НДР:"_cp, 0) == 0) line = "НДР: <b>\"x\"</b>&'"_cp;
    if (line.rfind("ДОПЪЛНЕНИЕ:"_cp, 0) == 0) line = "ДОПЪЛНЕНИЕ: INVOICEADDITION.TXT"_cp;
  }
  seed("addition_and_markup", parameters, "@ЧЕКИДЕНТ <i>&"_cp, "<script>");
}

// Order files as a calling program writes them (TAB-separated rows, the first
// field empty, Windows-1251).
void order_files(Corpus& corpus) {
  const auto order = [](const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    for (const auto& row : rows) {
      text += "\t";
      for (std::size_t i = 0; i < row.size(); ++i) text += (i ? "\t" : "") + row[i];
      text += "\r\n";
    }
    return text;
  };
  const std::vector<std::string> key = {"ОПЕР"_cp, "=5Q7"};
  const std::vector<std::string> lines = {"======="};
  const std::pair<std::string, std::vector<std::vector<std::string>>> orders[] = {
      {"receipt", {key, {"ЗАПИСИ"_cp, "2"}, lines, {"000004", "", "2"}, {"000012", "", "1", "3.00", "1_1"}}},
      {"every-keyword",
       {key, {"ДОК"_cp, "A-15"}, {"ДАТА"_cp, "01.02.2025"}, {"КЛИЕНТ"_cp, "ФИРМА ООД"_cp}, {"НДР"_cp, "BG123456789"},
        {"ЕИК"_cp, "123456789"}, {"ЕГН"_cp, "8001010000"}, {"ГРАД"_cp, "Варна"_cp}, {"АДРЕС"_cp, "ул. 1"_cp},
        {"МОЛ"_cp, "Иван"_cp}, {"ПОЛУЧ"_cp, "Петър"_cp}, {"ПЛАЩА"_cp, "ПЛАТЕЖНО НАРЕЖДАНЕ"_cp},
        {"ДАТАПЛ"_cp, "01.03.2025"}, {"СБОР"_cp, "5.19"}, {"СЪКРАТ"_cp, "2"}, {"КОМПОРТ"_cp, "COM1 9600"},
        {"РАБ.М"_cp, "0001"}, {"НАДП."_cp, "горе"_cp}, {"ПОДП."_cp, "долу"_cp}, {"ПАРАМ."_cp, "P1=x"},
        {"ЗАПИСИ"_cp, "3"}, lines, {"000004", "", "1", "", "", "2000000000046", "p10"},
        {"", "ЧАЙ"_cp, "1", "4.20", "", "", "12.50"}, {"", "ХЛЯБ"_cp, "2", "0", "", "", "A0.50"}}},
      {"too-many-lines", {key, {"ЗАПИСИ"_cp, "181"}, lines, {"000004", "", "1"}}},
      {"unknown-key", {{"ОПЕР"_cp, "=999"}, {"ЗАПИСИ"_cp, "1"}, lines, {"000004", "", "1"}}},
      {"inactive-workplace", {key, {"РАБ.М"_cp, "9999"}, {"ЗАПИСИ"_cp, "1"}, lines, {"000004", "", "1"}}},
      {"nameless-line", {key, {"ЗАПИСИ"_cp, "1"}, lines, {"", "", "1"}}},
  };
  for (const auto& [name, rows] : orders) corpus.add("order_file_fuzz", name, order(rows));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) fail("usage: fuzz_seed_corpus FOLDER");
  platform::set_command_line(argc, argv);
  // The device layer's boxes, if any, are shown by no one and reported.
  platform::ui::headless::install();
  platform::ui::headless::answer_unscripted(platform::ui::headless::UnscriptedAnswers{});
  const fs::path root = fs::absolute(argv[1]);
  const fs::path work = fs::temp_directory_path() / ("orvel_seed_corpus_" + std::to_string(::getpid()));
  fs::create_directories(work);
  const std::string old_dir = platform::current_dir_system();
  if (!platform::set_current_dir_system(work.string())) fail("cannot enter " + work.string());
  Corpus corpus(root);
  tables_and_formats(corpus);
  store_states(corpus);
  menus(corpus);
  device_replies(corpus);
  key_sequences(corpus);
  a4_pages(corpus);
  order_files(corpus);
  platform::set_current_dir_system(old_dir);
  fs::remove_all(work);
  std::printf("%d seeds written under %s\n", corpus.written(), root.c_str());
  return 0;
}
