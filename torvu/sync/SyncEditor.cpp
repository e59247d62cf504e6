// The sync editor, in sections: attaching to tracks, keys, moving, editing
// (typing, interpolation, deleting, the clipboard, rows, scaling), undo.

#include "SyncEditor.h"

#include "halvex/platform/InputEvents.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace Torvu {

using namespace Halvex::Input;

// ---------------------------------------------------------------- tracks

SyncEditor::SyncEditor(SyncTracks* tracks) : tracks(tracks) { Attach(tracks); }

// Points the editor at a set of tracks and rebuilds the column list by name. Columns hold names,
// not pointers, so they are looked up afresh in whichever set is attached.
void SyncEditor::Attach(SyncTracks* newTracks)
{
    tracks = newTracks;
    // A rebuilt show reads the file from disk: what was changed and not yet
    // saved goes back into its tracks.
    for (const auto& entry : unsaved) {
        tracks->Add(entry.first)->SetKeys(entry.second);
    }
    // Edits and undo keep a name in either unsaved or removed, not both, so this does not take
    // away keys just put back.
    for (const std::string& name : removed) {
        tracks->Remove(name);
    }
    columns.clear();
    for (SyncTrack* t : tracks->GetUsed()) {
        columns.push_back(t->GetName());
    }
    // With no track in use, every track in the set becomes a column.
    if (columns.empty()) {
        for (const auto& entry : tracks->GetTracks()) {
            columns.push_back(entry.first);
        }
    }
    // The new list may be shorter, so the cursor and the selection's anchor are pulled back to its
    // last column.
    column = columns.empty() ? 0 : std::min(column, int(columns.size()) - 1);
    anchorColumn = columns.empty() ? 0 : std::min(anchorColumn, int(columns.size()) - 1);
}

// Null when no tracks are attached, the column is out of range or its track is not in the set;
// callers check for it.
SyncTrack* SyncEditor::GetColumnTrack(int c) const
{
    return tracks && c >= 0 && c < int(columns.size()) ? tracks->Find(columns[size_t(c)]) : nullptr;
}

// Gives the selected rectangle with both ends included, whichever way it was drawn: anchor row 12
// and cursor row 4 give 4 to 12. Without a selection it is the cursor's one cell.
void SyncEditor::GetSelection(int* firstRow, int* lastRow, int* firstColumn, int* lastColumn) const
{
    const int r0 = selecting ? anchorRow : row, c0 = selecting ? anchorColumn : column;
    *firstRow = std::min(r0, row);
    *lastRow = std::max(r0, row);
    *firstColumn = std::min(c0, column);
    *lastColumn = std::max(c0, column);
}

// Empty when there are no columns, so edits over the selection then change nothing.
std::vector<std::string> SyncEditor::SelectedNames() const
{
    int r0, r1, c0, c1;
    GetSelection(&r0, &r1, &c0, &c1);
    std::vector<std::string> names;
    for (int c = c0; c <= c1 && c < int(columns.size()); ++c) {
        names.push_back(columns[size_t(c)]);
    }
    return names;
}

// Keeps the row within 0 to maxRow. Unlike Move it does not raise seek.
void SyncEditor::SetRow(int r) { row = std::max(0, std::min(r, SyncTracks::maxRow)); }

// Hands over a pending seek once: the flag drops on reading, and r is written only when the result
// is true.
bool SyncEditor::TakeSeek(int* r)
{
    if (!seek) {
        return false;
    }
    seek = false;
    *r = row;
    return true;
}

// The count goes up even when the text is the same, so a repeated message can be told from the old
// one.
void SyncEditor::Tell(const std::string& what)
{
    status = what;
    ++statusCount;
}

// ---------------------------------------------------------------- keys

bool SyncEditor::Handle(const Key& key)
{
    if (!tracks) {
        return false;
    }
    const int code = key.code;
    // A value being typed: digits, a point, a sign and an exponent.
    if (!key.control && ((code >= '0' && code <= '9') || code == '.' || code == '-' ||
                         (code == 'E' && !typing.empty()))) {
        // Characters are taken in any order and judged only when the value is used. The keys 1, .,
        // 5, E, 2 leave "1.5e2", which reads as 150.
        typing += char(code == 'E' ? 'e' : code);
        return true;
    }
    if (code == KeyBackspace && !typing.empty()) {
        typing.pop_back();
        return true;
    }
    if (code == KeyReturn) {
        Commit();
        return true;
    }
    // One press drops both the typed text and the selection; with neither, Escape is not handled
    // here.
    if (code == KeyEscape && (!typing.empty() || selecting)) {
        typing.clear();
        selecting = false;
        return true;
    }
    const int beat = tracks->GetRowsPerBeat();
    switch (code) {
    case KeyUp: Move(key.control ? -beat : -1, 0, key.shift); return true;
    case KeyDown: Move(key.control ? beat : 1, 0, key.shift); return true;
    case KeyLeft: Move(0, -1, key.shift); return true;
    case KeyRight: Move(0, 1, key.shift); return true;
    case KeyPageUp:
    case KeyPageDown: {
        const bool down = code == KeyPageDown;
        if (key.control) {
            // The next bookmark either way.
            auto at = down ? bookmarks.upper_bound(row) : bookmarks.lower_bound(row);
            // With bookmarks at 16, 32 and 48 and the cursor on 32, down finds 48, while up finds
            // 32 itself and steps back to 16. With none further that way, the cursor and selection
            // stay.
            if (down && at != bookmarks.end()) {
                Move(*at - row, 0, key.shift);
            } else if (!down && at != bookmarks.begin()) {
                Move(*std::prev(at) - row, 0, key.shift);
            }
        } else {
            Move(down ? RowsPerBar() : -RowsPerBar(), 0, key.shift);
        }
        return true;
    }
    case KeyHome: Move(-row, 0, key.shift); return true;
    case KeyEnd: {
        // The column's last key: where its track's story ends.
        const SyncTrack* track = GetColumnTrack(column);
        if (!track || track->GetKeys().empty()) {
            Tell("no keys in this track");
        } else {
            Move(track->GetKeys().back().row - row, 0, key.shift);
        }
        return true;
    }
    case KeyDelete:
        // Ctrl takes the cursor's row out and closes the gap; without it the selected keys go and
        // the others keep their rows.
        if (key.control) {
            ShiftRows(-1);
        } else {
            DeleteSelected();
        }
        return true;
    case KeyInsert: ShiftRows(1); return true;
    default: break;
    }
    if (key.control) {
        switch (code) {
        case 'Z':
            // Ctrl+Shift+Z redoes, as in Rocket and most editors.
            if (key.shift) {
                Travel(redo, undo, false);
            } else {
                Travel(undo, redo, true);
            }
            return true;
        case 'Y': Travel(redo, undo, false); return true;
        case 'C': Copy(false); return true;
        case 'X': Copy(true); return true;
        case 'V': Paste(); return true;
        case 'L': {
            int r0, r1, c0, c1;
            GetSelection(&r0, &r1, &c0, &c1);
            // Starting a loop needs a selection of at least two rows; while looping, the key stops
            // it whatever is selected.
            looping = !looping && r1 > r0;
            loopFrom = r0, loopTo = r1;
            Tell(looping ? "looping rows " + std::to_string(r0) + " to " + std::to_string(r1) : "loop off");
            return true;
        }
        // Returning here keeps Ctrl combinations away from the plain letter commands below.
        default: return false;
        }
    }
    switch (code) {
    case 'I': CycleInterpolation(); return true;
    case 'B':
        // erase gives 0 when the row had no bookmark, so the key toggles it.
        if (!bookmarks.erase(row)) {
            bookmarks.insert(row);
        }
        return true;
    case 'M': Apply(true); return true;
    case 'A': Apply(false); return true;
    default: return false;
    }
}

// ---------------------------------------------------------------- moving

void SyncEditor::Move(int rows, int columnsBy, bool extend)
{
    // The anchor is set once, before the cursor moves, so the cell the selection starts from
    // belongs to it and stays fixed while it grows.
    if (extend && !selecting) {
        selecting = true;
        anchorRow = row, anchorColumn = column;
    } else if (!extend) {
        selecting = false;
    }
    row = std::max(0, std::min(row + rows, SyncTracks::maxRow));
    if (!columns.empty()) {
        column = std::max(0, std::min(column + columnsBy, int(columns.size()) - 1));
    }
    // Stays raised until TakeSeek, so a sideways move cannot cancel a seek still waiting. It goes
    // by the rows asked for: Up on row 0 raises it too.
    seek = seek || rows != 0;
}

// ---------------------------------------------------------------- editing

template <class Edit> void SyncEditor::Change(const std::vector<std::string>& names, Edit edit)
{
    // Every key edit goes through here: the named tracks' keys are stored, edit runs, and the
    // result is compared, which makes one action one undo step. edit must leave the named tracks
    // in the set, as they are looked up again unchecked.
    Step step;
    step.row = row, step.column = column;
    for (const std::string& name : names) {
        // Asked before Add below makes the track; afterwards a new one could not be told from an
        // old one.
        if (!tracks->Find(name)) {
            step.made.insert(name);
        }
        step.before[name] = tracks->Add(name)->GetKeys();
    }
    edit();
    bool changed = false;
    for (const std::string& name : names) {
        step.after[name] = tracks->Find(name)->GetKeys();
        // Given both ends of both lists, std::equal also finds lists of different lengths unequal.
        const bool same = std::equal(step.before[name].begin(), step.before[name].end(), step.after[name].begin(),
                                     step.after[name].end(), [](const SyncKey& a, const SyncKey& b) {
                                         return a.row == b.row && a.value == b.value &&
                                                a.interpolation == b.interpolation;
                                     });
        // Only what changed is unsaved: deleting empty rows leaves the file as it was.
        if (!same) {
            unsaved[name] = step.after[name];
            removed.erase(name);
        }
        changed = changed || !same;
    }
    // A track made for nothing goes again.
    for (const std::string& name : step.made) {
        if (tracks->Find(name)->GetKeys().empty()) {
            tracks->Remove(name);
        }
    }
    // An edit that changed nothing leaves no step and keeps the redo list.
    if (changed) {
        undo.push_back(step);
        // Over the limit, the oldest step is forgotten.
        if (undo.size() > maxUndo) {
            undo.erase(undo.begin());
        }
        // The redo steps hold whole key lists from before this edit; replaying them would
        // overwrite it.
        redo.clear();
    }
}

// Moves the last step from one list to the other and writes back its keys: those before the edit
// for undo, those after for redo. If an edit took a key from 1 to 2, undo writes 1 and redo 2.
void SyncEditor::Travel(std::vector<Step>& from, std::vector<Step>& to, bool back)
{
    if (from.empty()) {
        Tell(back ? "nothing to undo" : "nothing to redo");
        return;
    }
    Step step = from.back();
    from.pop_back();
    Restore(back ? step.before : step.after);
    if (back) {
        // Restore has just added these tracks with no keys and marked them unsaved. They did not
        // exist before the edit, so they go again, and removed makes Attach repeat that. This must
        // therefore follow Restore.
        for (const std::string& name : step.made) {
            if (tracks->Remove(name)) {
                unsaved.erase(name);
                removed.insert(name);
            }
        }
    }
    // The cursor returns to where the edit was made, without raising seek.
    row = step.row, column = step.column;
    to.push_back(step);
    Tell(back ? "undone" : "redone");
}

// Add also brings back a track that undo removed, so redo works on it; each name counts as unsaved
// from here on.
void SyncEditor::Restore(const std::map<std::string, std::vector<SyncKey>>& keys)
{
    for (const auto& entry : keys) {
        tracks->Add(entry.first)->SetKeys(entry.second);
        unsaved[entry.first] = entry.second;
        removed.erase(entry.first);
    }
}

namespace {

// Accepts only text that is a number from end to end and finite as a float; out is written only on
// success.
bool ReadValue(const std::string& text, float* out)
{
    char* end = nullptr;
    // strtod reports a range error through errno but does not clear an earlier one.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // "1-2" fails because "-2" is left over, and "1e39" because it fits a double but not a float.
    if (text.empty() || *end || errno == ERANGE || !std::isfinite(value) || !std::isfinite(float(value))) {
        return false;
    }
    *out = float(value);
    return true;
}

} // namespace

void SyncEditor::Commit()
{
    SyncTrack* track = GetColumnTrack(column);
    // Without a track under the cursor the typed text is kept, not dropped.
    if (typing.empty() || !track) {
        return;
    }
    float value;
    if (!ReadValue(typing, &value)) {
        Tell("not a number: " + typing);
        typing.clear();
        return;
    }
    typing.clear();
    // A new key goes on as the key before it does (linear on an empty track).
    SyncInterpolation interpolation = SyncInterpolation::Linear;
    const int at = track->IndexAt(row);
    if (at >= 0) {
        interpolation = track->GetKeys()[size_t(at)].interpolation;
    }
    Change({columns[size_t(column)]}, [&] { track->SetKey({row, value, interpolation}); });
    Tell("key set");
}

// Changes the key the cursor's row goes by, at that key's own row, and adds none at the cursor.
void SyncEditor::CycleInterpolation()
{
    SyncTrack* track = GetColumnTrack(column);
    const int at = track ? track->IndexAt(row) : -1;
    if (at < 0) {
        Tell("no key above the cursor");
        return;
    }
    SyncKey key = track->GetKeys()[size_t(at)];
    // The remainder wraps the last kind round to the first.
    key.interpolation = SyncInterpolation((int(key.interpolation) + 1) % syncInterpolationCount);
    Change({columns[size_t(column)]}, [&] { track->SetKey(key); });
    Tell(std::string("interpolation ") + SyncInterpolationName(key.interpolation));
}

// Keeps the keys outside the selected rows and writes that list back; both end rows are deleted.
void SyncEditor::DeleteSelected()
{
    int r0, r1, c0, c1;
    GetSelection(&r0, &r1, &c0, &c1);
    Change(SelectedNames(), [&] {
        for (const std::string& name : SelectedNames()) {
            SyncTrack* track = tracks->Find(name);
            std::vector<SyncKey> kept;
            for (const SyncKey& k : track->GetKeys()) {
                if (k.row < r0 || k.row > r1) {
                    kept.push_back(k);
                }
            }
            track->SetKeys(kept);
        }
    });
    Tell("deleted");
}

void SyncEditor::Copy(bool cut)
{
    int r0, r1, c0, c1;
    GetSelection(&r0, &r1, &c0, &c1);
    clipboard.clear();
    // Both ends count: rows 16 to 19 are 4 rows.
    clipboardRows = r1 - r0 + 1;
    for (const std::string& name : SelectedNames()) {
        std::vector<SyncKey> block;
        for (const SyncKey& k : tracks->Find(name)->GetKeys()) {
            if (k.row >= r0 && k.row <= r1) {
                // Rows are stored from the top of the selection, so the block can land anywhere:
                // with the top at 16, a key on row 20 is stored as 4.
                block.push_back({k.row - r0, k.value, k.interpolation});
            }
        }
        // A track without keys there still adds an empty block, which keeps blocks and columns in
        // step and clears the rows it is pasted on.
        clipboard.push_back(block);
    }
    Tell(std::to_string(clipboardRows) + " rows of " + std::to_string(clipboard.size()) + " tracks copied");
    if (cut) {
        // The keys are in the clipboard by now, so deleting them loses nothing; the second message
        // replaces "deleted".
        DeleteSelected();
        Tell("cut");
    }
}

void SyncEditor::Paste()
{
    if (clipboard.empty()) {
        Tell("nothing to paste");
        return;
    }
    std::vector<std::string> names;
    // Blocks go into the cursor's column and those to its right; any beyond the last column are
    // left out.
    for (size_t c = 0; c < clipboard.size() && column + int(c) < int(columns.size()); ++c) {
        names.push_back(columns[size_t(column) + c]);
    }
    Change(names, [&] {
        for (size_t c = 0; c < names.size(); ++c) {
            SyncTrack* track = tracks->Find(names[c]);
            // The block replaces what was on its rows.
            std::vector<SyncKey> kept;
            for (const SyncKey& k : track->GetKeys()) {
                // Pasting 4 rows at row 8 clears 8 to 11 and keeps a key on 12. Empty rows of the
                // block clear too.
                if (k.row < row || k.row >= row + clipboardRows) {
                    kept.push_back(k);
                }
            }
            track->SetKeys(kept);
            for (const SyncKey& k : clipboard[c]) {
                // Keys that would land past the last row are dropped.
                if (row + k.row <= SyncTracks::maxRow) {
                    track->SetKey({row + k.row, k.value, k.interpolation});
                }
            }
        }
    });
    Tell("pasted");
}

// Opens or closes one row at the cursor in the selected columns; how many rows are selected does
// not matter. by is 1 or -1.
void SyncEditor::ShiftRows(int by)
{
    Change(SelectedNames(), [&] {
        for (const std::string& name : SelectedNames()) {
            SyncTrack* track = tracks->Find(name);
            std::vector<SyncKey> moved;
            for (SyncKey k : track->GetKeys()) {
                if (by < 0 && k.row == row) {
                    continue;  // the row taken out goes with its key
                }
                // At row 8, inserting sends a key on 8 to 9, while removing leaves 7 alone and
                // sends 9 to 8.
                if (k.row >= row + (by < 0 ? 1 : 0)) {
                    k.row += by;
                }
                // Inserting pushes a key on the last row off the end, and it is dropped.
                if (k.row <= SyncTracks::maxRow) {
                    moved.push_back(k);
                }
            }
            track->SetKeys(moved);
        }
    });
    Tell(by > 0 ? "row inserted" : "row removed");
}

// Multiplies or shifts the selected keys by the typed number: with 0.5 typed, a key of 8 becomes 4
// by scaling and 8.5 by adding.
void SyncEditor::Apply(bool scale)
{
    float by;
    // Nothing typed fails as well, so the key alone shows how to use it.
    if (!ReadValue(typing, &by)) {
        Tell(scale ? "type a factor, then M" : "type an amount, then A");
        typing.clear();
        return;
    }
    typing.clear();
    int r0, r1, c0, c1;
    GetSelection(&r0, &r1, &c0, &c1);
    Change(SelectedNames(), [&] {
        for (const std::string& name : SelectedNames()) {
            SyncTrack* track = tracks->Find(name);
            std::vector<SyncKey> keys = track->GetKeys();
            for (SyncKey& k : keys) {
                if (k.row >= r0 && k.row <= r1) {
                    const float v = scale ? k.value * by : k.value + by;
                    // A result too large for a float leaves the key's value as it was.
                    k.value = std::isfinite(v) ? v : k.value;
                }
            }
            track->SetKeys(keys);
        }
    });
    Tell(scale ? "scaled" : "offset");
}

// Writes one key per named value at the cursor's row, all as a single undo step. The names need
// not be columns, and Change makes the tracks that do not exist yet.
void SyncEditor::SetKeysAtCursor(const std::vector<std::pair<std::string, float>>& values)
{
    std::vector<std::string> names;
    for (const auto& v : values) {
        names.push_back(v.first);
    }
    Change(names, [&] {
        for (const auto& v : values) {
            SyncTrack* track = tracks->Add(v.first);
            // A new key takes over the interpolation already in force at the row; with none,
            // recorded keys start as CatmullRom, where typed ones start linear.
            const int at = track->IndexAt(row);
            const SyncInterpolation interpolation =
                at >= 0 ? track->GetKeys()[size_t(at)].interpolation : SyncInterpolation::CatmullRom;
            track->SetKey({row, v.second, interpolation});
        }
    });
    Tell("recorded " + std::to_string(values.size()) + " keys");
}

} // namespace Torvu
