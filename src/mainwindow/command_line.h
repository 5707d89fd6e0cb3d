// The command-line keys: parameters written as a key word, a colon and a
// value (SUM:12.50, FN:ORDER.TXT), by which another program drives this one.
// The data-directory key P is applied on its own by the start-up; the others
// are read here, once while the main window is created and once more at the
// first idle moment of an interactive run. Keys are not case-sensitive;
// values keep their case unless said otherwise. Texts are Windows-1251.
//
// An entry key (PASS, UAP) is never logged, shown or echoed, and is taken only
// for an operator whose role is 1 (the cashier). As a parameter it is visible
// to every user of the machine, so either key can also come from the
// environment (ORVEL_PASS, ORVEL_UAP) or from a file that only its owner may
// read or write (ORVEL_PASS_FILE, ORVEL_UAP_FILE name it; the key is its first
// line); a parameter takes precedence over both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::mainwindow {

// The TD key: not 0 hides the register-report group of the report menu.
// (The report menu keeps it: admin::CommandLineTD.)

// The UAP key's text, upper-cased, without a leading "=" (255 characters).
extern std::string CommandLineUAP;
// The UOC key's text, upper-cased (255): the automation's command. Kept only
// for a run without interaction (two or more parameters); an interactive run
// never takes it, as its service deposit would take the command for its
// amount (CommandLineUOC, input.h, is that amount).
extern std::string CommandLineUOCCommand;
// The FN key's file name as given (255); empty without one.
extern std::string CommandLineOrderFile;

// What the parameters ask for.
struct CommandLineKeys {
  // SUM: a number, or payment parts (name:amount separated by ";").
  bool HasSum = false;
  double Total = 0;
  bool SumHasParts = false;
  std::string PaymentParts;  // the parts separated by one blank (255)
  // PASS: the entry key of the parameter after it (HasPass even when empty).
  bool HasPass = false;
  std::string PassKey;
  // FN: the order file, as given; empty for none.
  std::string OrderFile;
  // TD: 0 unless given as a whole number.
  int32_t TD = 0;
  // UAP: upper-cased; UAPFlag when it was longer than one character and began
  // with "=" (which is then removed).
  bool HasUAP = false;
  std::string UAP;
  uint8_t UAPFlag = 0;
  // UOC: upper-cased.
  bool HasUOC = false;
  std::string UOC;
};

// Reads the keys from the parameters (without the program's name), in order:
// a later key overrides an earlier one. Each parameter is split at its first
// ":" into key and value, both trimmed; a parameter without ":" is a key with
// an empty value. Unknown keys, P, and the accepted keys whose value is not
// used (S1, S2, S3, C1, C2, OP, TN, WM, HA, CO, PM) change nothing. PASS takes
// the next parameter whole as the entry key and skips it.
CommandLineKeys ReadCommandLineKeys(const std::vector<std::string>& params);

// The entry keys PASS and UAP from the environment or an owner-only file when
// the parameters gave none: ORVEL_PASS / ORVEL_UAP hold the key, or
// ORVEL_PASS_FILE / ORVEL_UAP_FILE name a file whose first line is the key. A
// file that is not a regular file of this user, or that its group or others
// may read or write, is refused: the key is not taken and the refusal is
// returned ("" when nothing was refused); shownRefusal, when given, gets it in
// Bulgarian (Windows-1251) for the window. The refusal names the file, never
// the key.
std::string TakeEntryKeysFromEnvironment(CommandLineKeys& keys, std::string* shownRefusal = nullptr);

// The number of parameters the run counts (InteractiveMode: fewer than two
// make an interactive run): the program's parameters, and one more for a UAP
// key taken from the environment (ORVEL_UAP, or the file ORVEL_UAP_FILE
// names) in place of the parameter UAP, which it stands for. (An entry key of
// PASS from the environment counts for nothing: the log-in of a run that
// counts as one with interaction keeps the operator's unfinished sale.)
int CommandLineParameterCount();

// How long the window shows a refused key file.
inline constexpr double kKeyRefusalSeconds = 15;
// Shows in the window, once, the refusal of a key file that the start-up's
// reading met (a self-closing message with the heading "Ключът за вход не е
// приет" and the refusal in Bulgarian); nothing when there was none. Called
// when the window is opened at the first idle moment.
void ShowKeyFileRefusal();

// The whole reading (the start-up's, and the first idle moment's with
// firstReading false, which skips PASS and SUM: they are applied once).
//  - CommandLineTD := TD (both readings).
//  - SUM (first reading): CurrentDocument.Total := the number; with payment
//    parts also CurrentDocument.PaymentParts and CurrentClient.PaymentCode "X".
//  - PASS (first reading): a key of an operator of role 1 logs in
//    (OperatorLogin) and the input line is emptied; any other key is refused
//    without a log-in.
//  - UAP: CommandLineUAP, and the save dialog's unattended answer (UAPFlag).
//  - UOC: CommandLineUOCCommand, in a run without interaction only.
//  - FN not empty: CommandLineOrderFile and the documents' OrderFileName :=
//    it, InteractiveMode := 0.
// A refused key file is reported on the standard error stream; the first
// reading's refusal is kept for ShowKeyFileRefusal.
void ParseCommandLineKeys(bool firstReading = true);

// Every occurrence of oldChar in text becomes newChar.
void ReplaceCharInText(char oldChar, char newChar, std::string& text);

// Whether the entry key belongs to an active operator of role 1 (the
// cashier), the only one an automation's key may log in.
bool CashierEntryKey(const std::string& key);

}  // namespace orvel::mainwindow
