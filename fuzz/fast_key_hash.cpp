// The entry key's hash (data/entry_key.h) is Argon2id through libsodium's
// crypto_pwhash, tens of milliseconds and 64 MiB a key by design: every log-in
// of a fuzz input would cost more than the rest of it. This crypto_pwhash,
// compiled into the targets that log in (a symbol of the executable comes
// before libsodium's), is a keyed BLAKE2b of the key with the salt instead:
// the same key and salt still give the same text, and the key check is the
// program's.
#include <sodium.h>

#include <cstddef>

extern "C" int crypto_pwhash(unsigned char* const out, unsigned long long outlen, const char* const passwd,
                             unsigned long long passwdlen, const unsigned char* const salt, unsigned long long,
                             size_t, int) {
  return crypto_generichash(out, static_cast<size_t>(outlen), reinterpret_cast<const unsigned char*>(passwd),
                            passwdlen, salt, crypto_pwhash_SALTBYTES);
}
