// The N-18 registers by kind: the names of every table that holds a register's
// rows (the period files in REGS, the operator's working tables, the empty
// sample tables, the copies and temporaries of reports in REPORTS) and the
// preparation of a document record for an operator. The column layouts are in
// data/register_layouts.h.
//
// Every name is relative to the data directory, in the program's form (upper
// case, "\" between folders), at most 255 characters, and ends in ".TLK"; a kind
// a function does not list gives the empty name.
#pragma once

#include <cstdint>
#include <string>

#include "data/register_layouts.h"

#include "data/document_record.h"

namespace orvel::data {

// Names a register:
//   1 sales (one header row per document), 2 payments, 3 sold items,
//   4 storno items, 5 annulled items    monthly files R18_n
//   101 service sums (cash in and out)  monthly RN
//   102 payment report                  a report table only, no period file
//   200 event log                       monthly LOG
//   300 daily closures                  yearly TURN, no sample table
//   301 external orders                 yearly EXRQ
//   601 invoices                        monthly RF (report copy F)
using RegisterKind = int32_t;

// The folder into which reports collect registers; made on first use.
inline const std::string ReportsDirName = "REPORTS";

// The period file of a register in REGS. period is the month text YYMM ("2403"
// is March 2024): kinds 1..5 REGS\R18_n_YYMM.TLK, 101 REGS\RN_YYMM.TLK, 200
// REGS\LOG_YYMM.TLK, 601 REGS\RF_YYMM.TLK; the yearly kinds take the first two
// characters: 300 REGS\TURN_YY.TLK, 301 REGS\EXRQ_YY.TLK. Empty for another kind,
// and when the period is not of that form (four digits for a monthly kind, two
// leading digits for a yearly one), so that no other file can be named.
// Creates no folder.
std::string RegisterFileName(const std::string& period, RegisterKind kind);
// RegisterFileName of the current month by the local clock.
std::string CurrentRegisterFileName(RegisterKind kind);
// This month's event log: CurrentRegisterFileName(200).
std::string CurrentLogFileName();

// Operator codes run from 1 to 999, so that every operator's working tables are
// named by a prefix of exactly three digits (0 is nobody).
inline constexpr int32_t kMinOperatorCode = 1;
inline constexpr int32_t kMaxOperatorCode = 999;
bool IsValidOperatorCode(int32_t operatorCode);

// "U", "N" or "F" followed by the operator code as 3 digits with leading zeros
// ("U007"): the prefixes of an operator's working tables. Empty for a code
// outside 1 .. 999, which has no working tables.
std::string WorkFilePrefix(char letter, int32_t operatorCode);

// An operator's working table of a register, in the data directory, from that
// operator's three prefixes (the document record's WorkPrefixU, WorkPrefixN and
// WorkPrefixF): kinds 1..5 prefixU + "_18_" + kind (U007_18_3.TLK); 101 prefixN +
// "_101" (N007_101.TLK); 601 prefixF + "_601" (F007_601.TLK); 301 the shared
// UD_18_X_SAMPLE.TLK, the same for every operator. Empty when the prefix the
// kind needs is empty (nobody, or a code outside 1 .. 999).
std::string OperatorWorkFile(RegisterKind kind, const std::string& prefixU,
                             const std::string& prefixN, const std::string& prefixF);
// The same from a document record: the working table of whoever it holds.
std::string OperatorWorkFile(RegisterKind kind, const DocumentRec& document);

// The empty sample table of a register, from which its files and working
// tables are made: 1..5 UD_18_n_SAMPLE.TLK, 101 U_NF_SAMPLE.TLK, 200
// LOG_SAMPLE.TLK, 301 UD_18_X_SAMPLE.TLK, 601 UF_SAMPLE.TLK; empty for 300 and
// every other kind.
std::string RegisterSampleFile(RegisterKind kind);

// The table a report collects a register into: 1..5 REPORTS\R18_n.TLK, 101
// REPORTS\RN.TLK, 102 REPORTS\PAYMENT_REPORT.TLK, 200 REPORTS\LOG.TLK, 300
// REPORTS\TURN.TLK, 301 REPORTS\EXRQ.TLK, 601 REPORTS\F.TLK. Creates REPORTS
// first when it is missing (a failure shows later, in the table operation).
std::string ReportCopyName(RegisterKind kind);
// The report's temporary table of a register: 1..5 REPORTS\TR18_n.TLK, 101
// REPORTS\TRN.TLK, 102 REPORTS\TPAYMENT_REPORT.TLK, 200 REPORTS\TLOG.TLK, 601
// REPORTS\TF_601.TLK; empty for 300, 301 and every other kind. Creates REPORTS
// first when it is missing.
std::string TempReportName(RegisterKind kind);
// REPORTS\IZVADKA.TLK, the browser's extract table. Creates no folder.
std::string ExtractTableFileName();
// REPORTS\TEMPTABLE.TLK. Creates REPORTS first when it is missing.
std::string TempTableName();

// The operator's number inside the fiscal device: the leading digits of column 3
// of the OPERATORI.TLK row (in the in-memory store) whose column 1 is the code
// in decimal without leading zeros; 0 when there is no such row or no number.
int32_t OperatorDeviceCode(int32_t operatorCode);

// Prepares a document record for an operator: OperatorCode := operatorCode,
// DeviceOperatorCode := OperatorDeviceCode(operatorCode), and the three
// work-file prefixes WorkPrefixU, WorkPrefixN, WorkPrefixF. The record's other
// fields are left as they are.
void LoadOperator(DocumentRec& document, int32_t operatorCode);

}  // namespace orvel::data
