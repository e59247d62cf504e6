/*
 * Reads sync files and Rocket projects into named tracks, bookmarks and a beat grid, and writes
 * both formats back as text. Each reader gathers everything in locals and assigns the members
 * last, so a refused file throws and leaves the previous tracks in place. Tracks are owned by a
 * map sorted by name, while order lists names by column and used holds plain pointers into the
 * map. A successful read therefore has to clear used along with replacing the tracks. Names in
 * order can outlive their tracks, so both writers check each one against the map.
 */
#include "SyncTracks.h"

#include "halvex/utils/Element.h"
#include "halvex/utils/UtilsException.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Torvu {

using Halvex::Utils::UtilsException;
using Halvex::Utils::Xml::Element;

namespace {

Element* FirstChild(Element* e) { return static_cast<Element*>(e->GetFirstChildElement()); }
Element* Next(Element* e) { return static_cast<Element*>(e->GetNextSiblingElement()); }

// Throws, so code after a call can rely on the check having passed.
[[noreturn]] void Refuse(const std::string& why) { throw UtilsException(("Sync file: " + why).c_str()); }

std::string Attribute(Element* e, const char* name) { return e->GetAttribute(name).CStr(); }

// The whole text as a finite number, or false.
bool ReadNumber(const std::string& text, double* out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    // An empty text leaves end at begin, and trailing characters as in "1.5x" leave it short of
    // the terminator. strtod also accepts "inf" and "nan", which the last test turns away.
    if (end == begin || *end || errno == ERANGE || !std::isfinite(value)) {
        return false;
    }
    *out = value;
    return true;
}

bool ReadWhole(const std::string& text, long low, long high, int* out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // The range is checked while the value is still a long, so low and high must fit an int for
    // the narrowing below to be exact. "4.0" fails because strtol stops at the point.
    if (end == begin || *end || errno == ERANGE || value < low || value > high) {
        return false;
    }
    *out = int(value);
    return true;
}

} // namespace

// For 0.1f one digit is enough and gives "0.1". For 100, one and two digits both print "1e+02",
// which reads back but is passed over for its exponent, and three digits give "100". Exponents are
// accepted below 1 and from 1e9 up, where nine digits no longer cover the whole part. Nine digits
// identify any finite float, so the loop needs no fallback.
std::string SyncNumber(float value)
{
    char text[32];
    // The fewest digits that read back as the same float; a whole number
    // such as 100 keeps its digits ("100", not "1e+02").
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        const bool exponent = std::strchr(text, 'e') != nullptr;
        if (std::strtof(text, nullptr) == value && (!exponent || std::fabs(value) < 1 || std::fabs(value) >= 1e9f)) {
            break;
        }
    }
    return text;
}

void SyncTracks::SetGrid(double bpm, int rows)
{
    beatsPerMinute = bpm;
    rowsPerBeat = rows;
    // Derived here so that it agrees with the other two: 120 beats a minute at 4 rows a beat is 8
    // rows a second.
    rowsPerSecond = bpm / 60.0 * rows;
}

namespace {

// The keys of one <track> element; interpolation read by `interpolation`.
template <class Interpolation>
std::vector<SyncKey> ReadKeys(Element* t, const std::string& name, Interpolation interpolation, const char* choices)
{
    std::vector<SyncKey> keys;
    for (Element* k = FirstChild(t); k; k = Next(k)) {
        const std::string where = " in track " + name;
        if (std::string(k->GetName().CStr()) != "key") {
            Refuse("unknown element <" + std::string(k->GetName().CStr()) + ">" + where + " (keys only)");
        }
        SyncKey key;
        if (!ReadWhole(Attribute(k, "row"), 0, SyncTracks::maxRow, &key.row)) {
            Refuse("a key's row is not a whole number from 0 to " + std::to_string(SyncTracks::maxRow) + where +
                   ": \"" + Attribute(k, "row") + "\"");
        }
        const std::string at = where + " at row " + std::to_string(key.row);
        double value;
        // Checked again as a float, because a number such as 1e39 is finite as a double but too
        // large for the float a key stores.
        if (!ReadNumber(Attribute(k, "value"), &value) || !std::isfinite(float(value))) {
            Refuse("value is not a finite number" + at + ": \"" + Attribute(k, "value") + "\"");
        }
        key.value = float(value);
        // A key without the attribute holds its value until the next key, whereas an attribute
        // with an unknown value is refused.
        key.interpolation = SyncInterpolation::Step;
        if (k->HasAttribute("interpolation") && !interpolation(Attribute(k, "interpolation"), &key.interpolation)) {
            Refuse("unknown interpolation \"" + Attribute(k, "interpolation") + "\"" + at + " (" + choices + ")");
        }
        // With the order check below this makes rows strictly ascending, which SetKeys does not
        // verify and SyncTrack's searches and interpolation depend on. Just neighbours are
        // compared, so rows 4, 8, 4 are reported as out of order, not as a duplicate.
        if (!keys.empty() && key.row == keys.back().row) {
            Refuse("two keys on one row" + at);
        }
        if (!keys.empty() && key.row < keys.back().row) {
            Refuse("keys out of order" + at + " (after row " + std::to_string(keys.back().row) + ")");
        }
        keys.push_back(key);
    }
    return keys;
}

// Well-formed UTF-8: the file is written as UTF-8, and a name that is not
// would not read back.
bool IsUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = (unsigned char)text[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte says how many follow; the second byte's range keeps
        // out overlong forms, surrogates and code points past U+10FFFF.
        size_t more;
        unsigned char low = 0x80, high = 0xBF;
        // Continuation bytes, C0, C1 and anything above F4 match no branch here and cannot start a
        // character.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            // E0 9F BF would spell U+07FF, which fits in two bytes, so after E0 the second byte
            // starts at A0. After ED it stops at 9F, since ED A0 80 would be the surrogate U+D800.
            low = c == 0xE0 ? 0xA0 : low;
            high = c == 0xED ? 0x9F : high;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            low = c == 0xF0 ? 0x90 : low;
            high = c == 0xF4 ? 0x8F : high;
        } else {
            return false;
        }
        // The remaining count includes the lead byte, so it must exceed more. A two-byte lead at
        // the very end has 1 left against 1 needed and is refused before the loop could read past
        // the text.
        if (text.size() - i <= more) {
            return false;
        }
        for (size_t k = 1; k <= more; ++k) {
            const unsigned char next = (unsigned char)text[i + k];
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                return false;
            }
        }
        i += more + 1;
    }
    return true;
}

// A track's name as the file gives it; refused when it cannot be written back.
std::string ReadName(Element* t)
{
    const std::string name = Attribute(t, "name");
    if (name.empty()) {
        Refuse("a <track> without a name");
    }
    if (!IsUtf8(name)) {
        Refuse("a track's name is not UTF-8 text");
    }
    return name;
}

int ReadBookmark(Element* m)
{
    int row;
    if (!ReadWhole(Attribute(m, "row"), 0, SyncTracks::maxRow, &row)) {
        Refuse("a bookmark's row is not a whole number from 0 to " + std::to_string(SyncTracks::maxRow) + ": \"" +
               Attribute(m, "row") + "\"");
    }
    return row;
}

// Names are written inside double quotes, so an apostrophe can stay as it is. Going byte by byte
// is fine for UTF-8, whose multi-byte characters contain no ASCII bytes.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

void SyncTracks::Read(Element* root)
{
    if (std::string(root->GetName().CStr()) != "sync") {
        Refuse("the root element is <" + std::string(root->GetName().CStr()) + ">, not <sync>");
    }
    // A file without these attributes gets this grid, not the one set before; ReadRocket instead
    // keeps the current grid.
    double bpm = 120;
    int rows = 4;
    if (root->HasAttribute("bpm") && (!ReadNumber(Attribute(root, "bpm"), &bpm) || bpm <= 0 || bpm > 1000)) {
        Refuse("bpm is not a tempo (above 0, at most 1000): " + Attribute(root, "bpm"));
    }
    if (root->HasAttribute("rowsPerBeat") && !ReadWhole(Attribute(root, "rowsPerBeat"), 1, maxRowsPerBeat, &rows)) {
        Refuse("rowsPerBeat is not a whole number from 1 to " + std::to_string(maxRowsPerBeat) + ": " +
               Attribute(root, "rowsPerBeat"));
    }
    std::map<std::string, std::unique_ptr<SyncTrack>> read;
    // Keyed by column number, so walking it later yields the names from left to right.
    std::map<int, std::string> columns;
    std::set<int> marks;
    for (Element* t = FirstChild(root); t; t = Next(t)) {
        const std::string element = t->GetName().CStr();
        if (element == "bookmark") {
            // A repeated bookmark row merges into the set, unlike a repeated key or track, which
            // is refused.
            marks.insert(ReadBookmark(t));
            continue;
        }
        if (element != "track") {
            Refuse("unknown element <" + element + "> (tracks and bookmarks only)");
        }
        const std::string name = ReadName(t);
        if (read.count(name)) {
            Refuse("two tracks named " + name);
        }
        // A track without a column is still read but gets no place in order, and Write then leaves
        // its column out too.
        if (t->HasAttribute("column")) {
            int column;
            if (!ReadWhole(Attribute(t, "column"), 0, maxColumn, &column)) {
                Refuse("column of track " + name + " is not a whole number from 0 to " + std::to_string(maxColumn) +
                       ": " + Attribute(t, "column"));
            }
            if (columns.count(column)) {
                Refuse("tracks " + columns[column] + " and " + name + " in one column");
            }
            columns[column] = name;
        }
        std::vector<SyncKey> keys = ReadKeys(t, name, [](const std::string& text, SyncInterpolation* out) {
            return SyncInterpolationFromName(text, out);
        }, "step, linear, smooth, ramp or catmullrom");
        std::unique_ptr<SyncTrack> track(new SyncTrack(name));
        track->SetKeys(std::move(keys));
        read[name] = std::move(track);
    }
    // Only a file read whole replaces what was there.
    SetGrid(bpm, rows);
    // This destroys the former tracks, so any SyncTrack pointer obtained before a successful read
    // must be dropped, as used is on the next line.
    tracks = std::move(read);
    used.clear();
    order.clear();
    // Just the sequence survives, not the numbers: columns 0, 2 and 5 become positions 0, 1 and 2.
    for (const auto& column : columns) {
        order.push_back(column.second);
    }
    bookmarks = std::move(marks);
}

std::string SyncTracks::Write() const
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    text += "<sync bpm=\"" + SyncNumber(float(beatsPerMinute)) + "\" rowsPerBeat=\"" + std::to_string(rowsPerBeat) +
            "\">\n";
    // Columns numbered over the tracks there are, so the text reads back the same.
    std::map<std::string, size_t> columns;
    // With order a, b, c and b removed, a gets 0 and c gets 1. A name listed twice keeps its first
    // number, as emplace does not replace an entry.
    for (const std::string& name : order) {
        if (tracks.count(name)) {
            columns.emplace(name, columns.size());
        }
    }
    // Goes by name, so the text does not shift when columns are rearranged; just the column
    // attributes change.
    for (const auto& entry : tracks) {
        const auto column = columns.find(entry.first);
        text += "  <track name=\"" + Escaped(entry.first) + "\"" +
                (column != columns.end() ? " column=\"" + std::to_string(column->second) + "\"" : "") + ">\n";
        for (const SyncKey& k : entry.second->GetKeys()) {
            text += "    <key row=\"" + std::to_string(k.row) + "\" value=\"" + SyncNumber(k.value) +
                    "\" interpolation=\"" + SyncInterpolationName(k.interpolation) + "\"/>\n";
        }
        text += "  </track>\n";
    }
    for (int row : bookmarks) {
        text += "  <bookmark row=\"" + std::to_string(row) + "\"/>\n";
    }
    text += "</sync>\n";
    return text;
}

void SyncTracks::ReadRocket(Element* root, RocketGrid* grid)
{
    // <tracks> and <bookmarks> lie in the root, or the root is <tracks>.
    Element* list = root;
    // Stays null when the root is itself <tracks>, and the bookmarks then end up empty.
    Element* marksList = nullptr;
    if (std::string(root->GetName().CStr()) != "tracks") {
        list = static_cast<Element*>(root->GetChildElement("tracks"));
        if (!list) {
            Refuse("no <tracks> in the Rocket project");
        }
        marksList = static_cast<Element*>(root->GetChildElement("bookmarks"));
    }
    std::map<std::string, std::unique_ptr<SyncTrack>> read;
    std::vector<std::string> names;
    for (Element* t = FirstChild(list); t; t = Next(t)) {
        if (std::string(t->GetName().CStr()) != "track") {
            continue;  // the editor's own
        }
        const std::string name = ReadName(t);
        if (read.count(name)) {
            Refuse("two tracks named " + name);
        }
        // The numbers 0 to 3 are the enum's values from Step to Ramp, so those must not be
        // renumbered. CatmullRom, 4, lies outside the range and is refused.
        std::vector<SyncKey> keys = ReadKeys(t, name, [](const std::string& text, SyncInterpolation* out) {
            int number;
            if (!ReadWhole(text, 0, 3, &number)) {
                return false;
            }
            *out = SyncInterpolation(number);
            return true;
        }, "0 to 3");
        std::unique_ptr<SyncTrack> track(new SyncTrack(name));
        track->SetKeys(std::move(keys));
        read[name] = std::move(track);
        // The project has no column numbers, so the order of its elements becomes the column
        // order.
        names.push_back(name);
    }
    std::set<int> marks;
    for (Element* m = marksList ? FirstChild(marksList) : nullptr; m; m = Next(m)) {
        if (std::string(m->GetName().CStr()) == "bookmark") {
            marks.insert(ReadBookmark(m));
        }
    }
    RocketGrid found;
    // The grid attributes are looked for on <tracks>, not on the root. They are checked before any
    // member changes, so a bad tempo also leaves the old tracks in place.
    if (list->HasAttribute("rowsPerBeat") &&
        !ReadWhole(Attribute(list, "rowsPerBeat"), 1, maxRowsPerBeat, &found.rowsPerBeat)) {
        Refuse("rowsPerBeat is not a whole number from 1 to " + std::to_string(maxRowsPerBeat) + ": " +
               Attribute(list, "rowsPerBeat"));
    }
    if (list->HasAttribute("beatsPerMin") && (!ReadNumber(Attribute(list, "beatsPerMin"), &found.beatsPerMinute) ||
                                              found.beatsPerMinute <= 0 || found.beatsPerMinute > 1000)) {
        Refuse("beatsPerMin is not a tempo (above 0, at most 1000): " + Attribute(list, "beatsPerMin"));
    }
    // Zero or less in found means the project did not give the value, and the current one stays.
    SetGrid(found.beatsPerMinute > 0 ? found.beatsPerMinute : beatsPerMinute,
            found.rowsPerBeat > 0 ? found.rowsPerBeat : rowsPerBeat);
    tracks = std::move(read);
    used.clear();
    order = std::move(names);
    bookmarks = std::move(marks);
    // The caller gets what the project itself stated, which can differ from the grid now in
    // effect. Null is allowed for a caller that does not need it.
    if (grid) {
        *grid = found;
    }
}

std::string SyncTracks::WriteRocket(int* curves, int rows) const
{
    *curves = 0;
    // The furthest row that holds a key or a bookmark; it stays 0 when there are neither.
    int last = 0;
    for (const auto& entry : tracks) {
        const std::vector<SyncKey>& keys = entry.second->GetKeys();
        last = keys.empty() ? last : std::max(last, keys.back().row);
    }
    if (!bookmarks.empty()) {
        last = std::max(last, *bookmarks.rbegin());
    }
    if (rows <= 0) {
        // The bar after the last key's, whole: the cursor has room to play on.
        const int bar = rowsPerBeat * 4;
        // With 4 rows a beat a bar is 16 rows, so a last row of 20 lies in bar 1 and gives (1 + 2)
        // * 16 = 48 rows. With nothing placed the result is 32. A positive count from the caller
        // is used as given, even if keys lie beyond it.
        rows = (last / bar + 2) * bar;
    }
    // The editor's columns: its own order, then the tracks it has not seen, by name.
    std::vector<const SyncTrack*> columns;
    std::set<std::string> placed;
    for (const std::string& name : order) {
        const SyncTrack* track = Find(name);
        // Find gives null for a name whose track was removed, and the insert fails for a name
        // already placed, so a track is written once.
        if (track && placed.insert(name).second) {
            columns.push_back(track);
        }
    }
    for (const auto& entry : tracks) {
        if (!placed.count(entry.first)) {
            columns.push_back(entry.second.get());
        }
    }
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<sync rows=\"" + std::to_string(rows) + "\">\n";
    text += "  <tracks>\n";
    for (const SyncTrack* track : columns) {
        text += "    <track name=\"" + Escaped(track->GetName()) + "\">\n";
        for (const SyncKey& k : track->GetKeys()) {
            int type = int(k.interpolation);
            // The format's numbers end at 3, so a curve key is written as Smooth. curves counts
            // these keys, letting the caller report that the export is not exact.
            if (k.interpolation == SyncInterpolation::CatmullRom) {
                type = int(SyncInterpolation::Smooth);
                ++*curves;
            }
            text += "      <key row=\"" + std::to_string(k.row) + "\" value=\"" + SyncNumber(k.value) +
                    "\" interpolation=\"" + std::to_string(type) + "\"/>\n";
        }
        text += "    </track>\n";
    }
    text += "  </tracks>\n  <bookmarks>\n";
    for (int row : bookmarks) {
        text += "    <bookmark row=\"" + std::to_string(row) + "\"/>\n";
    }
    text += "  </bookmarks>\n</sync>\n";
    return text;
}

// The map keeps ownership; the pointer holds until the track is removed or a read replaces the
// tracks.
SyncTrack* SyncTracks::Find(const std::string& name) const
{
    const auto at = tracks.find(name);
    return at == tracks.end() ? nullptr : at->second.get();
}

SyncTrack* SyncTracks::Add(const std::string& name)
{
    // Indexing creates an empty entry for a new name, which is filled at once so that the map
    // holds no null track. An existing track is returned with its keys untouched. order is not
    // changed, so a name not in it has no column.
    std::unique_ptr<SyncTrack>& track = tracks[name];
    if (!track) {
        track.reset(new SyncTrack(name));
    }
    return track.get();
}

bool SyncTracks::Remove(const std::string& name)
{
    const auto at = tracks.find(name);
    // used holds plain pointers, and erasing a track listed there would leave one dangling, so the
    // removal is refused. An unknown name gives false as well. The name stays in order, so a track
    // added again under it returns to its old place.
    if (at == tracks.end() || std::find(used.begin(), used.end(), at->second.get()) != used.end()) {
        return false;
    }
    tracks.erase(at);
    return true;
}

void SyncTracks::MarkUsed(SyncTrack* track)
{
    // Marking a track again has no effect, so used holds each pointer once, in the order of first
    // marking.
    if (std::find(used.begin(), used.end(), track) == used.end()) {
        used.push_back(track);
    }
}

} // namespace Torvu
