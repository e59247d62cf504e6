#pragma once

#include <string>
#include <vector>

namespace Torvu {
class SyncTracks;
}

namespace App {

// The show's sync file on disk as the authors' player saves and recovers it.
// Every rule about touching the author's file lives here: a file is written
// whole or not at all, through a symbolic link to its target, keeping its
// mode; the version before stays as PATH.bak, and the backup before that is
// let go only once the new one exists; a save that would throw away the
// author's newer file or every key it has is refused; unsaved changes at
// quitting go to a recovery file of their own, never over an earlier one.
// Made by the player for the sync file of the show it runs.
class SyncFile {
public:
    // The calls that differ between file systems; tests put in one without hard links.
    struct Disk {
        int (*link)(const char* from, const char* to);
        Disk();
    };

    explicit SyncFile(const std::string& path, Disk disk = Disk());

    const std::string& GetPath() const { return path; }

    // Writes the bytes whole; with backup, the file there before stays as
    // PATH.bak. False, with the reason, when anything failed: the file and
    // its backup are then as they were.
    bool Write(const std::string& bytes, bool backup, std::string* why) const;

    // Saves the tracks over the file, with a backup. Refused, saying why,
    // when the tracks on screen were not read from the file as it is now
    // (`stale`: the last good show plays after a failed rebuild) or when the
    // save would leave none of the keys of the tracks the file has keys for
    // (an editor that never opened the project sends no keys).
    bool Save(const Torvu::SyncTracks& tracks, bool stale, std::string* said) const;

    // Writes unsaved changes to a recovery file of their own (PATH.recovered,
    // then PATH.recovered.2 and on); its path, or "" with the reason.
    std::string Recover(const std::string& text, std::string* why) const;
    // The recovery files beside the file, by name.
    std::vector<std::string> Recovered() const;

private:
    std::string path;
    Disk disk;
};

} // namespace App
