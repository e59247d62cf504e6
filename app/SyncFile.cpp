// The sync file, in sections: writing whole, saving, recovering.

#include "SyncFile.h"

#include "torvu/sync/SyncTracks.h"
#include "halvex/utils/BuildFromTinyXml.h"
#include "halvex/utils/Element.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/Ref.h"

#include <tinyxml.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace App {

namespace {

// An error of 0 is reported as EIO, so a failure that set no errno still gives a reason and not
// "Success".
std::string Reason(int error) { return std::strerror(error ? error : EIO); }

// The file a path names, links followed; the path itself when nothing is there yet.
std::string Target(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Writes a new file and flushes it to disk; false with errno set.
bool WriteNew(const std::string& path, const std::string& bytes, mode_t mode)
{
    // O_TRUNC empties a leftover from an earlier attempt, so no old bytes can trail shorter new
    // ones. The umask cuts 0666 down when the file is created.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    // A mode of 0 leaves the permissions as open made them. Any other is set by fchmod, since the
    // umask would trim a mode given to open, and open ignores it for a file already there.
    bool ok = mode == 0 || fchmod(fd, mode) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // write may take only part: of 10 bytes with 4 taken, the next round offers the 6 from
        // offset 4. A result of 0 counts as failure, or the loop might never end.
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    // Flushed before the caller renames it into place, so the final name is not given to data
    // still waiting to reach the disk.
    ok = ok && fsync(fd) == 0;
    // close may change errno, and callers build their message from it.
    const int error = errno;
    close(fd);
    errno = error;
    return ok;
}

// False with errno set when opening or reading fails. After a failed read, `out` may hold the part
// that came before it, so it is of use only on true.
bool ReadAll(const std::string& path, std::string* out)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    out->clear();
    char chunk[65536];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) != 0) {
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            close(fd);
            errno = error;
            return false;
        }
        out->append(chunk, size_t(n));
    }
    close(fd);
    return true;
}

// The file's tracks, or false when it does not read as a sync file.
bool ReadTracks(const std::string& text, Torvu::SyncTracks* tracks)
{
    // TinyXML parses a C string, so the text is copied and ended with zeros.
    std::vector<char> bytes(text.begin(), text.end());
    bytes.resize(bytes.size() + Halvex::Utils::Xml::tinyXmlTerminator, 0);
    // Checked before parsing, because TinyXML descends into nested elements by recursion and a
    // deep enough file would exhaust the stack.
    if (Halvex::Utils::Xml::XmlNestsDeeperThan(bytes.data(), bytes.size(), Halvex::Utils::Xml::maxXmlDepth)) {
        return false;
    }
    TiXmlDocument document;
    document.Parse(bytes.data());
    if (document.Error() || !document.RootElement()) {
        return false;
    }
    const Halvex::Ref<Halvex::Utils::Xml::Element> root(new Halvex::Utils::Xml::Element(nullptr));
    Halvex::Utils::Xml::BuildFromTinyXml(document.RootElement(), root.Get());
    try {
        tracks->Read(root.Get());
    } catch (const Halvex::Exception&) {
        return false;
    }
    return true;
}

// "a/b.xml" gives "a", "/b.xml" gives "/" and "b.xml" gives ".", so the result can always be
// passed to opendir.
std::string Folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// The link call is held as a member so that a caller can pass a Disk with another one, for
// instance one that fails and sends Write down its copying path.
SyncFile::Disk::Disk() : link(::link) {}

SyncFile::SyncFile(const std::string& path, Disk disk) : path(path), disk(disk) {}

// ---------------------------------------------------------------- writing whole

bool SyncFile::Write(const std::string& bytes, bool backup, std::string* why) const
{
    // Through a link to the file it names: the link stays a link.
    const std::string target = Target(path);
    struct stat before;
    const bool exists = stat(target.c_str(), &before) == 0;
    const mode_t mode = exists ? mode_t(before.st_mode & 07777) : 0;
    // Beside the target, not in a temporary folder: rename replaces a file in one step only within
    // one file system.
    const std::string temporary = target + ".tmp";
    if (!WriteNew(temporary, bytes, mode)) {
        *why = Reason(errno);
        unlink(temporary.c_str());
        return false;
    }
    if (backup && exists) {
        // The new backup is made aside and renamed over the old one, so a
        // backup is there whatever fails. A second name for the file when
        // the file system has them, a copy when it does not.
        const std::string old = target + ".bak", next = old + ".tmp";
        // link refuses a name that exists, so a leftover from an interrupted save has to go first.
        unlink(next.c_str());
        // A hard link is enough for a backup because the target is never written in place: the
        // later rename gives its name to the new file, and the old contents live on under this
        // one.
        bool made = disk.link(target.c_str(), next.c_str()) == 0;
        if (!made) {
            std::string copy;
            made = ReadAll(target, &copy) && WriteNew(next, copy, mode);
        }
        if (!made || rename(next.c_str(), old.c_str()) != 0) {
            *why = "could not keep the previous version as " + old + ": " + Reason(errno);
            unlink(next.c_str());
            unlink(temporary.c_str());
            return false;
        }
    }
    // The only step that changes what the target name holds. Every failure before it leaves the
    // current file as it was.
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        *why = Reason(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- saving

bool SyncFile::Save(const Torvu::SyncTracks& tracks, bool stale, std::string* said) const
{
    if (stale) {
        *said = "not saved: the show on screen is the last good one, and " + path +
                " may be newer; mend the error and save again (the changes are kept)";
        return false;
    }
    std::string onDisk;
    Torvu::SyncTracks file;
    // A file that is missing or does not read as tracks has nothing to compare with, so the save
    // goes ahead.
    if (ReadAll(path, &onDisk) && ReadTracks(onDisk, &file)) {
        std::vector<std::string> emptied;
        bool kept = false;
        for (const auto& entry : file.GetTracks()) {
            if (entry.second->GetKeys().empty()) {
                continue;
            }
            const Torvu::SyncTrack* now = tracks.Find(entry.first);
            // One track with keys both in the file and in memory is enough to allow the save. If
            // the file has keys for A and B and memory only for A, B's removal is saved; if memory
            // has keys for neither, the save is refused.
            if (now && !now->GetKeys().empty()) {
                kept = true;
                break;
            }
            emptied.push_back(entry.first);
        }
        if (!kept && !emptied.empty()) {
            std::string list;
            // At most eight names are listed: ten emptied tracks give eight names and "and 2
            // more".
            for (size_t i = 0; i < emptied.size() && i < 8; ++i) {
                list += (i ? ", " : "") + emptied[i];
            }
            if (emptied.size() > 8) {
                list += " and " + std::to_string(emptied.size() - 8) + " more";
            }
            *said = "not saved: it would remove every key of " + list +
                    " (an editor that has not opened the project sends no keys)";
            return false;
        }
    }
    std::string why;
    if (!Write(tracks.Write(), true, &why)) {
        *said = "could not save " + path + ": " + why + "; the changes are kept";
        return false;
    }
    *said = "saved " + path + " (the previous version is " + Target(path) + ".bak)";
    return true;
}

// ---------------------------------------------------------------- recovering

std::string SyncFile::Recover(const std::string& text, std::string* why) const
{
    const std::string base = path + ".recovered";
    for (int n = 1; n < 100000; ++n) {
        const std::string candidate = n == 1 ? base : base + "." + std::to_string(n);
        // O_EXCL: an earlier recovery is never written over, even by a player beside this one.
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name moves on to the next number; any other error would meet every
        // candidate alike.
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            *why = Reason(errno);
            return "";
        }
        // The empty file now reserves the name, and WriteNew opens it again to fill it. If that
        // fails the file is removed, so no partial recovery stays behind.
        close(fd);
        if (!WriteNew(candidate, text, 0)) {
            *why = Reason(errno);
            unlink(candidate.c_str());
            return "";
        }
        return candidate;
    }
    *why = "too many recovery files";
    return "";
}

std::vector<std::string> SyncFile::Recovered() const
{
    std::vector<std::string> found;
    const std::string folder = Folder(path), prefix = BaseName(path) + ".recovered";
    DIR* d = opendir(folder.c_str());
    if (!d) {
        return found;
    }
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string rest = name.substr(prefix.size());
        // Takes the names Recover makes, "x.recovered" and "x.recovered.2", and passes over others
        // such as "x.recovered.tmp" or "x.recovered.".
        if (rest.empty() || (rest.size() > 1 && rest[0] == '.' &&
                             rest.find_first_not_of("0123456789", 1) == std::string::npos)) {
            found.push_back(folder + "/" + name);
        }
    }
    closedir(d);
    // readdir gives no useful order. This one is by text, not by number: ".recovered.10" comes
    // before ".recovered.2", so the last entry need not be the newest.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace App
