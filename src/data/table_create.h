// Creating a table's files from a list of widths or a widths text. The header
// rows (titles and rule) are written by BaseFObj::InitHeader (data/disk_table.h).
#pragma once

#include <string>

#include "data/table_file.h"

namespace orvel::data {

class BaseFObj;

// Creates the table name: columns from the widths (error 6 with the name when
// the record length would exceed 250; error 14 with the name for no width); the
// storage flags from the table's definition (DefinitionForTable); the format
// file NAME.FMT unless the table has internal format; the data file NAME.TLK
// anew with records 0 and 1 blank (record 1 in stored form, so it reads back
// blank in a scrambled table), given the protected set for a protected table,
// else the normal set. Error 13 (context: the file) on an I/O error. Does
// nothing while an error is pending. True when no error is pending afterwards.
bool CreateTable(const std::string& name, const WidthList& widths);

// Creates the data file NAME.TLK anew with records 0 and 1 blank (record 1 in
// stored form, so it reads back blank in a scrambled layout) and gives it the
// attributes when it is closed. Error 13 with the file name on an I/O error.
bool WriteBlankDataFile(const FMTObj& fmt, const std::string& name, int32_t attributes);

// Whether the data file is one of a table made again by every report (in
// REPORTS, or a report table's name): its older file is written over, not
// emptied first.
bool IsMadeByEveryReport(const std::string& dataName);

// CreateTableFiles (data/table_ops.h) with the header in place, for a layout
// made from widths (CreateTableFromWidthStr, which refuses one a table cannot
// have; a layout without columns makes nothing), the table left open in table
// to be filled (BaseFObj::OpenRemade: a report table is written over in
// place): the data file holds record 0 blank, record 1 titles and record 2
// rule (plain records, blank-padded or cut to the record length), written in
// one write. False, table closed, on an error.
bool RemakeTableWithHeader(FMTObj& fmt, const std::string& name, const std::string& titles,
                           const std::string& rule, BaseFObj& table);

// FMTObj::WriteFormatFile, except that a report table's format file (REPORTS)
// that holds the layout's text already, byte for byte, is left as it stands and
// only given the attributes WriteFormatFile gives it: a report table is made
// again by every report, most often with the layout it had.
bool WriteFormatFileOnce(FMTObj& fmt, const std::string& fileName);

// CreateTableWithTitles written as CreateTable writes its data file (a
// report table's cut to its two blank records when it is there, not
// replaced), the header records following in the same write: for a table
// made again by every report, where a crash may leave it without its header.
bool CreateTableWithTitlesInPlace(const std::string& name, const std::string& widthsText, const std::string& titles);

// ParseWidthList, then CreateTable; a flags suffix in the text is ignored (the
// flags come from the definition).
bool CreateTableFromWidthStr2(const std::string& name, const std::string& widthsText);
// The same, the table left open in table to be filled (BaseFObj::OpenRemade:
// a report table is written over in place). False, table closed, on an error.
bool RemakeTableFromWidthStr(const std::string& name, const std::string& widthsText, BaseFObj& table);

// The titles record of a layout in plain form: cell c holds the c-th of the
// comma-separated titles, trimmed and cut to the column's width; the rest is
// blank. Every table made with titles has it as its record 1.
std::string TitleRecord(const BaseFMTKit& layout, const std::string& titles);

// The same with the header in place: the data file holds record 0 blank, record
// 1 the titles (comma-separated, each trimmed and cut to its column) and record
// 2 a rule of "=", written whole by one atomic replace, so a crash leaves the
// table absent or with its whole header. Errors as CreateTable.
bool CreateTableWithTitles(const std::string& name, const std::string& widthsText, const std::string& titles);

}  // namespace orvel::data
