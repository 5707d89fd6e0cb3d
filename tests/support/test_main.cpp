// The main of every test binary: the headless UI backend, an exit handler that
// throws ProcessExit instead of ending the process, and a check after each test
// that every dialog its script expected was shown.
#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/ui/headless/headless.h"

namespace {

class DialogScriptCheck : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { orvel::platform::ui::headless::clear_script(); }
  void OnTestEnd(const testing::TestInfo&) override {
    namespace headless = orvel::platform::ui::headless;
    if (headless::pending_expectations() > 0) {
      ADD_FAILURE() << "dialogs expected but never shown: " << headless::describe_pending();
      headless::clear_script();
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  orvel::platform::ui::headless::install();
  orvel::platform::set_exit_handler([](int status) { throw orvel::platform::ProcessExit{status}; });
  testing::UnitTest::GetInstance()->listeners().Append(new DialogScriptCheck);
  return RUN_ALL_TESTS();
}
