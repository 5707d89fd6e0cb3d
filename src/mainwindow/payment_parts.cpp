/*
 * Cuts texts at blanks and reads the pieces, either as payment parts to be summed or counted, or
 * as the leading words of a line. Both uses go through WordsOf, where only the blank separates, so
 * a tab stays inside a word. The payment functions hand their results back to the caller, while
 * SplitInThree leaves its words in three globals.
 */
#include "mainwindow/payment_parts.h"

#include "data/lookups.h"
#include "data/strings.h"
#include "mainwindow/number_texts.h"

namespace orvel::mainwindow {

// Each SplitInThree call replaces all three, so a caller copies what it needs before the next one.
std::string SplitPart1;
std::string SplitPart2;
std::string SplitPart3;

namespace {

// The words of a text, separated by one blank or more.
std::vector<std::string> WordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    const std::size_t end = text.find(' ', at);
    words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    // After the last word this is npos, from which the next search finds nothing, and the loop
    // ends.
    at = end;
  }
  return words;
}

}  // namespace

std::vector<std::string> SplitPaymentParts(const std::string& parts) { return WordsOf(parts); }

void ParsePaymentPart(const std::string& part, char& letter, double& amount, std::string& name) {
  const std::size_t colon = part.find(':');
  name = data::CutStr(part.substr(0, colon));
  amount = colon == std::string::npos ? 0 : data::NumberOrZero(part.substr(colon + 1));
  letter = data::PaymentKindCode(name);
}

double PaymentPartsSum(const std::string& parts) {
  double sum = 0;
  for (const std::string& part : SplitPaymentParts(parts)) {
    const std::size_t colon = part.find(':');
    if (colon != std::string::npos) sum += data::NumberOrZero(part.substr(colon + 1));
  }
  return sum;
}

int CashPaymentPartCount(const std::string& parts) {
  int count = 0;
  for (const std::string& part : SplitPaymentParts(parts)) {
    char letter = 0;
    double amount = 0;
    std::string name;
    ParsePaymentPart(part, letter, amount, name);
    // An unknown name has the code 0 and is counted as cash.
    if (letter == data::kCashPaymentCode || letter == '\0') ++count;
  }
  return count;
}

void SplitInThree(const std::string& text) {
  const std::vector<std::string> words = WordsOf(data::UpperCaseStr(text));
  std::string* const targets[] = {&SplitPart1, &SplitPart2, &SplitPart3};
  for (std::size_t i = 0; i < 3; ++i) *targets[i] = i < words.size() ? data::CutStr(words[i]) : std::string();
}

}  // namespace orvel::mainwindow
