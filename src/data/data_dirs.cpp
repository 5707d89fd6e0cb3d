#include "data/data_dirs.h"

namespace orvel::data {

std::string CurrentDir;
std::string ProgramDir;
std::string CurrentDirSystem;
std::string StartDirSystem;
std::string ProgramDirSystem;

}  // namespace orvel::data
