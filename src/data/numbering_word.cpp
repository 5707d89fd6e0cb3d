/*
 * Hashes a word from the environment or the build default into a settings row, and later checks a
 * typed word by hashing it too and comparing the two hashes. The row's key ties both halves
 * together. Until the row is written, a check finds nothing and fails.
 */
#include "data/numbering_word.h"

#include <cstdint>
#include <cstdlib>

#include "data/dates.h"
#include "data/entry_key.h"
#include "data/errors.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "platform/text.h"

#ifndef ORVEL_DEFAULT_NUMBERING_WORD
#define ORVEL_DEFAULT_NUMBERING_WORD "9807"
#endif

namespace orvel::data {

const std::string kNumberingWordKey = "дума за достъп до номерацията"_cp;

std::string InitialNumberingWord() {
  const char* value = std::getenv("ORVEL_NUMBERING_WORD");
  // Blanks alone trim to empty and so give the default.
  const std::string word = value ? TrimStr(platform::utf8_to_cp1251(value)) : std::string();
  return word.empty() ? std::string(ORVEL_DEFAULT_NUMBERING_WORD) : word;
}

void WriteNumberingWord() {
  if (ErrorPending()) return;
  const std::string hash = HashEntryKey(InitialNumberingWord());
  std::string date, time;
  GetDateTimeStrs(0, date, time);
  if (!VDiskOpenTable(general_settings::kFile)) return;
  VTableObj& t = *CurrentVTable;
  // Blanks the record first, so cells not set below hold spaces.
  t.FillBuffer(' ');
  t.PutCell(settings_table::kName, kNumberingWordKey);
  t.PutCell(settings_table::kValue, hash);
  t.PutCell(settings_table::kStarted, date);
  t.WriteRecord(t.LastRecord + 1);
  VDiskPopCurrent();
}

bool NumberingWordMatches(const std::string& typed) {
  int32_t row = 0;
  std::string stored;
  if (!VDiskLookup(kNumberingWordKey, general_settings::kFile, settings_table::kName, settings_table::kValue, row, stored)) return false;
  stored = TrimStr(stored);
  // Tested before the comparison, so an empty cell can never equal an empty hash result.
  if (row <= 0 || stored.empty()) return false;
  return HashEntryKey(typed) == stored;
}

}  // namespace orvel::data
