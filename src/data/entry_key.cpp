/*
 * Turns a typed key into the text stored for it and manages the salt this needs. The salt is
 * either made and written as hex, or read back and parsed on first use; both ways fill one
 * in-memory copy that later hashes share. Hashing normalizes the key, fetches the salt, runs
 * libsodium's password hash and packs the leading bits into base32, with an empty text on failure.
 * Code that swaps the salt file by other means must reset the copy, or the old salt stays in use.
 */
#include "data/entry_key.h"

#include <sodium.h>

#include <array>
#include <optional>

#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "platform/files.h"

namespace orvel::data {

namespace {

using Salt = std::array<unsigned char, crypto_pwhash_SALTBYTES>;

std::optional<Salt> cached_salt;

bool SodiumReady() {
  // sodium_init returns 1 when the library was already initialized, so only a negative result is a
  // failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Salt> ReadSalt() {
  // Only a fully parsed salt is cached; after a failure the next call reads the file again.
  if (cached_salt) return cached_salt;
  std::string text;
  if (!platform::read_whole_file(kEntryKeySaltFile, text)) return std::nullopt;
  text = TrimStr(TrimLongStr(text.substr(0, text.find_first_of("\r\n"))));
  Salt salt{};
  if (text.size() != salt.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < salt.size(); ++i) {
    int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    salt[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  cached_salt = salt;
  return cached_salt;
}

}  // namespace

bool CreateEntryKeySalt() {
  if (!SodiumReady()) return false;
  Salt salt;
  randombytes_buf(salt.data(), salt.size());
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : salt) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  text += "\r\n";
  if (!platform::write_file_atomic(kEntryKeySaltFile, text, platform::Durability::kDurable,
                                   platform::Privacy::kOwnerOnly))
    return false;
  // Set only after the write succeeded, so a failed write leaves the former salt in use.
  cached_salt = salt;
  return true;
}

std::string HashEntryKey(const std::string& key) {
  const std::string typed = UpperCaseStr(TrimStr(key));
  if (typed.empty() || !SodiumReady()) return {};
  const std::optional<Salt> salt = ReadSalt();
  if (!salt) return {};
  unsigned char out[crypto_pwhash_BYTES_MIN];  // the text keeps the first 75 bits
  if (crypto_pwhash(out, sizeof out, typed.data(), typed.size(), salt->data(),
                    crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                    crypto_pwhash_ALG_ARGON2ID13) != 0)
    return {};
  static const char kBase32[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string text;
  uint32_t bits = 0;
  int count = 0;
  for (unsigned char b : out) {
    if (text.size() == kEntryKeyTextLength) break;
    // Old bits fall off the top harmlessly, since only the low count bits are still unread. Nine
    // bytes give 14 characters with 2 bits over; the tenth completes the fifteenth.
    bits = (bits << 8) | b;
    count += 8;
    while (count >= 5 && text.size() < kEntryKeyTextLength) {
      text += kBase32[(bits >> (count - 5)) & 31];
      count -= 5;
    }
  }
  return text;
}

platform::Privacy TableFilePrivacy(const std::string& tableName) {
  const std::string file = ExtractFileNameStr(DataFileName(tableName));
  return file == cash_operators::kFile || file == general_settings::kFile ? platform::Privacy::kOwnerOnly
                                                                      : platform::Privacy::kShared;
}

void ResetEntryKeySalt() { cached_salt.reset(); }

}  // namespace orvel::data
