// The question form (TAddPFrm).
// The small modal questions of the program, asked by one input form that takes
// one of several modes: an amount, a whole number or any text, a payment part,
// the reason of a storno, a tax group, or a yes/no confirmation. Each dialog
// function creates the form, shows it modally and frees it within the call.
// Texts are Windows-1251.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui.h"

namespace orvel::mainwindow {

namespace ui = platform::ui;

// The modes of TAddPFrm and what Edit1 must hold for OkBtn to be enabled.
enum AddPMode : int32_t {
  kModePaymentPart = 0,    // an amount the payment check accepts (cash maximum)
  kModeAmount = 1,         // a number above 0
  kModeSignedAmount = 3,   // a number other than 0
  kModeStornoReason = 4,   // anything
  kModeWholeNumber = 5,    // a whole number above 0 (trimmed)
  kModeText = 6,           // anything
  kModeTaxGroup = 7,       // anything
  kModeConfirmation = 8,   // no field
};

// The amount passed to EnterAmountDialog that asks for any amount but 0,
// negative ones included; the field then starts at 0.
inline constexpr double kAnySignAmount = -1000000.0;

// The state of CBOriginal when a text dialog was last closed with OK: the
// "Оригинал" stamp of an A4 document.
extern uint8_t OriginalChecked;

class TAddPFrm : public ui::Form {
 public:
  // The components at their design-time places; every mode starts from here.
  TAddPFrm();

  ui::ComboBox* ComboBox1;
  ui::Edit* Edit1;
  ui::Label* Label1;  // below the combo
  ui::Label* Label2;  // below the edit
  ui::CheckBox* CBOriginal;
  ui::Button* OkBtn;      // default, closes with OK
  ui::Button* CancelBtn;  // Esc, closes with Cancel

  // The mode shown.
  int32_t DialogMode = kModeText;

  // The set-up every mode begins with: the dialog font in bold on the form and
  // its controls, the captions "Да" and "Отказ", OkBtn enabled; the form as
  // wide as its caption needs in the title bar.
  void SetupCommon(const std::string& caption);
  // Enables OkBtn as the mode's rule says for the text of Edit1.
  void UpdateOkState();

  // Handlers.
  void ComboBox1Change();
  // Up and Down move the combo's selection one item back or forward, wrapping
  // round at both ends.
  void Edit1KeyDown(uint16_t& key, ui::TShiftState shift);
  void Edit1Change();
  void OkBtnClick();
};

// Mode 1, or mode 3 when amount is exactly kAnySignAmount (the field then starts
// at 0). The field starts at the amount as its shortest decimal text. On OK
// amount := the field as a number. False (amount unchanged) on Cancel.
bool EnterAmountDialog(const std::string& caption, const std::string& label, double& amount);

// Mode 5 (a whole number above 0); a proposal beginning with "*" gives mode 6
// (any text), and one ending with a further "*" offers the check box
// "Оригинал" (a lone "*" is the first mark only); both marks are taken off
// the proposal shown. On OK text := the field as typed and
// OriginalChecked := the box's state. False (text unchanged) on Cancel.
bool EnterTextDialog(const std::string& caption, const std::string& label, std::string& text);

// Mode 6 with every character shown as "*", starting empty: a word that must
// not be seen (an access word). On OK word := the field as typed; false (word
// empty) on Cancel.
bool EnterMaskedTextDialog(const std::string& caption, const std::string& label, std::string& word);

// Mode 4: the reason chosen from "E - Операторска грешка", "R - Рекламация" and
// "T - Промяна на данъчната основа" and the comment typed (it starts as "няма
// въведено"). Both results are empty unless closed with OK.
bool StornoReasonDialog(const std::string& caption, std::string& reason, std::string& comment);

// Mode 7: the tax groups А .. З with their rates, the proposal group selected;
// on OK group := the chosen item.
bool TaxGroupDialog(const std::string& caption, std::string& group);

// Mode 8: the question text with "Да" and "Отказ"; true for "Да".
bool ConfirmDialog(const std::string& caption, const std::string& text);

// Mode 0, captioned "Добави плащане": one payment part. The combo holds the
// payment kinds with cash selected, without "ВСИЧКИ" and the kinds of the
// letters "C" and "X", and, unless the current client has a name
// (data::CurrentClient), without the kinds of "N" (credit) and "V" (from an
// advance). The field starts at defaultAmount, or, when part is not empty, at
// its amount with its kind selected; it is read-only unless editable. On OK,
// when the field reads as a number above 0 and the kind's letter is "D", "N",
// "P", "V" or one of "i" .. "s": part := kind name + ":" + the trimmed field,
// and the result is true; otherwise part := empty and the result is false.
// Cancel leaves part as it was (false).
bool AddPaymentDialog(const std::string& defaultAmount, std::string& part, bool editable);

}  // namespace orvel::mainwindow
