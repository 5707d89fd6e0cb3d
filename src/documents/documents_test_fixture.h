// Test support for the documents layer: a small data set in a temporary data
// directory (payment kinds, operators, an empty counters table), the settings
// of one workplace with a 20 % tax group, operator 7 logged in on the sale
// screen, and a basket grid to fill.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/client_record.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/vdisk.h"
#include "device/emulator.h"
#include "device/operations.h"
#include "mainwindow/basket.h"
#include "mainwindow/grid.h"
#include "platform/text.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::documents::testing {

using data::CurrentDocument;

class DocumentsTest : public data::testing::TempDirTest {
 protected:
  void SetUp() override {
    data::testing::TempDirTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(make_data_set());
  }
  // The store emptied and the data set made anew in the current directory,
  // operator 7 logged in with a document 41 of 05.03.2024 open.
  static void make_data_set() {
    data::VDiskInit();
    data::FDSerial = "DT123456";
    data::PrinterFamily = "DATECS FP-2000";
    data::EmulatorMode = 1;
    data::VatIncluded = 1;
    data::DefaultTaxGroup = "Б"_cp;
    data::TaxGroupRates = {"0", "20", "20", "9", "0", "0", "0", "0"};
    data::SiteCode = "0001";
    data::SiteName = "офис"_cp;
    data::WorkplaceCode = "0001";
    ASSERT_NO_FATAL_FAILURE(data::testing::make_vtable(
        data::payment_kinds::kFile, "12,5,10,2,10,10,10", "плащане,код,макс.,а.,дата нач.,дата пп,дата деак."_cp,
        {{"БРОЙ"_cp, "P", "5000", "1"}, {"КАРТА"_cp, "D", "300", "1"}, {"КРЕДИТ"_cp, "N", "", "1"}}));
    ASSERT_NO_FATAL_FAILURE(data::testing::make_vtable(
        data::operators::kFile, "5,40,5,5,2,10,10,11,10", "код,име,п.код,п.пар,а.,дата акт.,дата пп,дата деакт.,роля"_cp,
        {{"7", "Иван Петров"_cp, "3", "", "1"}, {"12", "Мария Иванова"_cp, "4", "", "1"}}));
    ASSERT_NO_FATAL_FAILURE(data::testing::make_vtable(
        data::document_counters::kFile, "4,10,10,40,10,10", "сиг,унп-брояч,док-брояч,ФУ сериен No,дата нач.,дата пп"_cp, {}));
    data::LoadOperator(CurrentDocument, 7);
    CurrentDocument.ScreenMode = 1;
    CurrentDocument.DocNumber = 41;
    CurrentDocument.UNP = "DT123456-0007-0000124";
    CurrentDocument.DocDate = "05.03.2024";
    CurrentDocument.DocTime = "14:07:09";
    CurrentDocument.DocType = "0";
  }
  void TearDown() override {
    data::VDiskDone();
    data::testing::TempDirTest::TearDown();
  }

  // A basket line: its code, name, quantity, unit price and discount;
  // LineCount follows the highest row filled.
  void set_line(int32_t row, const std::string& code, const std::string& name, const std::string& quantity,
                const std::string& price, const std::string& discount = "") {
    basket.SetCell(mainwindow::kBasketCode, row, code);
    basket.SetCell(mainwindow::kBasketName, row, name);
    basket.SetCell(mainwindow::kBasketQuantity, row, quantity);
    basket.SetCell(mainwindow::kBasketPrice, row, price);
    basket.SetCell(mainwindow::kBasketDiscount, row, discount);
    if (CurrentDocument.LineCount < row) CurrentDocument.LineCount = row;
  }

  // A cell of an in-memory table.
  static std::string vcell(const std::string& table, int32_t row, int32_t col) {
    std::string text;
    data::VDiskGetCell(table, row, col, text);
    return text;
  }
  // The cell of column col (1-based, as the schema numbers the columns) of a
  // row read cell by cell.
  static const std::string& cell_at(const std::vector<std::string>& cells, int32_t col) {
    return cells.at(static_cast<std::size_t>(col - 1));
  }
  // The last record of an in-memory table; -1 when the store does not hold it.
  static int32_t last_record(const std::string& table) {
    data::VTableObj* t = nullptr;
    int32_t index = -1;
    data::VDiskFind(table, t, index);
    return t ? t->LastRecord : -1;
  }
  static std::string work_table(data::RegisterKind kind) {
    return data::OperatorWorkFile(kind, CurrentDocument);
  }

  mainwindow::TSGrid basket;
};

}  // namespace orvel::documents::testing
