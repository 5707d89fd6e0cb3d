/*
 * Installs the hooks one by one to watch the list of missing ones shrink, then checks the fatal
 * error for an empty one.
 */
#include "device/hooks.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/ui/headless/headless.h"

namespace orvel::device {
namespace {

TEST(Hooks, MissingOnesAreNamedUntilInstalled) {
  // The hooks are globals, so they are emptied first in case something set them earlier.
  OrderFileRunHook = nullptr;
  InvoiceClientHook = nullptr;
  EXPECT_EQ(MissingHooks(), (std::vector<std::string>{"OrderFileRunHook", "InvoiceClientHook"}));
  OrderFileRunHook = [] { return false; };
  EXPECT_EQ(MissingHooks(), std::vector<std::string>{"InvoiceClientHook"});
  InvoiceClientHook = [] { return InvoiceClientData{}; };
  EXPECT_TRUE(MissingHooks().empty());
}

TEST(Hooks, AMissingHookIsAFatalErrorNamingIt) {
  platform::ui::headless::expect_message("bad procedure entry InvoiceClientHook");
  EXPECT_THROW(ReportMissingHook("InvoiceClientHook"), platform::ProcessExit);
}

}  // namespace
}  // namespace orvel::device
