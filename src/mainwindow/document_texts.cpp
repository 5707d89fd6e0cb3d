/*
 * Derives display texts and the editable state from CurrentDocument on each call, storing nothing,
 * so a result is only as current as the record.
 */
#include "mainwindow/document_texts.h"

#include "data/lookups.h"
#include "data/settings.h"
#include "mainwindow/document.h"
#include "platform/text.h"

namespace orvel::mainwindow {

bool IsNonFiscalDocument() {
  const std::string& type = CurrentDocument.DocType;
  // The empty test comes first, so an unset type counts as not editable.
  return !type.empty() && (type[0] == '0' || type[0] == '3' || type[0] == '4' || type[0] == '7');
}

void DocNumberText(std::string& text) {
  text = data::DocNumberTextOf(CurrentDocument.PartNumber, CurrentDocument.GroupCode);
}

void LineWithDocNumber(const std::string& text, std::string& line) {
  std::string number;
  DocNumberText(number);
  line = data::LineWithDocNumberOf(text, number);
}

void TaxGroupLabel(std::string& label) {
  std::string letter;
  data::TaxGroupLetter(CurrentDocument.GroupCode, letter);
  // For group 4010 with entry group "Б" the letter is "Г", so the label is built.
  if (letter == data::EntryTaxGroup) {
    label.clear();
    return;
  }
  std::string rate;
  data::TaxGroupPercent(letter, rate);
  label = "Дан.Група:"_cp + letter + " (" + rate + "%)";
}

}  // namespace orvel::mainwindow
