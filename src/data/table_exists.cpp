#include "data/definitions.h"

#include "data/strings.h"
#include "platform/files.h"

namespace orvel::data {

bool TableExists(const std::string& name) {
  // An empty data file counts as missing: whoever creates the table when it is
  // missing writes its first records again.
  if (platform::file_size(DataFileName(name)) <= 0) return false;
  if (platform::file_exists(FormatFileName(name))) return true;
  TableDefRec def;
  return DefinitionForTable(name, def) && !def.Widths.empty();
}

}  // namespace orvel::data
