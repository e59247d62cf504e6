/*
 * Finds files below a list of root folders and loads them whole into memory, with a written reason
 * when that fails. Resolve only looks for a path and returns an empty String for a refused name
 * and a missing file alike; Open then reads the file, or wraps the reason in an empty stream
 * through MemoryFile::Failed. Nothing is cached, so each Open searches the disk again.
 */
#include "DirectoryFileSystem.h"

#include "MemoryFile.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/' || text[i] == '\\') {
            // A ".." part is refused wherever it stands, even in "a/../b", which would stay inside
            // the root; a name such as "a..b" passes.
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
    // Both passes run on one root before the next is tried, so a match in other letter case in the
    // first root wins over an exact one in the second.
    for (int r = 0; r < roots.Count(); ++r) {
        std::string exact = roots[r].CStr();
        for (const std::string& p : parts) {
            exact += "/" + p;
        }
        if (IsFile(exact)) {
            return String(exact.c_str());
        }
        // The path is built from the names as they are on disk, one folder level at a time:
        // "shaders/blit.cg" becomes "Shaders/Blit.cg" if those are the entries.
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
        String folders;
        for (int r = 0; r < roots.Count(); ++r) {
            folders += (r ? ", " : "") + roots[r];
        }
        return MemoryFile::Failed(String("no file ") + name + " in " + (roots.Count() ? folders : String("no folder")));
    }
    std::FILE* file = std::fopen(path.CStr(), "rb");
    if (!file) {
        return MemoryFile::Failed(String("cannot open ") + path + ": " + std::strerror(errno));
    }
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // A negative size means ftell failed; it shares its message with sizes past what MemoryFile's
    // int can count.
    if (size <= 0 || size > 0x7FFFFFFF) {
        std::fclose(file);
        return MemoryFile::Failed(path + (size == 0 ? String(" is empty") : String(" is too large or unreadable")));
    }
    char* data = new char[size];
    const size_t read = std::fread(data, 1, size, file);
    std::fclose(file);
    // No stream owns the buffer yet, so a short read must free it here.
    if (read != size_t(size)) {
        delete[] data;
        return MemoryFile::Failed(String("cannot read ") + path);
    }
    return new MemoryFile(int(read), data);
}

} // namespace Torvu
