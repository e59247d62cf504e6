#pragma once

#include "SyncTrack.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Halvex {
namespace Utils {
namespace Xml {
class Element;
}
} // namespace Utils
} // namespace Halvex

namespace Torvu {

// The tracks of one sync file and the grid their rows lie on: the song's
// tempo and how many rows a beat has (4 by default; 3 or 6 for triplets).
// Read with the demo script, which owns it; the editors change it in place.
class SyncTracks {
public:
    SyncTracks() = default;
    SyncTracks(const SyncTracks&) = delete;
    SyncTracks& operator=(const SyncTracks&) = delete;

    // Reads a sync file's root element; throws, naming the fault, on anything
    // malformed (keys out of order or on one row, an unknown interpolation,
    // a value that is not a finite number, ...).
    void Read(Halvex::Utils::Xml::Element* root);
    // The file's text: tracks by name, keys by row, one element a key, so
    // that a change shows as a small difference.
    std::string Write() const;

    // GNU Rocket's project file: <tracks> (the root, or inside the root)
    // holding <track name> elements of <key row value interpolation>, the
    // interpolation a number (0 step, 1 linear, 2 smooth, 3 ramp). Reading
    // keeps this grid (the file has no tempo) and refuses what Read refuses;
    // writing gives curves, which Rocket does not have, as smooth, and counts
    // them in `curves`.
    void ReadRocket(Halvex::Utils::Xml::Element* root);
    std::string WriteRocket(int* curves) const;

    double GetBeatsPerMinute() const { return beatsPerMinute; }
    int GetRowsPerBeat() const { return rowsPerBeat; }
    void SetGrid(double beatsPerMinute, int rowsPerBeat);
    double RowAt(double seconds) const { return seconds * rowsPerSecond; }
    double SecondsAt(double row) const { return row / rowsPerSecond; }

    // A track by name, or null; Add makes it (empty) when missing.
    SyncTrack* Find(const std::string& name) const;
    SyncTrack* Add(const std::string& name);
    // Every track, by name.
    const std::map<std::string, std::unique_ptr<SyncTrack>>& GetTracks() const { return tracks; }

    // The tracks the script reads, in the order it first names them: the
    // editor's columns.
    void MarkUsed(SyncTrack* track);
    const std::vector<SyncTrack*>& GetUsed() const { return used; }

    static constexpr int maxRow = 10000000;
    static constexpr int maxRowsPerBeat = 96;

private:
    double beatsPerMinute = 120;
    int rowsPerBeat = 4;
    double rowsPerSecond = 8;
    std::map<std::string, std::unique_ptr<SyncTrack>> tracks;
    std::vector<SyncTrack*> used;
};

// A float written as the shortest text that reads back as the same float.
std::string SyncNumber(float value);

} // namespace Torvu
