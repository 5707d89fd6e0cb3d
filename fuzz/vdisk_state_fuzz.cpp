// Feeds bytes to the V-disk as its state file. A damaged file must
// end in fatal error 4 (the exit handler throws instead of ending the process)
// and add nothing; a file that loads must survive its tables being read whole
// and must save to an image that loads back to the same tables.
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "data/definitions.h"
#include "data/errors.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "platform/process.h"
#include "fuzz_support.h"

namespace {

using namespace orvel;
using fuzz::clear_error;

// The files live in a folder of their own, in memory; the current directory
// stays the fuzzer's, where it keeps its corpus and artifacts.
struct Setup {
  std::string state_file;
  std::string again_file;
  fuzz::FuzzFolder folder{"orvel_vdisk_fuzz"};
  fuzz::InMemoryFiles files{folder.path, {data::kVDiskStateFile, "AGAIN.SET"}};
  Setup() {
    state_file = folder.path + "/" + data::kVDiskStateFile;
    again_file = folder.path + "/AGAIN.SET";
    data::CreateDefinitionRegistries();
    // Plain payloads let the fuzzer see the compared values in its input.
    data::DefaultScrambled = 0;
    data::DefaultProtected = 0;
  }
};


// Every table's stored fields in directory order.
std::string dump() {
  std::string out;
  for (int32_t i = 0; i < data::VDiskTableCount(); ++i) {
    const data::VTableObj& t = *data::VDiskTableAt(i);
    out += t.Name + '\n' + t.File.Name + '\n' + t.File.Data + '\n';
    out += std::to_string(t.Format.RecordLength) + ' ' + std::to_string(t.Format.ColumnCount) + ' ' +
           std::to_string(t.Format.Flags) + ' ' + std::to_string(t.File.Position) + ' ' +
           std::to_string(t.File.CurrentRecord) + ' ' + std::to_string(t.LastRecord) + '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static Setup setup;
  const std::string image(reinterpret_cast<const char*>(bytes), size);
  if (!setup.files.memory.put(setup.state_file, image)) ::abort();

  data::VDiskInit();
  bool loaded = false;
  try {
    loaded = data::VDiskLoadStateFrom(setup.state_file);
  } catch (const platform::ProcessExit&) {
    if (data::LastErrorCode != data::kErrFileRead || data::VDiskTableCount() != 0) ::abort();
  }
  clear_error();

  if (loaded) {
    try {
      // Read every record and cell of every table through a working copy.
      for (int32_t i = 0; i < data::VDiskTableCount(); ++i) {
        const std::string name = data::VDiskTableAt(i)->Name;
        if (!data::VDiskOpenTable(name)) continue;
        data::VTableObj& t = *data::CurrentVTable;
        std::string text;
        for (int32_t row = 0; row <= t.LastRecord; ++row) {
          t.GetRowText(row, text);
          for (int32_t col = 1; col <= t.column_count(); ++col) t.GetCell(row, col, text);
        }
        data::VDiskPopCurrent();
      }
      const std::string before = dump();
      data::VDiskSaveState(setup.again_file);
      data::VDiskInit();
      if (!data::VDiskLoadStateFrom(setup.again_file) || dump() != before) ::abort();
    } catch (const platform::ProcessExit&) {
      // Only the size limit of a save may end a run that loaded.
      if (data::LastErrorCode != data::kErrStreamOverflow) ::abort();
    }
    clear_error();
  }
  data::VDiskDone();
  return 0;
}
