#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tools {

// Writes RAR 2.0 archives of stored entries, optionally encrypted with the
// RAR 2.0 cipher and optionally behind the "UniquE!" marker. Entries keep the
// order they were added in.
class RarWriter {
public:
    struct Options {
        std::string password;   // empty: no encryption
        bool uniqueMarker = false;
        bool solid = false;      // marks the archive solid in its main header
    };

    // name uses '/' or '\\' between folders; it is stored with '\\' as RAR 2.0 does.
    void Add(const std::string& name, const std::vector<unsigned char>& bytes);

    // An entry whose bytes were packed elsewhere with a RAR 2.0 method;
    // original gives its size and CRC. continueSolid sets the flag that makes
    // the decoder carry on from the previous entry's state.
    void AddPacked(const std::string& name, const std::vector<unsigned char>& packed,
                   const std::vector<unsigned char>& original, int method, bool continueSolid);

    // The whole archive as bytes.
    std::vector<unsigned char> Build(const Options& options) const;

    // Writes Build's bytes to path; throws std::runtime_error naming the path on failure.
    void Write(const std::string& path, const Options& options) const;

private:
    struct Entry {
        std::string name;
        std::vector<unsigned char> bytes;   // the original bytes
        std::vector<unsigned char> packed;  // what is stored, unless the method is "store"
        int method;
        bool continueSolid;
    };
    std::vector<Entry> entries;
};

} // namespace Tools
