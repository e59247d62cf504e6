// Sync files and GNU Rocket projects, as the script and synctool read them:
// each read is evaluated along its rows, and what reads is written and read
// back to the same tracks (a file the editor saved must load again).

#include "tests/fuzz/FuzzTarget.h"
#include "torvu/sync/SyncTracks.h"

#include <cstdlib>

namespace {

void Evaluate(const Torvu::SyncTracks& tracks)
{
    for (const auto& t : tracks.GetTracks()) {
        for (double row : {-1.0, 0.0, 0.5, 3.25, 1e3, 1e7 + 1, 0.0, 1e3}) {
            t.second->ValueAt(row);
        }
    }
}

bool Same(const Torvu::SyncTracks& a, const Torvu::SyncTracks& b)
{
    if (a.GetTracks().size() != b.GetTracks().size() || a.GetRowsPerBeat() != b.GetRowsPerBeat() ||
        a.GetOrder() != b.GetOrder() || a.GetBookmarks() != b.GetBookmarks()) {
        return false;
    }
    for (const auto& t : a.GetTracks()) {
        const Torvu::SyncTrack* other = b.Find(t.first);
        if (!other || other->GetKeys().size() != t.second->GetKeys().size()) {
            return false;
        }
        for (size_t i = 0; i < other->GetKeys().size(); ++i) {
            const Torvu::SyncKey &x = t.second->GetKeys()[i], &y = other->GetKeys()[i];
            if (x.row != y.row || x.value != y.value || x.interpolation != y.interpolation) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Environment environment;
    environment.files->files["a.xml"] = Fuzz::Bytes(data, size);
    Torvu::SyncTracks tracks;
    bool read = false;
    Fuzz::Refusable([&] {
        tracks.Read(environment.proxy.LoadXml("a.xml", nullptr));
        read = true;
    });
    if (read) {
        Evaluate(tracks);
        environment.files->files["again.xml"] = tracks.Write();
        Torvu::SyncTracks again;
        again.Read(environment.proxy.LoadXml("again.xml", nullptr));  // throws (a finding) if it does not read
        if (!Same(tracks, again)) {
            std::abort();
        }
    }
    Torvu::SyncTracks rocket;
    Fuzz::Refusable([&] {
        rocket.ReadRocket(environment.proxy.LoadXml("a.xml", nullptr));
        Evaluate(rocket);
        int curves = 0;
        rocket.WriteRocket(&curves);
    });
    return 0;
}
