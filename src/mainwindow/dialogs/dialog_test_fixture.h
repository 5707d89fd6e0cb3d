// Test support for the dialog tests of this folder: a temporary data folder
// whose in-memory store holds the payment kinds the payment dialogs offer.
#pragma once

#include "data/lookups.h"
#include "data/vdisk.h"
#include "platform/text.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::mainwindow::testing {

class DialogTest : public data::testing::TempDirTest {
 protected:
  void SetUp() override {
    data::testing::TempDirTest::SetUp();
    data::VDiskInit();
    data::InitTableKinds();
    // name, code, maximum, active
    data::testing::make_vtable(data::payment_kinds::kFile, "12,5,10,2,10,10,10", "плащане,код,макс.,а."_cp,
                               {{"БРОЙ"_cp, "P", "5000", "1"},
                                {"КАРТА"_cp, "D", "300", "1"},
                                {"КОМБИНИРАНО"_cp, "X", "800", "1"},
                                {"КРЕДИТ"_cp, "N", "5000", "1"},
                                {"АВАНС"_cp, "V", "5000", "1"},
                                {"ЧЕК"_cp, "C", "100", "1"},
                                {"k_Карта"_cp, "k", "500", "1"},
                                {"ВАУЧЕР"_cp, "t", "100", "1"},
                                {"VISA", "i", "500", "0"},
                                {"ВСИЧКИ"_cp, ".", "", "1"}});
  }
  void TearDown() override {
    data::VDiskDone();
    data::testing::TempDirTest::TearDown();
  }
};

}  // namespace orvel::mainwindow::testing
