/*
 * Checks the installed hooks by calling the lower layers and looking at what comes back. One test
 * empties the port's members in turn and expects the start to fail with that member's name; the
 * others seed the counters or the current client and read the results through the sale screen's
 * functions and the device hook. Each test installs the hooks itself before using them.
 */
#include "documents/install_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "device/hooks.h"
#include "documents/counters.h"
#include "documents/documents_test_fixture.h"
#include "mainwindow/document.h"
#include "mainwindow/hooks.h"

namespace orvel::documents {
namespace {

using data::CurrentDocument;

class InstallHooksTest : public testing::DocumentsTest {};

// Every member of the administration's port given a routine that does nothing
// (and answers the empty value), as a started program has one there.
void fill_admin_port() {
  // A single generic lambda fits every signature; the if constexpr lets it serve the members that
  // return nothing as well.
  mainwindow::ForEachHook(mainwindow::Admin, [](const char*, auto& hook) {
    using Hook = std::remove_reference_t<decltype(hook)>;
    using Result = typename Hook::result_type;
    hook = [](auto&&...) -> Result {
      if constexpr (!std::is_void_v<Result>) return Result{};
    };
  });
}

// The port is filled whole; with any one member taken away the program's
// entry is the fatal error that names that member.
TEST_F(InstallHooksTest, TheSaleScreensPortIsWholeAndAnEmptyMemberStopsTheStart) {
  InstallDocumentHooks();
  EXPECT_EQ(mainwindow::MissingHooks(mainwindow::Documents), std::vector<std::string>{});
  // RequireWholePorts looks at the administration's port too, so it has to be filled before the
  // documents' port can pass alone.
  fill_admin_port();
  mainwindow::RequireWholePorts();
  EXPECT_EQ(data::LastErrorCode, 0);

  // The names come from the port itself, so the loop below needs no list of its own; the ASSERT
  // keeps an empty list from passing without a check.
  std::vector<std::string> names;
  mainwindow::ForEachHook(mainwindow::Documents, [&names](const char* name, const auto&) { names.push_back(name); });
  ASSERT_FALSE(names.empty());
  const mainwindow::DocumentsPort whole = mainwindow::Documents;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    mainwindow::ForEachHook(mainwindow::Documents, [&name](const char* member, auto& hook) {
      // One side is a std::string, so this compares the text and not the pointers.
      if (member == name) hook = nullptr;
    });
    EXPECT_EQ(mainwindow::MissingHooks(mainwindow::Documents), std::vector<std::string>{name});
    data::testing::expect_fatal(data::kErrBadProcedureEntry,
                                data::ErrorText(data::kErrBadProcedureEntry) + " DocumentsPort." + name,
                                [] { mainwindow::RequireWholePorts(); });
    // Restored each round, so that the next one has exactly one empty member.
    mainwindow::Documents = whole;
  }
  // Every empty member is named, the administration's after the documents'.
  mainwindow::Admin.StartCreditNoteHook = nullptr;
  // Emptied after the administration's member, yet expected before it in the message: the order
  // follows the ports, not the assignments.
  mainwindow::Documents.BuildUNPHook = nullptr;
  mainwindow::Documents.SuptoNumberHook = nullptr;
  data::testing::expect_fatal(data::kErrBadProcedureEntry,
                              data::ErrorText(data::kErrBadProcedureEntry) +
                                  " DocumentsPort.BuildUNPHook, DocumentsPort.SuptoNumberHook, "
                                  "AdminPort.StartCreditNoteHook",
                              [] { mainwindow::RequireWholePorts(); });
}

TEST_F(InstallHooksTest, TheDocumentRoutinesReachTheCountersAndTheWorkingTables) {
  InstallDocumentHooks();
  // The counter holds the last number used, so the new document is expected to carry 0000124 + 1 =
  // 0000125.
  device::UNPNumberText = "0000124";
  device::DocNumber = 4567;
  SuptoNumber = 88;
  // Made beforehand so that its absence after StartNewDocument shows the clearing routine was
  // reached through the port.
  ASSERT_NO_FATAL_FAILURE(data::testing::make_vtable("U007_18_3.TLK", data::RegisterWidths(3), "", {}));

  mainwindow::StartNewDocument();
  EXPECT_EQ(CurrentDocument.UNP, "DT123456-0007-0000125");
  EXPECT_FALSE(data::VDiskContains("U007_18_3.TLK"));

  // With false the text is DocNumber as it stands, 4567; with true, further down, it is
  // SuptoNumber + 1, so 88 gives 89. Both are padded to 7 digits and end in a blank.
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
  // Only this one name is looked for, since InstallDocumentHooks sets no other device hook.
  EXPECT_EQ(std::count(missing.begin(), missing.end(), "InvoiceClientHook"), 0);
  data::CurrentClient.Name = "ФИРМА ООД"_cp;
  data::CurrentClient.Recipient = "Иван Петров"_cp;
  data::CurrentClient.VATNumber = "BG123456789";
  data::CurrentClient.Bulstat = "123456789";
  data::CurrentClient.City = "София"_cp;
  // The trailing blank is deliberate input: the expected address is the city, a blank and the
  // street, with nothing after it.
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
