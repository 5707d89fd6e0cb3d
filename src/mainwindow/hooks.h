// The main window layer's calls up into the layers above it, each a
// std::function that an upper layer (or the main window's own start-up)
// installs, and the one place where the main window installs the hooks of the
// layers below it. Each hook says what an empty one means.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvel::mainwindow {

class TSGrid;

// Refreshes the main window's key-help lines; dialogs that change InputState
// run it after the change and again after restoring it (RefreshStateHelp,
// installed by the start-up with the cashier's input handling). Empty: there
// is no key help to refresh yet, and nothing is done.
extern std::function<void()> DialogHook;
// Runs DialogHook when one is installed.
void RunDialogHook();

// Called by TSGrid::Paint for each data row it draws (screen row 1 .. visible
// rows), before drawing it: copies that row's data into the page. The page's
// cells of that row are put back after the row is drawn. Installed by the
// basket and the browser for the grid they show; empty: the rows are drawn as
// the page holds them.
extern std::function<void(TSGrid& grid, int32_t screenRow)> GridRowHook;

// ---- The documents layer's routines the operator's session calls ----
// Installed by documents::InstallDocumentHooks before the main window is
// created. A hook the session needs is never passed over: an empty one where
// it is asked is fatal error 26 ("bad procedure entry") with its name, and
// MissingHooks names it.

// What the load of the document counters at a session's start found.
struct CountersLoad {
  // The device has no serial number: its counters were neither loaded nor will
  // they be saved; Message says so for the log-in to show.
  bool SerialMissing = false;
  std::string Message;
};
// The counters of the device in use, their check against it and the refusal
// of a workplace that holds another operator's unfinished sale
// (documents/counters.h: LoadCountersAndLockWorkplace). Needed.
extern std::function<CountersLoad()> LoadCountersAndLockWorkplaceHook;
// The УНП of a sequence with a separator: the device serial, the logged-in
// operator's code as 4 digits and the sequence (documents/counters.h:
// BuildUNP). Needed.
extern std::function<std::string(const std::string& sequence, const std::string& separator)> BuildUNPHook;
// Rebuilds the logged-in operator's unfinished sale (an interrupted receipt
// and the open sale kept in the working register tables) into the basket
// grid. Empty: there is nothing to recover yet, and the session starts with
// the document the operator's slot holds.
extern std::function<void(TSGrid& basket)> RecoverOpenSaleHook;

// The names of the needed hooks above that are empty, in the order above.
std::vector<std::string> MissingHooks();
// Fatal error 26 with the hook's name: a needed hook was found empty.
void report_missing_hook(const char* name);

// Installs every hook of the data and device layers that the main window
// provides (data/hooks.h, and the device layer's). Called once, by the first
// step of the start-up.
void install_lower_layer_hooks();

}  // namespace orvel::mainwindow
