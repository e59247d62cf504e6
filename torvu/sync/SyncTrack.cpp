/*
 * Evaluates a track's keys at a fractional row and edits them in place. ValueAt asks IndexAt for
 * the key at or before the row, then blends that key with the next one through SyncInterpolate.
 * The binary searches need rows in strictly ascending order, which SetKey keeps and SetKeys leaves
 * to its caller. IndexAt stores the index it found even though it is const, as the next call's
 * first guess.
 */
#include "SyncTrack.h"

#include <algorithm>

namespace Torvu {

namespace {

// Indexed by the enum's value, so the order must follow SyncInterpolation. The sync file holds
// these words.
const char* const interpolationNames[syncInterpolationCount] = {
    "step",        // Step
    "linear",      // Linear
    "smooth",      // Smooth
    "ramp",        // Ramp
    "catmullrom",  // CatmullRom
};

} // namespace

const char* SyncInterpolationName(SyncInterpolation interpolation)
{
    const int i = int(interpolation);
    return i >= 0 && i < syncInterpolationCount ? interpolationNames[i] : "?";
}

bool SyncInterpolationFromName(const std::string& name, SyncInterpolation* out)
{
    for (int i = 0; i < syncInterpolationCount; ++i) {
        if (name == interpolationNames[i]) {
            *out = SyncInterpolation(i);
            return true;
        }
    }
    return false;
}

float SyncInterpolate(SyncInterpolation interpolation, float p0, float a, float b, float p3, double t)
{
    switch (interpolation) {
    case SyncInterpolation::Step: return a;
    case SyncInterpolation::Linear: return float(a + (b - a) * t);
    // A quarter of the way from 0 to 10, Linear gives 2.5, Smooth 1.5625 and Ramp 0.625.
    case SyncInterpolation::Smooth: return float(a + (b - a) * (t * t * (3 - 2 * t)));
    case SyncInterpolation::Ramp: return float(a + (b - a) * (t * t));
    case SyncInterpolation::CatmullRom: {
        const double t2 = t * t, t3 = t2 * t;
        return float(0.5 * (2 * a + (b - p0) * t + (2 * p0 - 5 * a + 4 * b - p3) * t2 + (3 * a - p0 - 3 * b + p3) * t3));
    }
    }
    return a;
}

int SyncTrack::IndexAt(double row) const
{
    const int n = int(keys.size());
    // Written so that NaN lands before the first key.
    if (n == 0 || !(row >= keys[0].row)) {
        return -1;
    }
    // Deleting keys can leave cached past the end. An index made stale by an edit is harmless,
    // since the rows are compared again below.
    int i = cached < n ? cached : n - 1;
    if (keys[i].row <= row) {
        // Playing forward: this key or the next one, most frames.
        if (i + 1 < n && row >= keys[i + 1].row) {
            ++i;
            if (i + 1 < n && row >= keys[i + 1].row) {
                // Two or more keys further on is a jump, left to the binary search.
                i = -1;
            }
        }
    } else {
        i = -1;
    }
    if (i < 0) {
        // Finds the first key after row, so the one before it is wanted: with keys on 0, 8 and 16,
        // row 8 gives index 1.
        const auto after = std::upper_bound(keys.begin(), keys.end(), row,
                                            [](double r, const SyncKey& k) { return r < k.row; });
        i = int(after - keys.begin()) - 1;
    }
    cached = i;
    return i;
}

float SyncTrack::ValueAt(double row) const
{
    const int n = int(keys.size());
    if (n == 0) {
        return 0;
    }
    const int i = IndexAt(row);
    if (i < 0) {
        return keys[0].value;
    }
    if (i == n - 1) {
        return keys[i].value;
    }
    const SyncKey& a = keys[size_t(i)];
    const SyncKey& b = keys[size_t(i) + 1];
    // At either end the missing neighbour takes the nearer key's value.
    const float p0 = i > 0 ? keys[size_t(i) - 1].value : a.value;
    const float p3 = i + 2 < n ? keys[size_t(i) + 2].value : b.value;
    // Rows are distinct, so the divisor is never zero. Row 6 between keys on 4 and 12 gives 0.25.
    return SyncInterpolate(a.interpolation, p0, a.value, b.value, p3, (row - a.row) / double(b.row - a.row));
}

void SyncTrack::SetKey(const SyncKey& key)
{
    const auto at = std::lower_bound(keys.begin(), keys.end(), key.row,
                                     [](const SyncKey& k, int r) { return k.row < r; });
    if (at != keys.end() && at->row == key.row) {
        *at = key;
    } else {
        keys.insert(at, key);
    }
}

bool SyncTrack::DeleteKey(int row)
{
    const auto at = std::lower_bound(keys.begin(), keys.end(), row, [](const SyncKey& k, int r) { return k.row < r; });
    if (at == keys.end() || at->row != row) {
        return false;
    }
    keys.erase(at);
    return true;
}

void SyncTrack::SetKeys(std::vector<SyncKey> sorted)
{
    keys = std::move(sorted);
    cached = 0;
}

const SyncKey* SyncTrack::KeyAt(int row) const
{
    const auto at = std::lower_bound(keys.begin(), keys.end(), row, [](const SyncKey& k, int r) { return k.row < r; });
    return at != keys.end() && at->row == row ? &*at : nullptr;
}

} // namespace Torvu
