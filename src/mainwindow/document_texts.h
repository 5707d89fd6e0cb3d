// The texts of the current document: whether its lines may still be edited,
// its number key and number line, and the label of its tax group.
#pragma once

#include <string>

namespace orvel::mainwindow {

// The first character of CurrentDocument.DocType is "0", "3", "4" or "7": a
// document whose lines may still be edited.
bool IsNonFiscalDocument();

// The document-number key of CurrentDocument: empty when PartNumber and
// GroupCode are both 0, else each as 4 digits joined by "_" ("0012_3005").
void DocNumberText(std::string& text);

// The first 7 characters of text right-aligned in 7 and filled with "0" on
// the left, a blank and DocNumberText; cut to 80 characters
// ("0004567 0012_3005"; with both numbers 0 the line ends in the blank).
void LineWithDocNumber(const std::string& text, std::string& line);

// Empty when the tax group of CurrentDocument.GroupCode (data::TaxGroupLetter)
// is the EntryTaxGroup setting; else "Дан.Група:" + letter + " (" + its rate
// (data::TaxGroupPercent) + "%)".
void TaxGroupLabel(std::string& label);

}  // namespace orvel::mainwindow
