#include "data/dataset.h"

#include "data/data_dirs.h"
#include "data/definitions.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "platform/files.h"
#include "platform/text.h"

namespace orvel::data {

void ProtectRegsFolder() {
  int32_t set = DefaultProtected ? ProtectedAttributes : NormalAttributes;
  platform::set_file_attributes(RegsDirName, platform::kAttrDirectory | set);
}

void CheckTables(std::string& heading, std::string& missing) {
  heading.clear();
  missing.clear();
  ProtectRegsFolder();
  CreateDefinitionRegistries();
  const GeneralFileArray& registry = *TableRegistry;
  for (int32_t i = 1; i <= registry.Count && missing.empty(); ++i) {
    const TableDefRec& def = registry.Entries[i];
    if (def.Type != 0) continue;
    if (!platform::file_exists(DataFileName(def.Name))) missing = IntToShortStr(i) + " " + def.Name;
  }
  if (!missing.empty()) heading = "липсват таблици"_cp;
  platform::make_dir(WorkDirName);
}

}  // namespace orvel::data
