#pragma once

#include "SyncTracks.h"
#include "torvu/timeline/TimelineElement.h"
#include "torvu/timeline/Variable.h"

namespace Torvu {

// A sync track's value at t, every run: t on the tracks' grid is a row.
class FloatTrackVariable : public TimelineElement {
public:
    FloatTrackVariable(const SyncTracks* tracks, const SyncTrack* track, Variable<float>* variable)
        : tracks(tracks), track(track), variable(variable)
    {
    }
    void Run(float t, float start, float end) override { variable->Write(track->ValueAt(tracks->RowAt(t))); }

    const SyncTracks* tracks;
    const SyncTrack* track;
    Variable<float>* variable;
};

} // namespace Torvu
