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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Kinds 1..5 are written as their one digit in names.
bool is_item_or_sales_kind(RegisterKind kind) { return kind >= sales_register::kKind && kind <= annulled_register::kKind; }

std::string kind_digit(RegisterKind kind) { return std::string(1, static_cast<char>('0' + kind)); }

std::string in_reports(const std::string& stem) {
  return DataFileName(ReportsDirName + "\\" + stem);
}

void make_reports_dir() { platform::make_dir(ReportsDirName); }

// The period part of a period file's name: the whole YYMM text for a monthly
// register, its first two characters for a yearly one; empty when the text is
// not of that form.
std::string period_part(const std::string& period, bool yearly) {
  const std::size_t len = yearly ? 2 : 4;
  if (period.size() < len || (!yearly && period.size() != len)) return {};
  if (!std::all_of(period.begin(), period.begin() + static_cast<std::ptrdiff_t>(len), is_digit)) return {};
  return period.substr(0, len);
}

}  // namespace

std::string RegisterFileName(const std::string& period, RegisterKind kind) {
  std::string stem;
  bool yearly = false;
  if (is_item_or_sales_kind(kind)) {
    stem = "R18_" + kind_digit(kind);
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
  const std::string part = period_part(period, yearly);
  if (part.empty()) return {};
  return DataFileName(RegsDirName + "\\" + stem + "_" + part);
}

std::string CurrentRegisterFileName(RegisterKind kind) {
  std::string period, unused;
  GetDateTimeStrs(1, period, unused);
  return RegisterFileName(period, kind);
}

std::string CurrentLogFileName() { return CurrentRegisterFileName(200); }

bool IsValidOperatorCode(int32_t operatorCode) {
  return operatorCode >= kMinOperatorCode && operatorCode <= kMaxOperatorCode;
}

std::string WorkFilePrefix(char letter, int32_t operatorCode) {
  if (!IsValidOperatorCode(operatorCode)) return {};
  return std::string(1, letter) + IntToStrZeroPad(operatorCode, 3);
}

std::string OperatorWorkFile(RegisterKind kind, const std::string& prefixU,
                             const std::string& prefixN, const std::string& prefixF) {
  // Without its prefix a name would be shared by nobody in particular.
  auto named = [](const std::string& prefix, const std::string& suffix) {
    return prefix.empty() ? std::string() : DataFileName(prefix + suffix);
  };
  if (is_item_or_sales_kind(kind)) return named(prefixU, "_18_" + kind_digit(kind));
  switch (kind) {
    case service_register::kKind: return named(prefixN, "_101");
    case orders_register::kKind: return DataFileName("UD_18_X_SAMPLE");
    case invoice_register::kKind: return named(prefixF, "_601");
    default: return {};
  }
}

std::string RegisterSampleFile(RegisterKind kind) {
  if (is_item_or_sales_kind(kind)) return DataFileName("UD_18_" + kind_digit(kind) + "_SAMPLE");
  switch (kind) {
    case service_register::kKind: return DataFileName("U_NF_SAMPLE");
    case event_register::kKind: return DataFileName("LOG_SAMPLE");
    case orders_register::kKind: return DataFileName("UD_18_X_SAMPLE");
    case invoice_register::kKind: return DataFileName("UF_SAMPLE");
    default: return {};
  }
}

std::string ReportCopyName(RegisterKind kind) {
  make_reports_dir();
  if (is_item_or_sales_kind(kind)) return in_reports("R18_" + kind_digit(kind));
  switch (kind) {
    case service_register::kKind: return in_reports("RN");
    case 102: return in_reports("PAYMENT_REPORT");
    case event_register::kKind: return in_reports("LOG");
    case cash_register::kKind: return in_reports("TURN");
    case orders_register::kKind: return in_reports("EXRQ");
    case invoice_register::kKind: return in_reports("F");
    default: return {};
  }
}

std::string TempReportName(RegisterKind kind) {
  make_reports_dir();
  if (is_item_or_sales_kind(kind)) return in_reports("TR18_" + kind_digit(kind));
  switch (kind) {
    case service_register::kKind: return in_reports("TRN");
    case 102: return in_reports("TPAYMENT_REPORT");
    case event_register::kKind: return in_reports("TLOG");
    case invoice_register::kKind: return in_reports("TF_601");
    default: return {};
  }
}

std::string ExtractTableFileName() { return in_reports("IZVADKA"); }

std::string TempTableName() {
  make_reports_dir();
  return in_reports("TEMPTABLE");
}

int32_t OperatorDeviceCode(int32_t operatorCode) {
  int32_t row = 0;
  std::string cell;
  VDiskLookup(IntToShortStr(operatorCode), operators::kFile, operators::kCode, operators::kDeviceCode, row, cell);
  if (row <= 0) return 0;
  const char* first = cell.data();
  const char* last = first + cell.size();
  const char* end = std::find_if_not(first, last, is_digit);
  int32_t code = 0;
  // No digits, or more than an int32 holds: no number.
  if (std::from_chars(first, end, code).ec != std::errc()) return 0;
  return code;
}

std::string OperatorWorkFile(RegisterKind kind, const DocumentRec& document) {
  return OperatorWorkFile(kind, document.WorkPrefixU, document.WorkPrefixN, document.WorkPrefixF);
}

void LoadOperator(DocumentRec& document, int32_t operatorCode) {
  document.OperatorCode = operatorCode;
  document.DeviceOperatorCode = OperatorDeviceCode(operatorCode);
  document.WorkPrefixU = WorkFilePrefix('U', operatorCode);
  document.WorkPrefixN = WorkFilePrefix('N', operatorCode);
  document.WorkPrefixF = WorkFilePrefix('F', operatorCode);
}

}  // namespace orvel::data
