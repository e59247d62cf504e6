#pragma once

#include "SyncTracks.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Torvu {

// The editing of sync tracks, apart from how it is drawn: a cursor on a row
// and a column (a track the script reads), a selection, a value being typed,
// the clipboard, undo and redo, bookmarks and a loop. Keys come in as the
// engine's key codes (letters and digits as their upper-case characters).
// Every edit changes the tracks in place, so the show follows at once. Made
// by the authors' player, which keeps it across rebuilds of the show and
// hands it each new script's tracks.
class SyncEditor {
public:
    struct Key {
        int code;
        bool control = false;
        bool shift = false;
    };

    explicit SyncEditor(SyncTracks* tracks);

    // The tracks of a rebuilt script: position, selection, undo history and
    // every change not yet saved carry over.
    void Attach(SyncTracks* tracks);
    // Lets go of tracks about to be destroyed; keys do nothing until the next Attach.
    void Detach() { tracks = nullptr; }
    SyncTracks* GetTracks() const { return tracks; }

    // Acts on a key; false when the editor has no use for it.
    bool Handle(const Key& key);

    int GetRow() const { return row; }
    int GetColumn() const { return column; }
    // Playing moves the cursor with the music.
    void SetRow(int row);
    // The row a key moved the cursor to, once, for the player to seek to.
    bool TakeSeek(int* row);

    int GetColumnCount() const { return int(columns.size()); }
    const std::string& GetColumnName(int column) const { return columns[size_t(column)]; }
    SyncTrack* GetColumnTrack(int column) const;

    bool HasSelection() const { return selecting; }
    // The selection's rows and columns, inclusive.
    void GetSelection(int* firstRow, int* lastRow, int* firstColumn, int* lastColumn) const;

    const std::string& GetTyping() const { return typing; }
    const std::set<int>& GetBookmarks() const { return bookmarks; }
    bool IsLooping() const { return looping; }
    int GetLoopFrom() const { return loopFrom; }
    int GetLoopTo() const { return loopTo; }
    // Changes since the tracks were last saved or read.
    bool IsDirty() const { return !unsaved.empty() || !removed.empty(); }
    void MarkSaved()
    {
        unsaved.clear();
        removed.clear();
    }
    bool CanUndo() const { return !undo.empty(); }
    bool CanRedo() const { return !redo.empty(); }
    // The last thing the editor did or refused, for the panel's status line.
    const std::string& GetStatus() const { return status; }
    // Counts what the status line has said, so a driver sees a repeat.
    int GetStatusCount() const { return statusCount; }

    // Sets keys on the cursor's row in the named tracks, as one step to undo
    // (recording the camera); tracks missing from the file are made.
    void SetKeysAtCursor(const std::vector<std::pair<std::string, float>>& values);

    int RowsPerBar() const { return tracks->GetRowsPerBeat() * beatsPerBar; }
    static constexpr int beatsPerBar = 4;
    static constexpr size_t maxUndo = 1000;

private:
    struct Step {
        std::map<std::string, std::vector<SyncKey>> before, after;
        // Tracks the step made: undoing it takes them away again.
        std::set<std::string> made;
        int row, column;
    };
    // Runs an edit of the given tracks as one step to undo.
    template <class Edit> void Change(const std::vector<std::string>& names, Edit edit);
    void Restore(const std::map<std::string, std::vector<SyncKey>>& keys);
    // Undoes (back) or redoes the last step of `from`, moving it to `to`.
    void Travel(std::vector<Step>& from, std::vector<Step>& to, bool back);
    std::vector<std::string> SelectedNames() const;
    void Move(int rows, int columns, bool extend);
    void Commit();
    void CycleInterpolation();
    void DeleteSelected();
    void Copy(bool cut);
    void Paste();
    void ShiftRows(int by);
    void Apply(bool scale);
    void Tell(const std::string& what);

    SyncTracks* tracks;
    std::vector<std::string> columns;
    int row = 0, column = 0;
    bool selecting = false;
    int anchorRow = 0, anchorColumn = 0;
    std::string typing;
    // Columns of keys, rows counted from the block's first row.
    std::vector<std::vector<SyncKey>> clipboard;
    int clipboardRows = 0;
    // The oldest steps are let go past maxUndo.
    std::vector<Step> undo, redo;
    std::set<int> bookmarks;
    bool looping = false;
    int loopFrom = 0, loopTo = 0;
    bool seek = false;
    // The keys of every track changed since the last save, as they are now.
    std::map<std::string, std::vector<SyncKey>> unsaved;
    // Tracks taken away since the last save (an undone recording's).
    std::set<std::string> removed;
    std::string status;
    int statusCount = 0;
};

} // namespace Torvu
