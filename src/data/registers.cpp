/*
 * Builds the names of the files around the registers: period files, operators' work files,
 * samples, and report copies with their temporary versions. Each function turns a kind into a stem
 * and passes it through DataFileName; an empty result means that there is no such file, so callers
 * must test for it before opening. LoadOperator fills a document with the device code and the
 * three prefixes from which OperatorWorkFile later builds that operator's names.
 */
#include "data/registers.h"

#include <algorithm>
#include <charconv>

#include "data/data_dirs.h"
#include "data/dates.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "platform/files.h"

namespace orvel::data {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Kinds 1..5 are written as their one digit in names.
bool IsItemOrSalesKind(RegisterKind kind) { return kind >= sales_register::kKind && kind <= annulled_register::kKind; }

// Holds for one-digit kinds only: 3 gives "3", but 10 would give ':', so callers test
// IsItemOrSalesKind first.
std::string KindDigit(RegisterKind kind) { return std::string(1, static_cast<char>('0' + kind)); }

std::string InReports(const std::string& stem) {
  return DataFileName(ReportsDirName + "\\" + stem);
}

void MakeReportsDir() { platform::make_dir(ReportsDirName); }

// The period part of a period file's name: the whole YYMM text for a monthly
// register, its first two characters for a yearly one; empty when the text is
// not of that form.
std::string PeriodPart(const std::string& period, bool yearly) {
  // "2402" gives "2402" for a monthly register and "24" for a yearly one. A yearly register
  // ignores what follows the first two characters, while a monthly one refuses any length but
  // four. The size test must come before the digit test, which reads len characters.
  const std::size_t len = yearly ? 2 : 4;
  if (period.size() < len || (!yearly && period.size() != len)) return {};
  if (!std::all_of(period.begin(), period.begin() + static_cast<std::ptrdiff_t>(len), IsDigit)) return {};
  return period.substr(0, len);
}

}  // namespace

// Kind 1 with period "2402" gives the stem R18_1_2402 in the registers folder, and the yearly kind
// 300 gives TURN_24. An unknown kind or a malformed period gives an empty name.
std::string RegisterFileName(const std::string& period, RegisterKind kind) {
  std::string stem;
  bool yearly = false;
  if (IsItemOrSalesKind(kind)) {
    stem = "R18_" + KindDigit(kind);
  } else {
    switch (kind) {
      case service_register::kKind: stem = "RN"; break;
      case event_register::kKind: stem = "LOG"; break;
      case cash_register::kKind: stem = "TURN"; yearly = true; break;
      case orders_register::kKind: stem = "EXRQ"; yearly = true; break;
      case invoice_register::kKind: stem = "RF"; break;
      default: return {};
    }
  }
  const std::string part = PeriodPart(period, yearly);
  if (part.empty()) return {};
  return DataFileName(RegsDirName + "\\" + stem + "_" + part);
}

std::string CurrentRegisterFileName(RegisterKind kind) {
  std::string period, unused;
  GetDateTimeStrs(1, period, unused);
  return RegisterFileName(period, kind);
}

// 200 is the kind of the event register, so this is the monthly LOG file.
std::string CurrentLogFileName() { return CurrentRegisterFileName(200); }

bool IsValidOperatorCode(int32_t operatorCode) {
  return operatorCode >= kMinOperatorCode && operatorCode <= kMaxOperatorCode;
}

std::string WorkFilePrefix(char letter, int32_t operatorCode) {
  // An invalid code gives an empty prefix, which OperatorWorkFile in turn makes an empty name; a
  // valid 7 with 'U' gives "U007".
  if (!IsValidOperatorCode(operatorCode)) return {};
  return std::string(1, letter) + IntToStrZeroPad(operatorCode, 3);
}

// The kind selects which prefix counts: U for kinds 1 to 5, N for the service register, F for
// invoices. With "U007", kind 3 gives U007_18_3.
std::string OperatorWorkFile(RegisterKind kind, const std::string& prefixU,
                             const std::string& prefixN, const std::string& prefixF) {
  // Without its prefix a name would be shared by nobody in particular.
  auto named = [](const std::string& prefix, const std::string& suffix) {
    return prefix.empty() ? std::string() : DataFileName(prefix + suffix);
  };
  if (IsItemOrSalesKind(kind)) return named(prefixU, "_18_" + KindDigit(kind));
  switch (kind) {
    case service_register::kKind: return named(prefixN, "_101");
    // Takes no prefix: the name is the same for every operator, and the one RegisterSampleFile
    // gives for this kind.
    case orders_register::kKind: return DataFileName("UD_18_X_SAMPLE");
    case invoice_register::kKind: return named(prefixF, "_601");
    default: return {};
  }
}

std::string RegisterSampleFile(RegisterKind kind) {
  if (IsItemOrSalesKind(kind)) return DataFileName("UD_18_" + KindDigit(kind) + "_SAMPLE");
  switch (kind) {
    case service_register::kKind: return DataFileName("U_NF_SAMPLE");
    case event_register::kKind: return DataFileName("LOG_SAMPLE");
    case orders_register::kKind: return DataFileName("UD_18_X_SAMPLE");
    case invoice_register::kKind: return DataFileName("UF_SAMPLE");
    default: return {};
  }
}

// Asking for a name has a side effect: the reports folder is made first, even when the kind turns
// out to have no name.
std::string ReportCopyName(RegisterKind kind) {
  MakeReportsDir();
  if (IsItemOrSalesKind(kind)) return InReports("R18_" + KindDigit(kind));
  switch (kind) {
    case service_register::kKind: return InReports("RN");
    // 102 exists only as a report: RegisterFileName returns an empty name for it.
    case 102: return InReports("PAYMENT_REPORT");
    case event_register::kKind: return InReports("LOG");
    case cash_register::kKind: return InReports("TURN");
    case orders_register::kKind: return InReports("EXRQ");
    case invoice_register::kKind: return InReports("F");
    default: return {};
  }
}

// The leading T keeps these apart from the names of ReportCopyName, so both files of a kind can
// exist at once. The cash and orders registers have a report copy but no temporary name.
std::string TempReportName(RegisterKind kind) {
  MakeReportsDir();
  if (IsItemOrSalesKind(kind)) return InReports("TR18_" + KindDigit(kind));
  switch (kind) {
    case service_register::kKind: return InReports("TRN");
    case 102: return InReports("TPAYMENT_REPORT");
    case event_register::kKind: return InReports("TLOG");
    case invoice_register::kKind: return InReports("TF_601");
    default: return {};
  }
}

std::string ExtractTableFileName() { return InReports("IZVADKA"); }

std::string TempTableName() {
  MakeReportsDir();
  return InReports("TEMPTABLE");
}

int32_t OperatorDeviceCode(int32_t operatorCode) {
  int32_t row = 0;
  std::string cell;
  VDiskLookup(IntToShortStr(operatorCode), operators::kFile, operators::kCode, operators::kDeviceCode, row, cell);
  // 0 stands for an operator not found as well as for a cell without a usable number, so callers
  // cannot tell the two apart.
  if (row <= 0) return 0;
  const char* first = cell.data();
  const char* last = first + cell.size();
  // Only the leading digits count: "12a" gives 12, while "a12" and "-5" leave an empty range and
  // give 0.
  const char* end = std::find_if_not(first, last, IsDigit);
  int32_t code = 0;
  // No digits, or more than an int32 holds: no number.
  if (std::from_chars(first, end, code).ec != std::errc()) return 0;
  return code;
}

std::string OperatorWorkFile(RegisterKind kind, const DocumentRec& document) {
  return OperatorWorkFile(kind, document.WorkPrefixU, document.WorkPrefixN, document.WorkPrefixF);
}

// Overwrites every operator field together, so nothing of a former operator stays in the document.
// The code is stored even when it is invalid; the prefixes are then empty.
void LoadOperator(DocumentRec& document, int32_t operatorCode) {
  document.OperatorCode = operatorCode;
  document.DeviceOperatorCode = OperatorDeviceCode(operatorCode);
  document.WorkPrefixU = WorkFilePrefix('U', operatorCode);
  document.WorkPrefixN = WorkFilePrefix('N', operatorCode);
  document.WorkPrefixF = WorkFilePrefix('F', operatorCode);
}

}  // namespace orvel::data
