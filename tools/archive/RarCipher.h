#pragma once

#include <cstddef>

namespace Tools {

// Encrypts size bytes in place with the RAR 2.0 cipher keyed by password.
// size must be a multiple of 16, the cipher's block size.
void EncryptRar20(const char* password, unsigned char* data, size_t size);

} // namespace Tools
