// torvu/sync/: sync tracks: named tracks of keys on rows of the music's beat
// grid, read from the script's sync file and evaluated into float variables;
// the editors change them while the show plays. Above timeline/.
#pragma once

#include <string>
#include <vector>

namespace Torvu {

// How a key's value runs on to the next key's.
enum class SyncInterpolation {
    Step = 0,        // holds until the next key
    Linear = 1,
    Smooth = 2,      // smoothstep: eases out of the key and into the next
    Ramp = 3,        // eases in: the square of the way along
    CatmullRom = 4,  // a curve through this key, the next and their neighbours
};
const int syncInterpolationCount = 5;

// The interpolation's name in the sync file ("step", "linear", ...), and back
// (false for a name that is none of them).
const char* SyncInterpolationName(SyncInterpolation interpolation);
bool SyncInterpolationFromName(const std::string& name, SyncInterpolation* out);

struct SyncKey {
    int row;
    float value;
    SyncInterpolation interpolation;
};

// One named track: keys in ascending rows, no two on one row. Owned by its
// SyncTracks. Reading a value allocates nothing and keeps the key it found,
// so a show playing forward walks each track in constant time a frame and a
// jump costs a binary search.
class SyncTrack {
public:
    explicit SyncTrack(const std::string& name) : name(name) {}

    const std::string& GetName() const { return name; }
    const std::vector<SyncKey>& GetKeys() const { return keys; }

    // The value at a row (fractions between rows): the first key's value
    // before it, the last one's after it, 0 without keys.
    float ValueAt(double row) const;

    // Editing: a key on its row (replacing one there), removing one, all at once.
    void SetKey(const SyncKey& key);
    bool DeleteKey(int row);
    void SetKeys(std::vector<SyncKey> sorted);
    // The key at exactly this row, or null.
    const SyncKey* KeyAt(int row) const;
    // The index of the last key at or before row, -1 before the first.
    int IndexAt(double row) const;

private:
    std::string name;
    std::vector<SyncKey> keys;
    mutable int cached = 0;
};

// The value between two keys a and b (and their outer neighbours p0 and p3
// for the curve) at t, 0 to 1 of the way from a to b.
float SyncInterpolate(SyncInterpolation interpolation, float p0, float a, float b, float p3, double t);

} // namespace Torvu
