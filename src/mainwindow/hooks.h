// The main window layer's calls up into the layers above it, each a
// std::function that an upper layer (or the main window's own start-up)
// installs, and the one place where the main window installs the hooks of the
// layers below it. Each hook says what an empty one means.
#pragma once

#include <cstdint>
#include <functional>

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

// Installs every hook of the data and device layers that the main window
// provides (data/hooks.h, and the device layer's). Called once, by the first
// step of the start-up.
void install_lower_layer_hooks();

}  // namespace orvel::mainwindow
