/*
 * Connects script variables to the fields of one camera record and loads that record into the
 * shared Transform. The constructor binds each field's address, so the script moves the camera by
 * writing its variables; ApplyCamera then copies the live values to applied and rebuilds
 * projection and view from that copy.
 */
#include "CameraEditor.h"

#include "DemoScript.h"
#include "torvu/services/Services.h"
#include "halvex/render/Transform.h"

namespace Torvu {

CameraEditor::CameraEditor(DemoScript* script)
{
    // Set before the copy below, so both records start with the window's aspect.
    values.aspect = Services::Current()->GetAspect();
    applied = values;
    float* vectors[3] = {&values.position.x, &values.target.x, &values.up.x};
    const char* const names[3] = {"position", "target", "up"};
    const char* const suffixes[3] = {".x", ".y", ".z"};
    for (int v = 0; v < 3; ++v) {
        for (int c = 0; c < 3; ++c) {
            script->GetFloatVariable(Halvex::Utils::String(names[v]) + suffixes[c])->Bind(vectors[v] + c);
        }
    }
    float* lens[4] = {&values.fov, &values.aspect, &values.nearz, &values.farz};
    const char* const lensNames[4] = {"fov", "aspect", "nearz", "farz"};
    const char* const perspective[4] = {"perspective.x", "perspective.y", "perspective.z", "perspective.w"};
    for (int i = 0; i < 4; ++i) {
        script->GetFloatVariable(lensNames[i])->Bind(lens[i]);
        script->GetFloatVariable(perspective[i])->Bind(lens[i]);
    }
}

void CameraEditor::ApplyCamera()
{
    // With live off, the last applied view is reloaded whatever the script writes to values.
    if (live) {
        applied = values;
    }
    Halvex::Utils::Transform* transform = Services::Current()->GetTransform();
    transform->LoadIdentity();
    transform->Perspective(applied.fov, applied.aspect, applied.nearz, applied.farz);
    transform->LookAt(applied.position.x, applied.position.y, applied.position.z, applied.target.x, applied.target.y,
                      applied.target.z, applied.up.x, applied.up.y, applied.up.z);
}

} // namespace Torvu
