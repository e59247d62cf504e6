/*
 * Passes variable binding on to the script, a three-part name as its .x, .y and .z variables;
 * without a script the slots stay unbound.
 */
#include "StandaloneServices.h"

#include "DemoScript.h"

namespace Torvu {

void StandaloneServices::BindVariable(const Halvex::Utils::String& name, float* slot)
{
    if (script) {
        script->GetFloatVariable(name)->Bind(slot);
    }
}

void StandaloneServices::BindVariable3(float* slots, const Halvex::Utils::String& name)
{
    if (script) {
        script->GetFloatVariable(name + ".x")->Bind(&slots[0]);
        script->GetFloatVariable(name + ".y")->Bind(&slots[1]);
        script->GetFloatVariable(name + ".z")->Bind(&slots[2]);
    }
}

} // namespace Torvu
