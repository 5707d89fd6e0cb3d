#include "admin/copy_export.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "admin/browser.h"
#include "admin/register_extract.h"
#include "admin/register_rows.h"
#include "admin/report_state.h"
#include "admin/report_tables.h"
#include "admin/secret_columns.h"
#include "data/browser_state.h"
#include "data/data_dirs.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/entry_key.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/progress.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/stack_stream.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/main_form.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/save_dialog.h"

namespace orvel::admin {

std::string CsvExportDir = kDefaultCsvExportDir;

namespace {

const std::string kPartialRefusal =
    "Нямя сведение за тази таблица, може да копирате цялата, но не и част от нея"_cp;
const std::string kTooLarge = "Твърде голям текст - повече от 150 мб"_cp;
const std::string kOntoItself = "Това е същата таблица, копиране върху себе си не е позволено"_cp;
const std::string kReadOnly = "Тази таблица е само за четене, копиране не е позволено"_cp;
const std::string kReservedTarget =
    "Там са таблиците на програмата, копиране на това място не е позволено"_cp;
const std::string kWriteFailed = "грешка при запис във файл "_cp;
const std::string kTextFilter =
    "Текстови файлове (*.TXT)|*.TXT;|CSV файлове (*.CSV)|*.CSV|Всички файлове (*.*)|*.*"_cp;
const std::string kTableFilter = "Таблици (*.TLK)|*.TLK;|Всички файлове (*.*)|*.*"_cp;
const std::string kTextFileTitle = "Запис на таблицата като текст"_cp;
const std::string kTableCopyTitle = "Копие на таблицата"_cp;
const std::string kDirectoryTable = "TEMPDIR.TLK";
constexpr int64_t kTextLimit = 149'000'000;
constexpr std::size_t kWriteChunk = 1 << 18;

// A table opened for reading, in the in-memory store or on the open-table
// stack, and closed again when it goes. Its data records (from record 3 on)
// come out with their secret cells as asterisks.
class SourceTable {
 public:
  // A table that does not exist is not opened (ok() false), so a name that
  // went stale never ends the program.
  SourceTable(const std::string& name, bool inMemory) : file_(data::DataFileName(name)) {
    if (data::ErrorPending()) return;
    // The current table (the one the browser holds open) is read as it
    // stands, with what its working copy holds; any other is opened here.
    if (inMemory) {
      if (data::CurrentVTable && data::CurrentVTable->Name == file_) {
        memory_ = data::CurrentVTable;
      } else {
        if (!data::VDiskContains(file_) && !data::TableExists(file_)) return;
        if (!data::VDiskOpenTable(file_)) return;
        memory_ = data::CurrentVTable;
        opened_ = true;
      }
      layout_.AssignLayout(memory_->Format);
      last_ = memory_->LastRecord;
    } else {
      if (data::CurrentTable() && data::CurrentTable()->IsOpen() && data::CurrentTable()->TableName == file_) {
        disk_ = data::CurrentTable();
      } else {
        if (!data::TableExists(file_) || !data::PushTable(file_)) return;
        disk_ = data::CurrentTable();
        opened_ = true;
      }
      layout_.AssignLayout(*disk_->Format);
      last_ = disk_->LastRecord;
    }
    secrets_ = SecretCellsOf(file_);
  }
  ~SourceTable() {
    if (!opened_) return;
    if (memory_) data::VDiskPopCurrent();
    if (disk_) data::PopTable();
  }
  SourceTable(const SourceTable&) = delete;
  SourceTable& operator=(const SourceTable&) = delete;

  bool Ok() const { return (memory_ || disk_) && !data::ErrorPending(); }
  const std::string& File() const { return file_; }
  const data::FMTObj& Layout() const { return layout_; }
  int32_t Last() const { return last_; }

  // fn(row, record) for the rows from .. to within the table, while it
  // returns true and no error is pending.
  template <typename Fn>
  void ForEach(int32_t from, int32_t to, Fn fn) {
    to = std::min(to, last_);
    auto masked = [&](int32_t row, std::string& record) {
      if (row >= 3) MaskSecretCells(secrets_, layout_, record, '*');
      return fn(row, static_cast<const std::string&>(record));
    };
    if (disk_) {
      ForEachTableRow(*disk_, from, to, [&](int32_t row, std::string_view record) {
        std::string copy(record);
        return masked(row, copy);
      });
      return;
    }
    if (!memory_) return;
    // Read around the table's buffer, which its holder may be using.
    const std::string kept = memory_->Buffer;
    for (int32_t row = std::max(from, 0); row <= to && !data::ErrorPending(); ++row) {
      if (!memory_->ReadRecord(row)) break;
      std::string record = memory_->Buffer;
      if (!masked(row, record)) break;
    }
    memory_->Buffer = kept;
  }

 private:
  std::string file_;
  data::FMTObj layout_;
  int32_t last_ = -1;
  SecretCells secrets_;
  data::VTableObj* memory_ = nullptr;
  data::BaseFObj* disk_ = nullptr;
  bool opened_ = false;  // opened here, closed by the destructor
};

// How a text's cells are joined: a separator, or the fixed-width form.
struct TextForm {
  char separator = '\t';
  bool fixed = false;
};

TextForm MakeTextForm(bool csvSeparators) {
  TextForm form;
  if (data::CsvSeparator == "F") {
    form.fixed = true;
  } else if (csvSeparators && (data::CsvSeparator == ";" || data::CsvSeparator == ",")) {
    form.separator = data::CsvSeparator[0];
  }
  return form;
}

// The separator of the CSV files: ";" or "," as the setting says, else TAB
// (also for the fixed-width setting).
char CsvFileSeparator() {
  if (data::CsvSeparator == ";" || data::CsvSeparator == ",") return data::CsvSeparator[0];
  return '\t';
}

// Appends one cell and what follows it (the separator, a line end or
// nothing); the piece is at most 255 characters, and what follows is never
// cut off.
void AppendPiece(std::string& text, const TextForm& form, std::string cell, int32_t width,
                 const std::string& follow) {
  const std::size_t room = data::kShortStringMax - follow.size();
  std::string piece;
  if (form.fixed) {
    std::replace(cell.begin(), cell.end(), '\r', ' ');
    std::replace(cell.begin(), cell.end(), '\n', ' ');
    if (cell.size() < static_cast<std::size_t>(width)) cell.resize(static_cast<std::size_t>(width), ' ');
    piece = cell.substr(0, room);
  } else {
    data::AppendExportCell(piece, cell, form.separator, room);
  }
  text += piece;
  text += follow;
}

std::optional<std::string> BuildText(SourceTable& source, data::CellBlockRec block, const TextForm& form) {
  const int64_t rows = int64_t{block.toRow} - block.fromRow + 1;
  const int64_t estimate =
      (int64_t{source.Layout().RecordLength} + 2 * int64_t{source.Layout().ColumnCount} + 2) * rows;
  if (rows > 0 && estimate > kTextLimit) {
    platform::ui::ShowMessage(kTooLarge);
    return std::nullopt;
  }
  // The block within the table, so that its last row ends the text.
  block.fromRow = std::max(block.fromRow, 0);
  block.fromCol = std::max(block.fromCol, 1);
  block.toRow = std::min(block.toRow, source.Last());
  block.toCol = std::min(block.toCol, source.Layout().ColumnCount);
  if (block.fromRow > block.toRow || block.fromCol > block.toCol) return std::nullopt;
  data::CancelFlag = 0;
  std::string text;
  text.reserve(static_cast<std::size_t>(estimate));
  const std::string separator = form.fixed ? std::string() : std::string(1, form.separator);
  const std::string title = data::BrowserTableName;
  const int32_t span = std::max(1, block.toRow - block.fromRow);
  source.ForEach(block.fromRow, block.toRow, [&](int32_t row, const std::string& record) {
    for (int32_t col = block.fromCol; col <= block.toCol; ++col) {
      const std::string& follow = col < block.toCol ? separator : row < block.toRow ? "\r\n" : std::string();
      AppendPiece(text, form, RecordCell(source.Layout(), record, col),
                  source.Layout().Columns[col].Width, follow);
    }
    if (row % 20 == 0)
      data::ReportProgress(title, "Копиране"_cp, static_cast<double>(row - block.fromRow) * 100.0 / span);
    return data::CancelFlag == 0;
  });
  data::ReportProgress("", "", 100);
  if (data::CancelFlag != 0 || data::ErrorPending()) return std::nullopt;
  text += ' ';
  return text;
}

// The leaf of a path written with "\" or "/".
std::string LeafOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name with ".ext" added when its leaf has no extension; the case of the
// name stays as the user wrote it (the system tells case apart).
std::string WithDefaultExt(const std::string& name, const std::string& ext) {
  if (LeafOf(name).find('.') != std::string::npos) return name;
  return name + "." + ext;
}

// The focus back on the input line after a save dialog.
void FocusInputLine() {
  if (mainwindow::Form1 && mainwindow::Form1->CodeEdit) mainwindow::Form1->CodeEdit->SetFocus();
}

// A file chosen in the save dialog: its name (at most 255 characters) and the
// filter chosen with it (from 1).
struct ChosenFile {
  std::string name;
  int filter = 1;
};

// The save dialog of the main form; nothing when cancelled.
std::optional<ChosenFile> AskFileName(const std::string& title, const std::string& filter,
                                      const std::string& proposal) {
  if (!mainwindow::Form1 || !mainwindow::Form1->SaveDialog1) return std::nullopt;
  platform::ui::SaveDialog& dialog = *mainwindow::Form1->SaveDialog1;
  dialog.Title = title;
  dialog.Filter = filter;
  dialog.DefaultExt.clear();
  dialog.FileName = proposal;
  if (!dialog.Execute()) return std::nullopt;
  std::string name = data::CutStr(data::TrimStr(dialog.FileName));
  if (name.empty()) return std::nullopt;
  return ChosenFile{std::move(name), dialog.FilterIndex};
}

// Writes the lines of rows 1 .. last of the table as a CSV file; on a write
// failure the message names the file and false is returned (the program goes
// on).
bool WriteCsv(SourceTable& source, const std::string& target) {
  platform::TextFileWriter out;
  if (!out.create(target, data::TableFilePrivacy(source.File()))) {
    platform::ui::ShowMessage(kWriteFailed + target);
    return false;
  }
  const char separator = CsvFileSeparator();
  const data::FMTObj& layout = source.Layout();
  bool ok = true;
  std::string text;
  source.ForEach(1, source.Last(), [&](int32_t row, const std::string& record) {
    if (row > 1) text += "\r\n";
    std::string line;
    for (int32_t col = 1; col <= layout.ColumnCount; ++col) {
      if (col > 1) {
        line += separator;
        if (line.size() >= data::kShortStringMax) break;
      }
      if (!data::AppendExportCell(line, RecordCell(layout, record, col), separator)) break;
    }
    text += line;
    if (text.size() >= kWriteChunk) {
      ok = out.write(text);
      text.clear();
    }
    return ok;
  });
  if (ok && !text.empty()) ok = out.write(text);
  const bool closed = out.close();
  if (!ok || !closed) {
    platform::ui::ShowMessage(kWriteFailed + target);
    return false;
  }
  return true;
}

// The CSV file of a table in CsvExportDir: NAME.CSV, the name upper-cased.
std::string CsvTarget(const std::string& table) {
  return CsvExportDir + "\\" + data::UpperCaseStr(data::StripFileExtStr(LeafOf(table))) + ".CSV";
}

// Whether a table copy may not be written there: the data directory itself,
// REGS or REPORTS (at any depth), or a file name that the table registry or
// the register registry knows (its tables would be shadowed or mistaken).
bool ReservedTarget(const std::string& target) {
  const std::string full = data::FullPathUpper(target);
  const std::size_t slash = full.rfind('\\');
  const std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash);
  const std::string data_dir = data::UpperCaseStr(platform::full_path(""));
  auto within = [&](const std::string& root) { return folder == root || folder.starts_with(root + "\\"); };
  if (folder == data_dir || within(data_dir + "\\" + data::RegsDirName) ||
      within(data_dir + "\\" + data::ReportsDirName))
    return true;
  const std::string leaf = data::DataFileName(full.substr(slash == std::string::npos ? 0 : slash + 1));
  data::TableDefRec definition;
  return data::DefinitionForTable(leaf, definition) ||
         data::DefinitionForTable(data::RegsDirName + "\\" + leaf, definition);
}

// Writes the table file pair: the data file (record 0 blank, then records
// 1 .. last of the source) and the format file with the source's widths and
// no storage flags.
void WriteTableCopy(SourceTable& source, const std::string& target) {
  const std::string format_name = target.substr(0, target.size() - LeafOf(target).size()) +
                                  data::StripFileExtStr(LeafOf(target)) + ".FMT";
  platform::TextFileWriter out;
  if (!out.create(target, data::TableFilePrivacy(source.File()))) {
    platform::ui::ShowMessage(kWriteFailed + target);
    return;
  }
  bool ok = out.write(std::string(static_cast<std::size_t>(source.Layout().RecordLength), ' '));
  std::string block;
  source.ForEach(1, source.Last(), [&](int32_t, const std::string& record) {
    block += record;
    if (block.size() >= kWriteChunk) {
      ok = ok && out.write(block);
      block.clear();
    }
    return ok;
  });
  if (ok && !block.empty()) ok = out.write(block);
  if (!out.close() || !ok || data::ErrorPending()) {
    platform::ui::ShowMessage(kWriteFailed + target);
    return;
  }
  data::FMTObj layout;
  layout.AssignLayout(source.Layout());
  layout.Flags = 0;
  layout.WriteFormatFile(format_name);
}

// The report state that the whole-set exports change while they build their
// register copies, given back as it was.
class ReportStateKept {
 public:
  ReportStateKept()
      : period_(ReportPeriod),
        serial_(ReportSerialFilter),
        payment_(ReportPaymentFilter),
        operator_(data::ReportOperatorFilter),
        view_id_(mainwindow::BrowserViewId),
        browser_table_(data::BrowserTableName) {
    // The browser's total row goes only into a view the browser shows; the
    // exports build their copies without one.
    mainwindow::BrowserViewId = 0;
    if (ReportPeriod.FromDate.empty() || ReportPeriod.ToDate.empty()) {
      SetPeriodToday(2);
      SetReportPeriod("", "");
    }
  }
  ~ReportStateKept() {
    ReportPeriod = period_;
    ReportSerialFilter = serial_;
    ReportPaymentFilter = payment_;
    data::ReportOperatorFilter = operator_;
    mainwindow::BrowserViewId = view_id_;
    data::BrowserTableName = browser_table_;
  }
  ReportStateKept(const ReportStateKept&) = delete;
  ReportStateKept& operator=(const ReportStateKept&) = delete;

  int32_t ViewId() const { return view_id_; }

 private:
  ReportPeriodRec period_;
  std::string serial_;
  std::string payment_;
  std::string operator_;
  int32_t view_id_;
  std::string browser_table_;
};

// Asks for an export folder; nothing when cancelled or left empty. One
// trailing separator is dropped.
std::optional<std::string> AskFolder(const std::string& caption, const std::string& label,
                                     const std::string& proposal) {
  std::string folder = "*" + proposal;
  if (!mainwindow::EnterTextDialog(caption, label, folder)) return std::nullopt;
  folder = data::TrimStr(folder);
  if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  if (folder.empty()) return std::nullopt;
  return folder;
}

void Deliver(const std::string& text, const std::string& destination) {
  if (destination == "CLIPBOARD")
    CopyTextToClipboard(text);
  else if (destination == "TEXTFILE")
    SaveTextAs(text);
}

void CopyCell(const std::string& destination) {
  const std::string& table = data::BrowserTableName;
  if (table.empty()) return;
  const int32_t row = mainwindow::GridViewState.CurrentRow;
  const int32_t col = mainwindow::GridViewState.CurrentColumn;
  std::string cell;
  {
    SourceTable source(table, data::TableOnVDisk(table));
    if (!source.Ok()) return;
    if (col >= 1 && col <= source.Layout().ColumnCount)
      source.ForEach(row, row, [&](int32_t, const std::string& record) {
        cell = RecordCell(source.Layout(), record, col);
        return false;
      });
  }
  Deliver(cell + " ", destination);
}

void CopyBlock(const std::string& word, const std::string& destination) {
  const bool part = word.ends_with("CONTAINS");
  const data::CellBlockRec& range = mainwindow::SelectionRange;
  if (part && !(0 < range.fromRow && range.fromRow <= range.toRow && 0 < range.fromCol &&
                range.fromCol <= range.toCol)) {
    platform::ui::ShowMessage(kPartialRefusal);
    return;
  }
  const std::string table = data::BrowserTableName;
  if (table.empty()) return;
  const bool in_memory = data::TableOnVDisk(table);
  std::optional<std::string> text;
  {
    SourceTable source(table, in_memory);
    if (!source.Ok()) return;
    data::CellBlockRec block{1, 1, source.Last(), source.Layout().ColumnCount};
    if (part) {
      block = range;
      block.toRow = std::min(block.toRow, source.Last());
      block.toCol = std::min(block.toCol, source.Layout().ColumnCount);
      if (block.fromRow > block.toRow || block.fromCol > block.toCol) {
        platform::ui::ShowMessage(kPartialRefusal);
        return;
      }
    }
    text = BuildText(source, block, MakeTextForm(word.starts_with("EXPORT")));
  }
  if (text) Deliver(*text, destination);
}

// The column 1 entries of the directory table.
std::vector<std::string> ListedFiles(const std::string& table) {
  std::vector<std::string> files;
  SourceTable source(table, false);
  if (!source.Ok()) return files;
  source.ForEach(1, source.Last(), [&](int32_t, const std::string& record) {
    const std::string file = RecordCell(source.Layout(), record, 1);
    if (!file.empty()) files.push_back(file);
    return true;
  });
  return files;
}

}  // namespace

std::optional<std::string> BuildTableText(const std::string& table, const data::CellBlockRec& block,
                                          bool csvSeparators, bool fromVDisk) {
  SourceTable source(table, fromVDisk);
  if (!source.Ok()) return std::nullopt;
  return BuildText(source, block, MakeTextForm(csvSeparators));
}

void CopyTextToClipboard(const std::string& text) { platform::ui::CopyToClipboard(text); }

void SaveTextAs(const std::string& text) {
  if (const std::optional<ChosenFile> file = AskFileName(kTextFileTitle, kTextFilter, "")) {
    // The text filter and the CSV filter give a name their extension; any
    // other keeps the name as typed.
    const std::string name =
        file->filter == 1 ? WithDefaultExt(file->name, "TXT")
        : file->filter == 2 ? WithDefaultExt(file->name, "CSV")
                            : file->name;
    data::WriteStringToFile(name, text);
  }
  FocusInputLine();
}

void SaveTableCopyAs(const std::string& table) {
  if (table.empty()) return;
  if (!data::RoleCanEdit(data::CurrentDocument.ScreenMode)) {
    platform::ui::ShowMessage(kReadOnly);
    return;
  }
  const bool in_memory = data::TableOnVDisk(table);
  const std::string start = platform::from_system_path(platform::to_system_path(platform::current_dir())) + "/";
  const std::optional<ChosenFile> file = AskFileName(kTableCopyTitle, kTableFilter, start);
  if (file) {
    const std::string target = WithDefaultExt(file->name, "TLK");
    if (data::FullPathUpper(data::DataFileName(table)) == data::FullPathUpper(target)) {
      platform::ui::ShowMessage(kOntoItself);
    } else if (ReservedTarget(target)) {
      platform::ui::ShowMessage(kReservedTarget);
    } else {
      SourceTable source(table, in_memory);
      if (source.Ok()) WriteTableCopy(source, target);
    }
  }
  FocusInputLine();
}

void ExportTableFileToCsv(const std::string& fileName) {
  if (data::ErrorPending() || !data::FileExistsStr(fileName) ||
      data::UpperCaseStr(data::ExtractFileExtStr(fileName)) != "TLK")
    return;
  SourceTable source(fileName, false);
  if (source.Ok()) WriteCsv(source, CsvTarget(fileName));
}

void ExportOpenTableToCsv(const std::string& table) {
  if (data::ErrorPending() || !data::VDiskContains(table)) return;
  SourceTable source(table, true);
  if (source.Ok()) WriteCsv(source, CsvTarget(table));
}

void DeleteOldAccountingCsv(const std::string& folder) {
  std::vector<std::string> names;
  for (int k = 1; k <= 5; ++k) names.push_back("R18_" + std::to_string(k) + ".CSV");
  names.push_back("F.CSV");
  names.push_back(data::StripFileExtStr(data::clients::kFile) + ".CSV");  // as the clients' export names it
  for (const std::string& name : names) platform::delete_file(folder + "\\" + name);
}

void ListFolderIntoTable(const std::string& name, int32_t which) {
  data::CreateDirectoryTable(name, which == 2 ? data::RegsDirName : data::ReportsDirName);
}

void ExportAllTables(int32_t which) {
  const std::string kept_table = data::BrowserTableName;
  // The folder offered is made when it does not exist yet, so that taking the
  // offer works (a failure is ignored: the check below then says so).
  if (!CsvExportDir.empty() && !data::DirExistsStr(CsvExportDir)) platform::make_dir(CsvExportDir);
  const std::optional<std::string> folder = AskFolder(
      "Износ на всички"_cp, "Пътека за Износ (CSV-текстове)"_cp + "\r\n" + "в коя директория:"_cp, CsvExportDir);
  if (!folder) return;
  if (!data::DirExistsStr(*folder)) {
    platform::ui::ShowMessage("Няма такава пътека: "_cp + *folder);
    return;
  }
  {
    ReportStateKept kept;
    BuildRegisterExtract(data::event_register::kKind, 1);
    YearlyRegisterExtract(301);
  }
  ListFolderIntoTable(kDirectoryTable, which);
  CsvExportDir = data::CutStr(*folder);
  for (const std::string& file : ListedFiles(kDirectoryTable)) ExportTableFileToCsv(file);
  data::DeleteTableFiles(kDirectoryTable);
  ExportTableFileToCsv(data::stock::kFile);
  ExportTableFileToCsv(data::clients::kFile);
  std::vector<std::string> loaded;
  for (int32_t i = 0; i < data::VDiskTableCount(); ++i)
    if (const data::VTableObj* table = data::VDiskTableAt(i)) loaded.push_back(table->Name);
  for (const std::string& table : loaded) ExportOpenTableToCsv(table);
  data::BrowserTableName = kept_table;
}

void ExportRegistersForAccounting() {
  const std::string kept_table = data::BrowserTableName;
  if (!data::DirExistsStr(data::AccountExportDirName)) platform::make_dir(data::AccountExportDirName);
  const std::optional<std::string> folder =
      AskFolder("Износ за счетоводни цели R1..R5 + KLIENTI"_cp,
                "Пътека за износ (CSV-текстове)"_cp + "\r\n" + "в коя директория:"_cp, data::AccountExportDirName);
  if (!folder) return;
  if (!data::DirExistsStr(*folder)) {
    platform::ui::ShowMessage("Няма такава директория ("_cp + *folder + ")");
    return;
  }
  CsvExportDir = data::CutStr(*folder);
  DeleteOldAccountingCsv(CsvExportDir);
  int32_t shown_view = 0;
  {
    // The set is the period's whole sales: no device, operator or payment
    // filter, and every register of a sale extracted.
    ReportStateKept kept;
    shown_view = kept.ViewId();
    ReportSerialFilter.clear();
    ReportPaymentFilter.clear();
    data::ReportOperatorFilter.clear();
    ReportPeriod.PaymentFilter = "ВСИЧКИ"_cp;
    BuildCrossRegisterReport(1, 1);
    for (data::RegisterKind kind : {4, 5, 601}) BuildRegisterExtract(kind, 1);
    for (data::RegisterKind kind : {1, 2, 3, 4, 5}) ExportTableFileToCsv(data::ReportCopyName(kind));
    ExportTableFileToCsv(data::clients::kFile);
    ExportTableFileToCsv(data::ReportCopyName(data::invoice_register::kKind));
    DeleteReportFiles();
  }
  data::BrowserTableName = kept_table;
  // The register view the browser showed lost its copy: it is built again.
  if (shown_view != 0 && !data::ErrorPending()) ShowReport(shown_view, mainwindow::BrowserViewMode);
}

void TableCopyExportCommand(const std::string& word, const std::string& destination) {
  if (word == "COPYCELL") {
    CopyCell(destination);
  } else if (word == "COPYALLTABLE" || word == "EXPORTALLTABLE" || word == "COPYCONTAINS" ||
             word == "EXPORTCONTAINS") {
    CopyBlock(word, destination);
  } else if (word == "EXPORTTILK") {
    SaveTableCopyAs(data::BrowserTableName);
  } else if (word == "EXPORTALLTABLES1") {
    ExportAllTables(1);
  } else if (word == "EXPORTALLTABLES2") {
    ExportAllTables(2);
  } else if (word == "EXPORTREGCOMPLECT") {
    ExportRegistersForAccounting();
  }
}

}  // namespace orvel::admin
