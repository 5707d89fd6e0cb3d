// The main window layer's calls up into the layers above it, each a
// std::function that an upper layer installs, and the one place where the main
// window installs the hooks of the layers below it.
#pragma once

#include <cstdint>
#include <functional>

namespace orvel::mainwindow {

class TSGrid;

// Refreshes the main window's state help after a dialog changed InputState
// (RefreshStateHelp).
extern std::function<void()> DialogHook;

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
