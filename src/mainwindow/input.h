// The cashier's input language: the state of the input line and the small
// routines its keys share. The key handlers themselves are members of TForm1
// (main_form.h, input.cpp).
//
// InputState (startup.h) says what the screen is doing and chooses the
// key-help lines: 1 password, 25 log-in in progress, 2 code entry without a
// basket shown, 3 code entry with the basket shown, 4 stock list, 6 and 33 the
// lists of earlier documents, 8 report menu, 9 save dialog, 11 .. 13 client
// card, 14 report viewer, 15 discount dialog, 0 and 31 record editor.
#pragma once

#include <cstdint>
#include <string>

#include "mainwindow/app_idle.h"  // HiddenEntryFlag, BrowseF11Flag

namespace orvel::mainwindow {

// What the input line holds after the key being handled, as far as the help
// lines need it (at most 255 characters).
extern std::string InputBuffer;
// The text the stock list searches in the code column, the last name search of
// the stock list, the number last searched in the document list (255 each).
extern std::string StockSearchText;
extern std::string LastStockSearch;
extern std::string LastDocumentSearch;

// Set while a document is being processed (and while the code entry looks a
// code up): every key of the input line is then swallowed with a beep.
extern uint8_t BusyFlag;

// The amount an automated run gives the "a" command instead of asking (the
// UOC key); empty in an interactive run.
extern std::string CommandLineUOC;

// The program's refusal of a key: the system's default sound. BeepCount counts
// the beeps of the run.
void Beep();
extern int32_t BeepCount;

// Splits the trimmed text at the first "*", or else at the first blank:
// separator := whether there is one, quantityText := the part before it and
// code := the part after it (both trimmed); without a separator the whole text
// is the code and quantityText is empty.
void SplitQtyCode(const std::string& text, bool& separator, std::string& quantityText, std::string& code);

// The code part of an input line: the text after a quantity and "*" (the whole
// text when it has no "*").
std::string CodePartOf(const std::string& text);

// F1: HelpMemoVisible toggled, written with ReceiptDaysBack into the operator's
// screen-state row (data::operator_state::kHelp, "1 030"), the document
// parked, the store saved, HMemo shown or hidden and the window laid out and
// the basket repainted.
void ToggleHelpMemo();
// F2: the grid's row-spacing variant toggled, written with the grid font size
// into the operator's screen-state row (data::operator_state::kFont, "120"),
// the store saved, the window laid out and repainted.
void ToggleRowSpacing();

}  // namespace orvel::mainwindow
