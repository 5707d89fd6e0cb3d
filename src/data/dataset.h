// The data set as a whole: the check at every start that each defined table is
// there, and the protection of the register folder.
#pragma once

#include <string>

namespace orvel::data {

// Builds the definition registries and checks that every table definition of
// type 0 has its data file in the data directory, in registry order. heading is
// "липсват таблици" when one is missing, else empty; missing names the first
// missing table as its registry position, a blank and its name ("11 STOKI.TLK").
// Creates the working folder when it does not exist.
void CheckTables(std::string& heading, std::string& missing);

// Gives the register folder the folder attribute plus the protected set (the
// normal set when the default protected flag is off).
void ProtectRegsFolder();

}  // namespace orvel::data
