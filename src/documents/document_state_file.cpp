/*
 * Turns the progress of the current document into one text line, writes it to disk and reads it
 * back with strict checks. The write functions take a snapshot of CurrentDocument, put in the
 * device's values where the stage has them, and replace the file. Reading reverses the same field
 * order, so DocumentStateLine and ParseDocumentState must change together. The stage decides how
 * many fields a line has.
 */
#include "documents/document_state_file.h"

#include <algorithm>
#include <climits>

#include "data/document_record.h"
#include "data/strings.h"
#include "documents/text_fields.h"
#include "platform/files.h"
#include "platform/text.h"

namespace orvel::documents {

namespace {

using data::CurrentDocument;

// Cumulative counts: closing adds 4 fields to the first 6, and committing adds 10 more.
constexpr std::size_t kBaseFields = 6;
constexpr std::size_t kClosedFields = 10;
constexpr std::size_t kCommittingFields = 20;

// The percent sign is escaped as well, so that a text already containing "%2C" reads back
// unchanged. For example "5%,A" becomes "5%25%2CA".
std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '%') out += "%25";
    else if (c == ',') out += "%2C";
    else out += c;
  }
  return out;
}

// Accepts just the two codes escape() produces, in upper case; on failure out holds the part
// decoded so far.
bool unescape(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // At the end of the text substr returns fewer than two characters, so a cut-off code matches
    // neither case and is refused.
    const std::string code = text.substr(i + 1, 2);
    if (code == "25") out += '%';
    else if (code == "2C") out += ',';
    else return false;
    // Skips the two code characters; the loop's own increment passes the percent sign.
    i += 2;
  }
  return true;
}

// A whole number, optionally negative, of at most 10 digits.
bool ParseInt(const std::string& text, int32_t& n) {
  const std::size_t digits_at = !text.empty() && text[0] == '-' ? 1 : 0;
  // The digit limit keeps stoll within 64 bits, so it can't throw. 9999999999 passes here and is
  // refused by the 32-bit range check below. n is left untouched on failure.
  if (text.size() <= digits_at || text.size() - digits_at > 10) return false;
  if (!std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits_at), text.end(),
                   [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int64_t v = std::stoll(text);
  if (v < INT32_MIN || v > INT32_MAX) return false;
  n = static_cast<int32_t>(v);
  return true;
}

// Keeps empty fields, since a field's position gives its meaning: "a,,b" gives three fields, and
// an empty line gives one empty field.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = line.find(',', at);
    fields.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) return fields;
    at = comma + 1;
  }
}

bool WriteState(DocumentStage stage) { return WriteDocumentState(DocumentStateOfCurrent(stage)); }

bool WriteDeviceEnd(DocumentStage stage, int32_t deviceDocNumber, const std::string& unp,
                      const std::string& closeDate, const std::string& closeTime) {
  // The snapshot first fills the device fields from CurrentDocument; the values passed in then
  // replace them, while the document's own number and UNP stay as they were.
  DocumentState state = DocumentStateOfCurrent(stage);
  state.DeviceDocNumber = deviceDocNumber;
  state.DeviceUNP = unp;
  state.CloseDate = closeDate;
  state.CloseTime = closeTime;
  return WriteDocumentState(state);
}

}  // namespace

bool CommitProgress::done(data::RegisterKind kind) const {
  return std::find(Done.begin(), Done.end(), kind) != Done.end();
}

// Commit keeps its defaults here, so a caller that wants a kCommitting state must fill it in
// afterwards.
DocumentState DocumentStateOfCurrent(DocumentStage stage) {
  DocumentState state;
  state.Stage = stage;
  state.OperatorCode = CurrentDocument.OperatorCode;
  state.DocNumber = CurrentDocument.DocNumber;
  state.UNP = CurrentDocument.UNP;
  state.DocDate = CurrentDocument.DocDate;
  state.DocTime = CurrentDocument.DocTime;
  state.DeviceDocNumber = CurrentDocument.DocNumber;
  state.DeviceUNP = CurrentDocument.UNP;
  state.CloseDate = CurrentDocument.CloseDate;
  state.CloseTime = CurrentDocument.CloseTime;
  return state;
}

std::string DocumentStateLine(const DocumentState& s) {
  const int32_t stage = static_cast<int32_t>(s.Stage);
  std::vector<std::string> f = {data::IntToStrZeroPad(s.OperatorCode, 4),
                                data::IntToStrZeroPad(s.DocNumber, 7),
                                escape(s.UNP),
                                escape(s.DocDate),
                                escape(s.DocTime),
                                data::IntToStrZeroPad(stage, 2)};
  // Relies on the numeric order of the stages: cancelled and committing come after closed and
  // carry these fields too.
  if (s.Stage >= DocumentStage::kClosed) {
    f.push_back(data::IntToStrZeroPad(s.DeviceDocNumber, 7));
    f.push_back(escape(s.DeviceUNP));
    f.push_back(escape(s.CloseDate));
    f.push_back(escape(s.CloseTime));
  }
  if (s.Stage == DocumentStage::kCommitting) {
    const CommitProgress& c = s.Commit;
    std::string done;
    // Kinds are joined by blanks, not commas, so the list stays one field.
    for (data::RegisterKind kind : c.Done) done += (done.empty() ? "" : " ") + data::IntToShortStr(kind);
    f.push_back(data::IntToShortStr(c.Mode));
    f.push_back(data::IntToShortStr(c.Flag));
    f.push_back(data::IntToShortStr(c.Class));
    f.push_back(escape(c.DocType));
    f.push_back(c.PaymentCode ? escape(std::string(1, c.PaymentCode)) : std::string());
    f.push_back(escape(c.Period));
    f.push_back(escape(c.NumberText));
    f.push_back(done);
    // Kind 601 whose register ended at record 41 is written as "601@41". That position lets a
    // reader tell earlier records from rows of the interrupted append.
    f.push_back(c.InProgress ? data::IntToShortStr(c.InProgress) + "@" + data::IntToShortStr(c.InProgressAfter)
                             : std::string());
    f.push_back(c.SavedOnly ? "1" : "0");
  }
  std::string line;
  for (std::size_t i = 0; i < f.size(); ++i) line += (i ? "," : "") + f[i];
  return line + "\r\n";
}

// Checks run from the outside in: line ending, field count, stage, then each value. On kDamaged
// the state may already be partly filled, so callers must not use it.
StateRead ParseDocumentState(const std::string& bytes, DocumentState& state, std::string& problem) {
  state = DocumentState{};
  problem.clear();
  auto damaged = [&](const std::string& why) {
    problem = kPrinterStateFile + ": " + why;
    return StateRead::kDamaged;
  };
  // The line ending is written last, so its absence shows that the content was cut short.
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) return damaged("няма цял ред"_cp);
  const std::string line = bytes.substr(0, bytes.size() - 2);
  if (line.find_first_of("\r\n") != std::string::npos) return damaged("повече от един ред"_cp);
  const std::vector<std::string> f = SplitFields(line);
  // Must come before the stage is read from f[5].
  if (f.size() < kBaseFields) return damaged("твърде малко полета"_cp);
  int32_t stage = 0;
  if (!ParseInt(f[5], stage) || stage < 1 || stage > 5) return damaged("непознат етап "_cp + f[5]);
  state.Stage = static_cast<DocumentStage>(stage);
  // The count must match exactly, not just suffice: a stage 3 line with 6 or 20 fields is damaged.
  // This also makes the fixed indexes below valid.
  const std::size_t expected = stage <= 2 ? kBaseFields : stage <= 4 ? kClosedFields : kCommittingFields;
  if (f.size() != expected) return damaged("етап "_cp + f[5] + " с "_cp + data::IntToShortStr(f.size()) + " полета"_cp);
  if (!ParseInt(f[0], state.OperatorCode) || !ParseInt(f[1], state.DocNumber)) return damaged("грешно число"_cp);
  if (!unescape(f[2], state.UNP) || !unescape(f[3], state.DocDate) || !unescape(f[4], state.DocTime))
    return damaged("грешен текст"_cp);
  if (stage >= 3) {
    if (!ParseInt(f[6], state.DeviceDocNumber)) return damaged("грешен номер от ФУ"_cp);
    if (!unescape(f[7], state.DeviceUNP) || !unescape(f[8], state.CloseDate) || !unescape(f[9], state.CloseTime))
      return damaged("грешен текст"_cp);
  }
  if (stage == 5) {
    CommitProgress& c = state.Commit;
    std::string payment;
    if (!ParseInt(f[10], c.Mode) || !ParseInt(f[11], c.Flag) || !ParseInt(f[12], c.Class))
      return damaged("грешен режим на записа"_cp);
    // The payment code's length is tested after decoding, so "%2C" counts as the single character
    // it stands for.
    if (!unescape(f[13], c.DocType) || !unescape(f[14], payment) || payment.size() > 1 ||
        !unescape(f[15], c.Period) || !unescape(f[16], c.NumberText))
      return damaged("грешен текст"_cp);
    c.PaymentCode = payment.empty() ? 0 : payment[0];
    for (const std::string& word : SplitWords(f[17])) {
      int32_t kind = 0;
      if (!ParseInt(word, kind) || kind <= 0) return damaged("грешен регистър "_cp + word);
      c.Done.push_back(kind);
    }
    // An empty field leaves the defaults, InProgress 0 and InProgressAfter -1. Otherwise the kind
    // must be positive, while the record number may be negative, as in "601@-1".
    if (!f[18].empty()) {
      const std::size_t at = f[18].find('@');
      if (at == std::string::npos || !ParseInt(f[18].substr(0, at), c.InProgress) || c.InProgress <= 0 ||
          !ParseInt(f[18].substr(at + 1), c.InProgressAfter))
        return damaged("грешен текущ регистър "_cp + f[18]);
    }
    if (f[19] != "0" && f[19] != "1") return damaged("грешен знак за само запис "_cp + f[19]);
    c.SavedOnly = f[19] == "1";
  }
  return StateRead::kRead;
}

StateRead ReadDocumentState(DocumentState& state, std::string& problem) {
  state = DocumentState{};
  problem.clear();
  std::string bytes;
  // Existence is tested after a failed read, so a file that is there but unreadable is reported as
  // damaged and not mistaken for an absent one.
  if (!platform::read_whole_file(kPrinterStateFile, bytes)) {
    if (!platform::file_exists(kPrinterStateFile)) return StateRead::kNone;
    problem = kPrinterStateFile + ": "_cp + "не може да се прочете"_cp;
    return StateRead::kDamaged;
  }
  return ParseDocumentState(bytes, state, problem);
}

bool WriteDocumentState(const DocumentState& state) {
  return platform::write_file_atomic(kPrinterStateFile, DocumentStateLine(state));
}

bool WriteReceiptStarted() { return WriteState(DocumentStage::kStarted); }
bool WriteReceiptPaid() { return WriteState(DocumentStage::kPaid); }

bool WriteReceiptClosed(int32_t deviceDocNumber, const std::string& unp, const std::string& closeDate,
                        const std::string& closeTime) {
  return WriteDeviceEnd(DocumentStage::kClosed, deviceDocNumber, unp, closeDate, closeTime);
}

bool WriteReceiptCancelled(int32_t deviceDocNumber, const std::string& unp, const std::string& closeDate,
                           const std::string& closeTime) {
  return WriteDeviceEnd(DocumentStage::kCancelled, deviceDocNumber, unp, closeDate, closeTime);
}

// False can also mean that the file was deleted but flushing the folder failed. The folder is "."
// because the state file's name has no path, so both refer to the working directory.
bool RemoveDocumentState() {
  if (!platform::file_exists(kPrinterStateFile)) return true;
  return platform::delete_file(kPrinterStateFile) && platform::sync_dir(".");
}

}  // namespace orvel::documents
