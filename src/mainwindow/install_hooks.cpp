// The hooks of the data and device layers that the main window provides, all
// installed here.
#include "mainwindow/hooks.h"

#include <string>

#include "data/hooks.h"
#include "device/hooks.h"
#include "device/operations.h"
#include "mainwindow/dialogs/busy_form.h"
#include "mainwindow/grid.h"
#include "mainwindow/dialogs/progress_window.h"
#include "mainwindow/startup.h"
#include "mainwindow/dialogs/temp_message.h"

namespace orvel::mainwindow {

void InstallLowerLayerHooks() {
  // The data layer's.
  data::TempMessageHook = [](const std::string& heading, const std::string& text, double seconds) {
    ShowTempMessage(heading, text, false, seconds);
  };
  data::ProgressCallback = ShowProgress;
  data::BrowserCurrentRowHook = [] { return GridViewState.CurrentRow; };
  data::BrowserOnVDiskHook = [] { return GridViewState.OnVDisk != 0; };
  data::ClosureCashAmountHook = [] { return device::DeviceSums[0]; };
  data::RegistersLockWaitHook = RegistersLockWaitRound;

  // The device layer's.
  device::OrderFileRunHook = [] { return InteractiveMode == 0; };
}

}  // namespace orvel::mainwindow
