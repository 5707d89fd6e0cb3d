// Start-up and shut-down of the program: the main window's creation and close
// handlers (members of TForm1, defined in startup.cpp) and the globals they set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/table_file.h"

namespace orvel::mainwindow {

// 1 when the command line has fewer than two parameters, else 0 (a UAP key
// from the environment counts as its parameter, CommandLineParameterCount).
extern uint8_t InteractiveMode;
// What the main window is doing; 1 is the password state.
extern int32_t InputState;
// The colour the device indicators are painted in while nobody is logged in.
extern int32_t IndicatorIdleColor;
// The working table of the second temporary report, in the working folder.
extern std::string TempTable2Path;
// The column layouts of the stock table, the client table and the basket.
extern std::unique_ptr<data::FMTObj> StockFormat;
extern std::unique_ptr<data::FMTObj> ClientFormat;
extern std::unique_ptr<data::FMTObj> BasketFormat;
inline const std::string BasketColumnWidths = "7,43,7,8,8,8,13";
// The design-time place of the input line; the layout restores its Top.
extern int32_t SavedEntryTop;
extern int32_t SavedEntryLeft;
// Set by the first layout of the main window.
extern uint8_t FirstLayoutDone;

// The data-directory key: for every parameter KEY:VALUE whose key is "P", changes
// to that directory when it is another one; a missing directory sets
// TerminateFlag and stops the scan. Returns the value of the last parameter
// examined ("" without parameters; a "P" value whole, as it was given).
std::string ApplyDataDirectoryKey();
// Sets CurrentDir, StartDir and ProgramDir (upper-cased) and their system copies.
void InitDirectories();
// The application's title and the caption of the main window.
void SetProgramTitle(const std::string& text);
// Removes the temporary report tables and files of one run.
void DeleteTempFiles();

// The exit status of the program after its message loop has ended: 0 for an
// orderly run, non-zero when the start failed or an error is pending.
int ProgramExitStatus();

}  // namespace orvel::mainwindow
