#include "documents/install_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/hooks.h"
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

TEST_F(InstallHooksTest, TheDeviceInvoiceBlockIsTheCurrentClient) {
  InstallDocumentHooks();
  const std::vector<std::string> missing = device::MissingHooks();
  EXPECT_EQ(std::count(missing.begin(), missing.end(), "InvoiceClientHook"), 0);
  data::CurrentClient.Name = "ФИРМА ООД"_cp;
  data::CurrentClient.Recipient = "Иван Петров"_cp;
  data::CurrentClient.VATNumber = "BG123456789";
  data::CurrentClient.Bulstat = "123456789";
  data::CurrentClient.City = "София"_cp;
  data::CurrentClient.Address = "ул. Шипка 5 "_cp;
  const device::InvoiceClientData d = device::InvoiceClientHook();
  EXPECT_EQ(d.Name, "ФИРМА ООД"_cp);
  EXPECT_EQ(d.Recipient, "Иван Петров"_cp);
  EXPECT_EQ(d.VatNumber, "BG123456789");
  EXPECT_EQ(d.Bulstat, "123456789");
  EXPECT_EQ(d.Address, "София ул. Шипка 5"_cp);
}

}  // namespace
}  // namespace orvel::documents
