#include "documents/install_hooks.h"

#include <gtest/gtest.h>

#include "documents/counters.h"
#include "documents/documents_test_fixture.h"
#include "mainwindow/document.h"

namespace orvel::documents {
namespace {

using data::CurrentDocument;

class InstallHooksTest : public testing::DocumentsTest {};

TEST_F(InstallHooksTest, TheDocumentRoutinesReachTheCountersAndTheWorkingTables) {
  InstallDocumentHooks();
  device::UNPNumberText = "0000124";
  device::DocNumber = 4567;
  SuptoNumber = 88;
  ASSERT_NO_FATAL_FAILURE(data::testing::make_vtable("U007_18_3.TLK", data::RegisterWidths(3), "", {}));

  mainwindow::StartNewDocument();
  EXPECT_EQ(CurrentDocument.UNP, "DT123456-0007-0000125");
  EXPECT_FALSE(data::VDiskContains("U007_18_3.TLK"));

  mainwindow::MakeDocumentNumberText(false);
  EXPECT_EQ(CurrentDocument.DocLineText, "0004567 ");
  data::CurrentClient.Name = "ФИРМА"_cp;
  data::CurrentClient.PaymentCode = 'N';
  mainwindow::MakeDocumentNumberText(true);
  EXPECT_EQ(CurrentDocument.DocLineText, "0000089 ");
}

}  // namespace
}  // namespace orvel::documents
