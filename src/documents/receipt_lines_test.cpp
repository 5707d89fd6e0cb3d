// The texts and numbers a receipt's lines are sent with: the service
// receipt's two texts of a line, the department of a letter, and the refusal
// routine in an interactive run and without one.
#include <gtest/gtest.h>

#include "data/document_record.h"
#include "documents/receipt_sequence.h"
#include "documents/service_documents.h"
#include "mainwindow/basket.h"
#include "mainwindow/grid.h"
#include "mainwindow/startup.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"

namespace orvel::documents {
namespace {

TEST(ReceiptLinesTest, AServiceReceiptLineShowsQuantityUnitPriceAndValue) {
  struct Case {
    std::string name, quantity, value, first, second;
  };
  const Case cases[] = {
      {"ХЛЯБ"_cp, "2", "3.00", "ХЛЯБ"_cp + std::string(16, ' '), "2.000 x 1.50 лв. = 3.00"_cp},
      // No quantity: no unit price to divide out.
      {"ВОДА"_cp, "0", "1.00", "ВОДА"_cp + std::string(16, ' '), "0.000 x 0.00 лв. = 1.00"_cp},
      // A long name is cut to its first 20 characters.
      {"МНОГО ДЪЛГО ИМЕ НА СТОКА"_cp, "1", "2.49", "МНОГО ДЪЛГО ИМЕ НА С"_cp, "1.000 x 2.49 лв. = 2.49"_cp},
  };
  for (const Case& c : cases) {
    mainwindow::TSGrid grid;
    grid.SetCell(mainwindow::kBasketName, 1, c.name);
    grid.SetCell(mainwindow::kBasketQuantity, 1, "  " + c.quantity + "  ");
    grid.SetCell(mainwindow::kBasketValue, 1, " " + c.value);
    std::string first, second;
    ServiceReceiptLine(grid, 1, first, second);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
  }
}

TEST(ReceiptLinesTest, ADepartmentIsTheCyrillicCapitalsPlace) {
  EXPECT_EQ(DepartmentFromLetter("А"_cp), 1);
  EXPECT_EQ(DepartmentFromLetter("Б"_cp), 2);
  EXPECT_EQ(DepartmentFromLetter("Я"_cp), 32);
  for (const std::string& other : {std::string(" "), std::string("A"), "а"_cp, std::string(""), "АБ"_cp})
    EXPECT_EQ(DepartmentFromLetter(other), 0) << platform::cp1251_to_utf8(other);
}

TEST(ReceiptLinesTest, ARefusalIsABoxOnlyWhenSomebodyCanAnswerIt) {
  const std::string text = "Плащането е различно"_cp;
  mainwindow::InteractiveMode = 1;
  platform::ui::headless::expect_message(text);
  EXPECT_FALSE(RefuseDocument(text));
  platform::ui::headless::verify_script_done();
  EXPECT_EQ(LastRefusalText, text);

  mainwindow::InteractiveMode = 0;
  LastRefusalText.clear();
  EXPECT_FALSE(RefuseDocument(text));
  EXPECT_EQ(LastRefusalText, text);
}

}  // namespace
}  // namespace orvel::documents
