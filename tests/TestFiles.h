/*
 * Gives tests a folder of their own and whole-file reads and writes of bytes. A TempDir must
 * outlive the use of its paths, since its destructor deletes the folder. Write throws when its
 * stream reports an error, while Read returns no bytes for a file it cannot open, the same as for
 * an empty one.
 */
#pragma once

// Small helpers for tests that need files on disk.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace TestFiles {

using Bytes = std::vector<unsigned char>;

// A fresh folder under the system's temporary folder, removed with its files.
class TempDir {
public:
    TempDir()
    {
        static std::atomic<unsigned> serial{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                std::filesystem::temp_directory_path() /
                ("parvo-test-" + std::to_string(stamp) + "-" + std::to_string(serial++));
            // False means the name is taken, and the next serial is tried; other failures throw.
            if (std::filesystem::create_directory(candidate)) {
                path = candidate.generic_string();
                return;
            }
        }
        throw std::runtime_error("cannot make a temporary folder");
    }
    ~TempDir()
    {
        // The error_code form is used because a destructor must not throw; what cannot be removed
        // stays.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // A copy would delete the folder while the other still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

inline void Write(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

inline Bytes Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

} // namespace TestFiles
