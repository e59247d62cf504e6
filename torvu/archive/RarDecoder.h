#pragma once

#include <cstddef>

namespace Torvu {

// The RAR 2.0 decoder and cipher of the unrar library behind a plain
// interface. One instance keeps the decoder state across the entries of a
// solid archive; it is made for one Open and thrown away after it.
class RarDecoder {
public:
    RarDecoder();
    ~RarDecoder();
    RarDecoder(const RarDecoder&) = delete;
    RarDecoder& operator=(const RarDecoder&) = delete;

    // Turns an entry's packed bytes into exactly unpackedSize bytes at output,
    // or discards them when output is null (earlier entries of a solid
    // archive). password is null when the entry is not to be decrypted.
    // Returns false when the data does not decode to that size.
    bool Decode(const unsigned char* packed, size_t packedSize, int unpackVersion, int method,
                bool continueSolid, const char* password, unsigned char* output, size_t unpackedSize);

    // A stored entry decrypted where it lies, in steps: Begin with the
    // password, then Decrypt each step (a whole number of 16-byte blocks) in
    // order, so the caller can check each step's bytes while they are warm.
    bool BeginStored(const char* password);
    void DecryptStored(unsigned char* data, size_t size);

private:
    struct Impl;
    Impl* impl;
};

} // namespace Torvu
