// Operators' entry keys are never stored in the clear: the key column of
// KASI_OPERATORI.TLK holds a 15-character text made from the upper-cased key by
// a slow keyed hash (Argon2id through libsodium's crypto_pwhash) with a salt that
// belongs to the data set. Every lookup by key hashes the typed key the same way
// and compares texts, so equality, uniqueness and the 15-character column work as
// they would with the key itself.
#pragma once

#include <string>

#include "platform/files.h"

namespace orvel::data {

// The file in the data directory that holds the data set's salt (32 hex digits).
inline const std::string kEntryKeySaltFile = "ENTRYKEY.SLT";
// The length of a stored key text.
inline constexpr std::size_t kEntryKeyTextLength = 15;

// Makes a new random salt and writes the salt file (replacing any), owner-only
// as every file that holds the salt or the hashes. False when the file cannot
// be written.
bool CreateEntryKeySalt();

// Who may read a file written with the rows of the table of that name (in any
// folder): its owner alone (kOwnerOnly) for the tables that hold hashes made
// here, the entry-key table KASI_OPERATORI.TLK and the general settings table
// (the numbering word's row, data/numbering_word.h), since whoever has the
// salt and a hash can try keys offline; kShared for every other table.
platform::Privacy TableFilePrivacy(const std::string& tableName);

// The stored text of a typed key: the key is trimmed and upper-cased, hashed with
// the data set's salt, and the first 75 bits are written in upper-case base32
// (15 characters of A..Z and 2..7). Empty when the key is empty or the data set
// has no readable salt file (so no typed key ever matches).
std::string HashEntryKey(const std::string& key);

// Forgets the salt read from the file (after the data set changes; tests).
void ResetEntryKeySalt();

}  // namespace orvel::data
