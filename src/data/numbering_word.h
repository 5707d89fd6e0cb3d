// The numbering access word: the word that opens the editing of the document
// counters. It is a setting of the data set's creation (the environment's
// ORVEL_NUMBERING_WORD, else the build's default), stored only as the entry
// keys' salted hash (data/entry_key.h) in a row of the general settings table
// TABLICA_NASTROIKI.TLK: column 1 the key kNumberingWordKey, column 2 the hash,
// column 3 the date it was written. The settings load does not read the row.
#pragma once

#include <string>

namespace orvel::data {

// The settings key of the row.
extern const std::string kNumberingWordKey;

// The word a new data set gets: ORVEL_NUMBERING_WORD (trimmed) when it is set
// and not empty, else the build default (ORVEL_DEFAULT_NUMBERING_WORD).
std::string InitialNumberingWord();

// Appends the row with the hash of InitialNumberingWord() to the general
// settings table in the in-memory store. Run once by the data-set creation,
// after the entry keys' salt exists; the caller saves the store.
void WriteNumberingWord();

// Whether typed is the data set's numbering word: its hash equals the stored
// one. False when the data set holds no such row, or no usable salt.
bool NumberingWordMatches(const std::string& typed);

}  // namespace orvel::data
