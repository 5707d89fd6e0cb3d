// The text form of a combined payment, which the payment dialogs write and the
// save dialog, the receipt, the working registers and the A4 documents read:
// parts separated by blanks, each a payment kind name (VIDOVE_PLASHTANIA.TLK
// column 1, a name without blanks), ":" and the amount as a decimal number
// ("БРОЙ:30 КАРТА:70"). Texts are Windows-1251.
#pragma once

#include <string>
#include <vector>

namespace orvel::mainwindow {

// The blank-separated parts of the text, in order (runs of blanks separate
// like one; no empty part).
std::vector<std::string> SplitPaymentParts(const std::string& parts);

// The part split at its first ":": name := the text before it, amount := the
// text after it as a number (0 when it is not one); letter := the payment
// kind's code of the name (data::PaymentKindCode; the character 0 for a name
// no payment kind has). A part without ":" is all name, with the amount 0.
void ParsePaymentPart(const std::string& part, char& letter, double& amount, std::string& name);

// The sum of the amounts of every part whose text after its ":" reads as a
// number; a part without ":" adds nothing.
double PaymentPartsSum(const std::string& parts);

// How many parts are cash: the letter "P", or a name no payment kind has.
int CashPaymentPartCount(const std::string& parts);

// The three words of SplitInThree (at most 255 characters each).
extern std::string SplitPart1;
extern std::string SplitPart2;
extern std::string SplitPart3;

// SplitPart1 .. SplitPart3 := the first three blank-separated words of the
// upper-cased text (empty where it has fewer); further words are dropped.
void SplitInThree(const std::string& text);

}  // namespace orvel::mainwindow
