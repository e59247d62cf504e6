#pragma once

#include "SyncTracks.h"
#include "torvu/timeline/TimelineElement.h"
#include "torvu/timeline/Variable.h"

namespace Torvu {

// A sync track's value at t, every run: t on the tracks' grid is a row. The
// bias (a number or a variable) is added, so a track can carry the beat's
// accents over a value that moves by other means.
class FloatTrackVariable : public TimelineElement {
public:
    FloatTrackVariable(const SyncTracks* tracks, const SyncTrack* track, Variable<float>* variable)
        : tracks(tracks), track(track), variable(variable)
    {
    }
    void Run(float t, float start, float end) override { variable->Write(track->ValueAt(tracks->RowAt(t)) + bias); }

    const SyncTracks* tracks;
    const SyncTrack* track;
    Variable<float>* variable;
    float bias = 0;
};

} // namespace Torvu
