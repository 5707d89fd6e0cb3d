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
#include "mainwindow/dialogs/temp_message.h"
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

// Why a key file was not read: for the standard error, and in Bulgarian for
// the window; both name the file, never the key.
struct KeyRefusal {
  std::string text;
  std::string shown;  // Windows-1251
  void add(const std::string& why, const std::string& shownWhy) {
    text += (text.empty() ? "" : "; ") + why;
    shown += (shown.empty() ? "" : "\r\n") + shownWhy;
  }
};

// The refusals of the start-up's reading, shown when the window opens.
std::string g_refusal_to_show;

// The first line of an owner-only regular file (system path); the refusal
// gets why it was not read.
bool ReadOwnerOnlyFirstLine(const std::string& path, std::string& line, KeyRefusal& refusal) {
  const std::string shown_file = "Файлът с ключа "_cp + platform::utf8_to_cp1251(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    refusal.add("cannot open the key file " + path, shown_file + " не може да бъде отворен"_cp);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) {
    refusal.add("the key file " + path + " is not a regular file", shown_file + " не е обикновен файл"_cp);
  } else if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    refusal.add("the key file " + path + " may be read or written by others than its owner (chmod 600)",
                shown_file + " може да се чете или променя и от други потребители (chmod 600)"_cp);
    ok = false;
  }
  std::string bytes;
  if (ok) {
    char buffer[512];
    ssize_t n = 0;
    while (bytes.size() < 4096 && (n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
    if (n < 0) {
      refusal.add("cannot read the key file " + path, shown_file + " не може да бъде прочетен"_cp);
      ok = false;
    }
  }
  ::close(fd);
  if (!ok) return false;
  line = bytes.substr(0, bytes.find_first_of("\r\n"));
  return true;
}

// The key of an environment variable, or of the file another one names.
void TakeKey(const char* variable, const char* fileVariable, bool& has, std::string& key, KeyRefusal& refusal) {
  if (has) return;
  if (const char* value = std::getenv(variable); value != nullptr && *value != 0) {
    key = platform::utf8_to_cp1251(value);
    has = true;
    return;
  }
  const char* path = std::getenv(fileVariable);
  if (path == nullptr || *path == 0) return;
  std::string line;
  if (!ReadOwnerOnlyFirstLine(path, line, refusal)) return;
  key = platform::utf8_to_cp1251(line);
  has = true;
}

// UAP from the environment (ORVEL_UAP, ORVEL_UAP_FILE) when the parameters
// gave none: read as the parameter would be.
void TakeUAP(CommandLineKeys& keys, KeyRefusal& refusal) {
  if (keys.HasUAP) return;
  std::string uap;
  bool has_uap = false;
  TakeKey("ORVEL_UAP", "ORVEL_UAP_FILE", has_uap, uap, refusal);
  if (has_uap) ReadUAP(uap, keys);
  std::fill(uap.begin(), uap.end(), '\0');
}

std::vector<std::string> Parameters() {
  std::vector<std::string> params;
  for (int i = 1; i <= platform::param_count(); ++i) params.push_back(platform::param_str(i));
  return params;
}

void ForgetKeys(CommandLineKeys& keys) {
  std::fill(keys.PassKey.begin(), keys.PassKey.end(), '\0');
  std::fill(keys.UAP.begin(), keys.UAP.end(), '\0');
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

std::string TakeEntryKeysFromEnvironment(CommandLineKeys& keys, std::string* shownRefusal) {
  KeyRefusal refusal;
  TakeKey("ORVEL_PASS", "ORVEL_PASS_FILE", keys.HasPass, keys.PassKey, refusal);
  TakeUAP(keys, refusal);
  if (shownRefusal) *shownRefusal = refusal.shown;
  return refusal.text;
}

int CommandLineParameterCount() {
  const std::vector<std::string> params = Parameters();
  CommandLineKeys keys = ReadCommandLineKeys(params);
  KeyRefusal refusal;  // said by the reading of the keys
  const bool had_uap = keys.HasUAP;
  TakeUAP(keys, refusal);
  const bool from_environment = keys.HasUAP && !had_uap;
  ForgetKeys(keys);
  return static_cast<int>(params.size()) + (from_environment ? 1 : 0);
}

void ShowKeyFileRefusal() {
  if (g_refusal_to_show.empty()) return;
  ShowTempMessage("Ключът за вход не е приет"_cp, g_refusal_to_show, true, kKeyRefusalSeconds);
  g_refusal_to_show.clear();
}

bool CashierEntryKey(const std::string& key) { return !key.empty() && EntryKeyRole(key) == 1; }

void ParseCommandLineKeys(bool firstReading) {
  CommandLineKeys keys = ReadCommandLineKeys(Parameters());
  std::string shown_refusal;
  if (const std::string refusal = TakeEntryKeysFromEnvironment(keys, &shown_refusal); !refusal.empty())
    std::fprintf(stderr, "Orvel: %s\n", refusal.c_str());
  if (firstReading) g_refusal_to_show = shown_refusal;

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
  ForgetKeys(keys);
}

}  // namespace orvel::mainwindow
