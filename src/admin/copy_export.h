// Copy and export of the browsed table: text on the clipboard, a text file the
// user names, a copy in the program's own table format, every table as CSV
// files into a folder, and the accounting set (the register copies R18_1 ..
// R18_5, the clients and the invoices as CSV).
//
// Nothing that leaves the program this way carries a secret: the cells of the
// secret columns (admin/secret_columns.h) of every data record are asterisks
// in every text, copy and CSV file made here. A table copy or CSV file of a
// table that holds entry-key hashes elsewhere (data/entry_key.h) is owner-only.
//
// Texts are Windows-1251. Between cells of a text stands the separator: TAB,
// ";" or ","; a cell holding the separator, a double quote, CR or LF is then
// written in double quotes with its quotes doubled, so that every row of the
// table stays one line to a reader of the text. With the fixed-width form
// ("F") cells are padded to their column's width instead, and CR and LF in a
// cell become blanks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/table_ops.h"

namespace orvel::admin {

// The folder of the CSV exports (at most 255 characters); the whole-set
// exports replace it with the folder the user confirms, and it stays the
// default of the next one.
inline const std::string kDefaultCsvExportDir = "napexport";
extern std::string CsvExportDir;

// A menu word of the copy and export commands with its destination,
// "CLIPBOARD" or "TEXTFILE" (used by the cell and block copies only):
//   COPYCELL           the cursor's cell and one blank
//   COPYALLTABLE       the whole table as text; separator TAB, none with "F"
//   EXPORTALLTABLE     the same with the setting's separator (TAB, ";", ",")
//   COPYCONTAINS       the block SelectionRange as COPYALLTABLE
//   EXPORTCONTAINS     the block SelectionRange as EXPORTALLTABLE
//   EXPORTTILK         a copy in the table format (SaveTableCopyAs)
//   EXPORTALLTABLES1   ExportAllTables(1); EXPORTALLTABLES2 ExportAllTables(2)
//   EXPORTREGCOMPLECT  ExportRegistersForAccounting
// Any other word does nothing. A block copy without a valid SelectionRange
// shows "Нямя сведение за тази таблица, може да копирате цялата, но не и част
// от нея"; a block reaching beyond the table is taken within it.
void TableCopyExportCommand(const std::string& word, const std::string& destination);

// The text of a block of the table (rows and columns from 1; record 1 is the
// titles and 2 the "=" rule), read from the in-memory store or from its disk
// table: cells without their trailing blanks, the separator between the cells
// of a row, CR LF between rows and one blank at the end (a block reaching
// beyond the table is taken within it). With csvSeparators
// the setting's ";" or "," separates, else TAB; "F" gives the fixed-width form.
// Every row that is a multiple of 20 reports its progress ("Копиране"); when
// the user stops it ("Стоп"), or the text would pass 149 million characters
// ("Твърде голям текст - повече от 150 мб" is shown), nothing is returned.
std::optional<std::string> BuildTableText(const std::string& table, const data::CellBlockRec& block,
                                          bool csvSeparators, bool fromVDisk);

// Puts the text on the clipboard (platform/ui/clipboard.h).
void CopyTextToClipboard(const std::string& text);
// Asks for a file in the main form's save dialog and writes the text and a
// line end into it; a name without an extension gets ".TXT" under the text
// filter and ".CSV" under the CSV filter. The focus returns to the input line.
void SaveTextAs(const std::string& text);
// Copies the table (its in-memory content when it lives there) into a table
// file pair the user names in the save dialog (".TLK" added to a name without
// an extension; the format file beside it): the same widths, no storage
// flags, records 1 .. last. Only a role that may edit makes one; refused onto
// the table itself, into the data directory, REGS or REPORTS, and onto a name
// the table or register registry knows.
void SaveTableCopyAs(const std::string& table);

// The table file (an existing ".TLK") as CsvExportDir\NAME.CSV; rows 1 ..
// last, each line at most 255 characters, CR LF between lines. The separator
// is ";" or "," when the setting is that character, else TAB.
void ExportTableFileToCsv(const std::string& fileName);
// The table of the in-memory store of that name the same way; nothing when it
// is not loaded.
void ExportOpenTableToCsv(const std::string& table);
// Deletes R18_1.CSV .. R18_5.CSV, F.CSV and KLIENTI.CSV of the folder.
void DeleteOldAccountingCsv(const std::string& folder);
// The directory table of the reports folder (which 1) or the registers folder
// (which 2) into the table name (data::CreateDirectoryTable).
void ListFolderIntoTable(const std::string& name, int32_t which);
// Asks for a folder ("Износ на всички") and exports into it every table of the
// reports folder (which 1, after the event log and external orders reports of
// the period are made) or of the registers folder (which 2), the stock and
// client tables and every table of the in-memory store.
void ExportAllTables(int32_t which);
// Asks for a folder (ACCOUNTEXPORT made when missing) and exports into it the
// accounting set of the report period, built without any filter: R18_1.CSV ..
// R18_5.CSV, KLIENTI.CSV and F.CSV. The report copies are deleted afterwards.
void ExportRegistersForAccounting();

}  // namespace orvel::admin
