#include "RarDecoder.h"

// The unrar headers must see the same configuration the library was built
// with (RARDLL, RAR_SMP, large files); CMake passes it for this file only.
#include <unrar/rar.hpp>

#include <cstring>

namespace Torvu {

namespace {

// The library's decoder pulls its input through a File, which it also casts
// to Archive to consult the archive's command data and position. This
// Archive serves the packed bytes of one entry from memory instead, so the
// decoder never touches the disk and never reads past what the walk checked.
class PackedSource : public Archive {
public:
    PackedSource() : Archive(nullptr), data(nullptr), size(0), position(0) {}

    void Set(const unsigned char* bytes, size_t count)
    {
        data = bytes;
        size = count;
        position = 0;
    }

    int Read(void* destination, size_t count) override
    {
        size_t left = size - position;
        if (count > left) {
            count = left;
        }
        std::memcpy(destination, data + position, count);
        position += count;
        return (int)count;
    }

    bool IsOpened() override { return true; }
    void Seek(int64 offset, int method) override {}
    int64 Tell() override { return (int64)position; }
    bool Close() override { return true; }

private:
    const unsigned char* data;
    size_t size;
    size_t position;
};

// Holds a password for the library and wipes every copy of it on the way out.
class PasswordHolder {
public:
    explicit PasswordHolder(const char* password)
    {
        CharToWide(password, wide, ASIZE(wide));
        secret.Set(wide);
        cleandata(wide, sizeof wide);
    }
    ~PasswordHolder() { secret.Clean(); }

    SecPassword* Get() { return &secret; }

private:
    wchar wide[MAXPASSWORD_RAR];
    SecPassword secret;
};

const int storeMethod = 0x30;
const size_t windowSize = 0x100000;

} // namespace

struct RarDecoder::Impl {
    ComprDataIO io;
    PackedSource source;
    Unpack* unpack = nullptr;
    CryptData storedCipher;

    ~Impl() { delete unpack; }
};

RarDecoder::RarDecoder() : impl(new Impl) {}

RarDecoder::~RarDecoder()
{
    delete impl;
}

bool RarDecoder::BeginStored(const char* password)
{
    PasswordHolder secret(password);
    return impl->storedCipher.SetCryptKeys(false, CRYPT_RAR20, secret.Get(), nullptr, nullptr, 0, nullptr, nullptr);
}

void RarDecoder::DecryptStored(unsigned char* data, size_t size)
{
    impl->storedCipher.DecryptBlock(data, size & ~(size_t)CRYPT_BLOCK_MASK);
}

bool RarDecoder::Decode(const unsigned char* packed, size_t packedSize, int unpackVersion, int method,
                        bool continueSolid, const char* password, unsigned char* output, size_t unpackedSize)
{
    try {
        if (method == storeMethod) {
            // Stored entries bypass the decoder and leave its window as it was.
            if (!output) {
                return true;
            }
            if (packedSize < unpackedSize) {
                return false;
            }
            if (!password) {
                std::memcpy(output, packed, unpackedSize);
                return true;
            }
            // The cipher works in place on 16-byte blocks; the packed size is padded to them.
            Array<byte> work(packedSize);
            std::memcpy(&work[0], packed, packedSize);
            PasswordHolder secret(password);
            CryptData cipher;
            if (!cipher.SetCryptKeys(false, CRYPT_RAR20, secret.Get(), nullptr, nullptr, 0, nullptr, nullptr)) {
                return false;
            }
            cipher.DecryptBlock(&work[0], packedSize & ~(size_t)CRYPT_BLOCK_MASK);
            std::memcpy(output, &work[0], unpackedSize);
            cleandata(&work[0], packedSize);
            return true;
        }

        ComprDataIO& io = impl->io;
        io.Init();
        io.EnableShowProgress(false);
        io.SetNoFileHeader(true);
        io.SetSkipUnpCRC(true);
        impl->source.Set(packed, packedSize);
        io.SetFiles(&impl->source, nullptr);
        io.SetPackedSizeToRead((int64)packedSize);
        if (output) {
            io.SetUnpackToMemory(output, (uint)unpackedSize);
        } else {
            io.SetTestMode(true);
        }
        if (password) {
            PasswordHolder secret(password);
            io.SetEncryption(false, CRYPT_RAR20, secret.Get(), nullptr, nullptr, 0, nullptr, nullptr);
        }

        if (!impl->unpack) {
            impl->unpack = new Unpack(&io);
        }
        impl->unpack->Init(windowSize, continueSolid);
        impl->unpack->SetDestSize((int64)unpackedSize);
        impl->unpack->DoUnpack(unpackVersion < 20 ? 15 : 20, continueSolid);
        return io.CurUnpWrite == (int64)unpackedSize;
    } catch (...) {
        // The library reports broken data and exhausted memory by throwing.
        return false;
    }
}

} // namespace Torvu
