#include "RarCipher.h"

#include <unrar/rar.hpp>

namespace Tools {

namespace {

// unrar only decrypts: its public EncryptBlock is not in the library, while the
// RAR 2.0 block encryption it is built on is, as a private member. An explicit
// template instantiation may name a private member, which lets us reach that
// routine without copying the cipher.
using BlockFunction = void (CryptData::*)(byte*);
BlockFunction EncryptBlock20();

template <BlockFunction member> struct EncryptBlock20Access {
    friend BlockFunction EncryptBlock20() { return member; }
};
template struct EncryptBlock20Access<&CryptData::EncryptBlock20>;

const size_t blockSize = 16;

} // namespace

void EncryptRar20(const char* password, unsigned char* data, size_t size)
{
    wchar wide[MAXPASSWORD_RAR];
    CharToWide(password, wide, ASIZE(wide));
    SecPassword secret;
    secret.Set(wide);
    cleandata(wide, sizeof wide);
    CryptData cipher;
    // The key set-up is the same in both directions for RAR 2.0.
    cipher.SetCryptKeys(true, CRYPT_RAR20, &secret, nullptr, nullptr, 0, nullptr, nullptr);
    secret.Clean();
    BlockFunction encrypt = EncryptBlock20();
    for (size_t offset = 0; offset + blockSize <= size; offset += blockSize) {
        (cipher.*encrypt)(data + offset);
    }
}

} // namespace Tools
