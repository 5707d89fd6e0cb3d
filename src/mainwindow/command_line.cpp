#include "mainwindow/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "data/client_record.h"
#include "data/document_record.h"
#include "data/strings.h"
#include "mainwindow/document.h"
#include "mainwindow/hooks.h"
#include "mainwindow/main_form.h"
#include "mainwindow/payment_parts.h"
#include "mainwindow/session.h"
#include "mainwindow/startup.h"
#include "platform/process.h"
#include "platform/text.h"

namespace orvel::mainwindow {

std::string CommandLineUAP;
std::string CommandLineUOCCommand;
std::string CommandLineOrderFile;

namespace {

constexpr std::size_t kKeyText = 255;

// A SUM value of payment parts: every ";" a blank, the total their sum.
void ReadSum(const std::string& value, CommandLineKeys& keys) {
  keys.HasSum = true;
  double number = 0;
  int code = 0;
  data::StrToFloatTrim(value, number, code);
  if (code == 0) {
    keys.Total = number;
    keys.SumHasParts = false;
    return;
  }
  std::string parts = value;
  ReplaceCharInText(';', ' ', parts);
  keys.SumHasParts = true;
  keys.PaymentParts = data::CutStr(parts, kKeyText);
  keys.Total = PaymentPartsSum(keys.PaymentParts);
}

void ReadUAP(const std::string& value, CommandLineKeys& keys) {
  keys.HasUAP = true;
  std::string text = data::UpperCaseStr(value);
  keys.UAPFlag = 0;
  if (text.size() > 1 && text[0] == '=') {
    keys.UAPFlag = 1;
    text.erase(0, 1);
  }
  keys.UAP = data::CutStr(text, kKeyText);
}

// The first line of an owner-only regular file (system path); refusal := why
// it was not read.
bool ReadOwnerOnlyFirstLine(const std::string& path, std::string& line, std::string& refusal) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    refusal = "cannot open the key file " + path;
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) {
    refusal = "the key file " + path + " is not a regular file";
  } else if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    refusal = "the key file " + path + " may be read or written by others than its owner (chmod 600)";
    ok = false;
  }
  std::string bytes;
  if (ok) {
    char buffer[512];
    ssize_t n = 0;
    while (bytes.size() < 4096 && (n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
    if (n < 0) {
      refusal = "cannot read the key file " + path;
      ok = false;
    }
  }
  ::close(fd);
  if (!ok) return false;
  line = bytes.substr(0, bytes.find_first_of("\r\n"));
  return true;
}

// The key of an environment variable, or of the file another one names.
void TakeKey(const char* variable, const char* fileVariable, bool& has, std::string& key, std::string& refusal) {
  if (has) return;
  if (const char* value = std::getenv(variable); value != nullptr && *value != 0) {
    key = platform::utf8_to_cp1251(value);
    has = true;
    return;
  }
  const char* path = std::getenv(fileVariable);
  if (path == nullptr || *path == 0) return;
  std::string line, why;
  if (!ReadOwnerOnlyFirstLine(path, line, why)) {
    refusal += (refusal.empty() ? "" : "; ") + why;
    return;
  }
  key = platform::utf8_to_cp1251(line);
  has = true;
}

}  // namespace

void ReplaceCharInText(char oldChar, char newChar, std::string& text) {
  for (char& c : text)
    if (c == oldChar) c = newChar;
}

CommandLineKeys ReadCommandLineKeys(const std::vector<std::string>& params) {
  CommandLineKeys keys;
  for (std::size_t i = 0; i < params.size(); ++i) {
    std::string key, value;
    data::SplitAt(params[i], key, value, ':');
    key = data::UpperCaseStr(data::TrimStr(key));
    value = data::TrimStr(value);
    if (key == "SUM") {
      ReadSum(value, keys);
    } else if (key == "PASS") {
      keys.HasPass = true;
      keys.PassKey = i + 1 < params.size() ? params[i + 1] : std::string();
      ++i;
    } else if (key == "FN") {
      keys.OrderFile = data::CutStr(value, kKeyText);
    } else if (key == "TD") {
      int64_t n = 0;
      if (data::ReadWholeNumber(value, n) && n >= INT32_MIN && n <= INT32_MAX) keys.TD = static_cast<int32_t>(n);
    } else if (key == "UAP") {
      ReadUAP(value, keys);
    } else if (key == "UOC") {
      keys.HasUOC = true;
      keys.UOC = data::CutStr(data::UpperCaseStr(value), kKeyText);
    }
    // P is the start-up's; S1, S2, S3, C1, C2, OP, TN, WM, HA, CO and PM are
    // accepted without a use; any other key is ignored.
  }
  return keys;
}

std::string TakeEntryKeysFromEnvironment(CommandLineKeys& keys) {
  std::string refusal;
  TakeKey("ORVEL_PASS", "ORVEL_PASS_FILE", keys.HasPass, keys.PassKey, refusal);
  const bool had_uap = keys.HasUAP;
  std::string uap;
  bool has_uap = had_uap;
  TakeKey("ORVEL_UAP", "ORVEL_UAP_FILE", has_uap, uap, refusal);
  if (has_uap && !had_uap) ReadUAP(uap, keys);
  return refusal;
}

bool CashierEntryKey(const std::string& key) { return !key.empty() && EntryKeyRole(key) == 1; }

void ParseCommandLineKeys(bool firstReading) {
  std::vector<std::string> params;
  for (int i = 1; i <= platform::param_count(); ++i) params.push_back(platform::param_str(i));
  CommandLineKeys keys = ReadCommandLineKeys(params);
  if (const std::string refusal = TakeEntryKeysFromEnvironment(keys); !refusal.empty())
    std::fprintf(stderr, "Orvel: %s\n", refusal.c_str());

  if (firstReading && keys.HasSum) {
    CurrentDocument.Total = keys.Total;
    if (keys.SumHasParts) {
      CurrentDocument.PaymentParts = keys.PaymentParts;
      data::CurrentClient.PaymentCode = 'X';
    }
  }
  if (keys.HasUAP) CommandLineUAP = keys.UAP;
  if (keys.HasUOC && InteractiveMode == 0) CommandLineUOCCommand = keys.UOC;
  if (!keys.OrderFile.empty()) {
    CommandLineOrderFile = keys.OrderFile;
    InteractiveMode = 0;
  }
  if (Documents.CommandLineKeysHook) Documents.CommandLineKeysHook(keys);
  if (Admin.CommandLineKeysHook) Admin.CommandLineKeysHook(keys);

  if (firstReading && keys.HasPass && Form1) {
    // Only a cashier's key logs in; any other is refused as an unknown one.
    if (CashierEntryKey(keys.PassKey)) OperatorLogin(keys.PassKey);
    Form1->CodeEdit->SetText("");
  }
  // The keys are not kept longer than their use.
  std::fill(keys.PassKey.begin(), keys.PassKey.end(), '\0');
}

}  // namespace orvel::mainwindow
