#include "admin/install_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/hooks.h"
#include "mainwindow/hooks.h"

namespace orvel::admin {
namespace {

// Every member of the sale screen's port is filled, and so are the documents
// layer's hooks that the administration serves.
TEST(InstallHooksTest, TheAdministrationsPortIsWholeAndItServesTheDocumentsHooks) {
  InstallAdminHooks();
  EXPECT_EQ(mainwindow::MissingHooks(mainwindow::Admin), std::vector<std::string>{});
  EXPECT_TRUE(documents::BuildReportHook);
  EXPECT_TRUE(documents::StornoReasonHook);
  EXPECT_TRUE(documents::AccountingExportFolderHook);
}

}  // namespace
}  // namespace orvel::admin
