/*
 * Turns a relative name into a file below one of the root folders and hands back its whole content
 * as a memory stream. Open asks Resolve for the path; Resolve cuts the name into parts and tries
 * them against the roots in the order they were added, so an earlier root hides a later one. A
 * failed lookup, open or size check does not reach the caller as a null pointer: it gets a stream
 * of size zero instead.
 */
#include "DirectoryFileSystem.h"

#include "MemoryFile.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace Torvu {

using Halvex::Utils::String;

namespace {

bool IsFile(const std::string& path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// The entry of folder whose name equals part ignoring case, or "".
std::string FindIgnoringCase(const std::string& folder, const std::string& part)
{
    // readdir gives entries in no set order, so when two names differ only in case, which one is
    // found is up to the file system.
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (strcasecmp(entry->d_name, part.c_str()) == 0) {
                found = entry->d_name;
                break;
            }
        }
        closedir(dir);
    }
    return found;
}

} // namespace

String DirectoryFileSystem::Resolve(const String& name) const
{
    // Split on either slash; refuse anything that climbs out of the root.
    std::vector<std::string> parts;
    std::string part;
    const std::string text = name.CStr();
    if (text.empty() || text[0] == '/' || text[0] == '\\') {
        return String();
    }
    // The loop runs one step past the end so that the last part is stored too: "a/b" stores a at
    // the slash and b at i == 3.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/' || text[i] == '\\') {
            if (part == "..") {
                return String();
            }
            if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += text[i];
        }
    }
    if (parts.empty()) {
        return String();
    }
    for (int r = 0; r < roots.Count(); ++r) {
        std::string exact = roots[r].CStr();
        for (const std::string& p : parts) {
            exact += "/" + p;
        }
        if (IsFile(exact)) {
            return String(exact.c_str());
        }
        std::string path = roots[r].CStr();
        bool found = true;
        for (const std::string& p : parts) {
            const std::string entry = FindIgnoringCase(path, p);
            if (entry.empty()) {
                found = false;
                break;
            }
            path += "/" + entry;
        }
        if (found && IsFile(path)) {
            return String(path.c_str());
        }
    }
    return String();
}

Halvex::Utils::InputStream* DirectoryFileSystem::Open(String name)
{
    const String path = Resolve(name);
    if (path.Length() == 0) {
        return new MemoryFile(0, nullptr);
    }
    std::FILE* file = std::fopen(path.CStr(), "rb");
    if (!file) {
        return new MemoryFile(0, nullptr);
    }
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // MemoryFile counts in int, which sets the upper limit; the -1 ftell gives on failure is
    // caught by the lower one.
    if (size <= 0 || size > 0x7FFFFFFF) {
        std::fclose(file);
        return new MemoryFile(0, nullptr);
    }
    char* data = new char[size];
    const size_t read = std::fread(data, 1, size, file);
    std::fclose(file);
    return new MemoryFile(int(read), data);
}

} // namespace Torvu
