/*
 * Holds the folder paths shared by the program and tests a file name's last folder component from
 * the text of the name alone.
 */
#include "data/data_dirs.h"

namespace orvel::data {

std::string CurrentDir;
std::string ProgramDir;
std::string CurrentDirSystem;
std::string StartDirSystem;
std::string ProgramDirSystem;

bool InFolder(const std::string& name, const std::string& folder) {
  const std::size_t slash = name.find_last_of("\\/");
  if (slash == std::string::npos || slash < folder.size()) return false;
  const std::size_t from = slash - folder.size();
  // The match must begin a whole component: for folder REGS, "XREGS\A.TLK" gives from = 1 and
  // fails on the X.
  if (from > 0 && name[from - 1] != '\\' && name[from - 1] != '/') return false;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    char c = name[from + i], f = folder[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (f >= 'a' && f <= 'z') f = static_cast<char>(f - 'a' + 'A');
    if (c != f) return false;
  }
  return true;
}

}  // namespace orvel::data
