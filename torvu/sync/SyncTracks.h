#pragma once

#include "SyncTrack.h"

#include <map>
#include <memory>
#include <set>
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

    // GNU Rocket's project file, as its editor writes it: <sync rows> holding
    // <tracks> of <track name> elements of <key row value interpolation>, the
    // interpolation a number (0 step, 1 linear, 2 smooth, 3 ramp), and
    // <bookmarks> of <bookmark row>. Also read: the other editors' layouts,
    // <tracks> at the root or inside <rootElement>, whose <tracks> may carry
    // rowsPerBeat and beatsPerMin. Reading keeps the track order and the
    // bookmarks, says in `grid` which of the grid's numbers the file gave
    // (0 for none) and takes those; it refuses what Read refuses. Writing
    // gives curves, which Rocket does not have, as smooth, and counts them
    // in `curves`; `rows` is how many rows the editor shows (0: a bar past
    // the last key).
    struct RocketGrid {
        double beatsPerMinute = 0;
        int rowsPerBeat = 0;
    };
    void ReadRocket(Halvex::Utils::Xml::Element* root, RocketGrid* grid = nullptr);
    std::string WriteRocket(int* curves, int rows = 0) const;

    // The editor's order of the tracks, by name (those not in it follow by
    // name), and its bookmarked rows; both are kept in the sync file.
    const std::vector<std::string>& GetOrder() const { return order; }
    void SetOrder(std::vector<std::string> names) { order = std::move(names); }
    const std::set<int>& GetBookmarks() const { return bookmarks; }
    void SetBookmarks(std::set<int> rows) { bookmarks = std::move(rows); }

    double GetBeatsPerMinute() const { return beatsPerMinute; }
    int GetRowsPerBeat() const { return rowsPerBeat; }
    void SetGrid(double beatsPerMinute, int rowsPerBeat);
    double RowAt(double seconds) const { return seconds * rowsPerSecond; }
    double SecondsAt(double row) const { return row / rowsPerSecond; }

    // A track by name, or null; Add makes it (empty) when missing.
    SyncTrack* Find(const std::string& name) const;
    SyncTrack* Add(const std::string& name);
    // Removes a track the script does not read; false when it is read or missing.
    bool Remove(const std::string& name);
    // Every track, by name.
    const std::map<std::string, std::unique_ptr<SyncTrack>>& GetTracks() const { return tracks; }

    // The tracks the script reads, in the order it first names them: the
    // editor's columns.
    void MarkUsed(SyncTrack* track);
    const std::vector<SyncTrack*>& GetUsed() const { return used; }

    static constexpr int maxRow = 10000000;
    static constexpr int maxRowsPerBeat = 96;
    static constexpr int maxColumn = 100000;

private:
    double beatsPerMinute = 120;
    int rowsPerBeat = 4;
    double rowsPerSecond = 8;
    std::map<std::string, std::unique_ptr<SyncTrack>> tracks;
    std::vector<SyncTrack*> used;
    std::vector<std::string> order;
    std::set<int> bookmarks;
};

// A float written as the shortest text that reads back as the same float.
std::string SyncNumber(float value);

} // namespace Torvu
