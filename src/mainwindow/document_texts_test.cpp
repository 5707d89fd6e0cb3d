/*
 * Sets fields of the global CurrentDocument and the tax settings directly, then compares the texts
 * derived from them, with no store or hooks involved.
 */
#include "mainwindow/document_texts.h"

#include <gtest/gtest.h>

#include "data/lookups.h"
#include "data/settings.h"
#include "mainwindow/document.h"
#include "platform/text.h"

namespace orvel::mainwindow {
namespace {

TEST(DocumentTexts, OnlyOpenAndServiceDocumentsMayBeEdited) {
  struct Case {
    std::string type;
    bool editable;
  } cases[] = {{"0", true}, {"3", true}, {"4", true}, {"7", true}, {"1", false},
               {"2", false}, {"6", false}, {"5", false}, {"", false}};
  for (const Case& c : cases) {
    CurrentDocument.DocType = c.type;
    EXPECT_EQ(IsNonFiscalDocument(), c.editable) << "'" << c.type << "'";
  }
}

TEST(DocumentTexts, NumberKeyAndLineOfTheCurrentDocument) {
  struct Case {
    int32_t part, group;
    std::string key, line;
  } cases[] = {{12, 3005, "0012_3005", "0004567 0012_3005"}, {0, 0, "", "0004567 "}, {0, 7, "0000_0007", "0004567 0000_0007"}};
  for (const Case& c : cases) {
    CurrentDocument.PartNumber = c.part;
    CurrentDocument.GroupCode = c.group;
    std::string key, line;
    DocNumberText(key);
    LineWithDocNumber("4567", line);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(line, c.line);
  }
}

TEST(DocumentTexts, TaxGroupLabelShowsOnlyAGroupOtherThanTheEntryGroup) {
  data::DefaultTaxGroup = "Б"_cp;
  data::EntryTaxGroup = "Б"_cp;
  // Rates follow the letter order. Group 4010 picks the fourth, "9%", whose own percent sign must
  // not be doubled, and 1000 picks the first, "0". Group 0 falls back to the default group.
  data::TaxGroupRates = {"0", "20", "20", "9%", "0", "0", "0", "0"};
  struct Case {
    int32_t group;
    std::string label;
  } cases[] = {{0, ""}, {2001, ""}, {4010, "Дан.Група:Г (9%)"_cp}, {1000, "Дан.Група:А (0%)"_cp}};
  for (const Case& c : cases) {
    CurrentDocument.GroupCode = c.group;
    // The placeholder shows that an empty label was really written.
    std::string label = "?";
    TaxGroupLabel(label);
    EXPECT_EQ(label, c.label) << c.group;
  }
}

}  // namespace
}  // namespace orvel::mainwindow
