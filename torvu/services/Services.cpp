/*
 * Holds the process's one pointer to the registered services, without owning it.
 */
#include "Services.h"

namespace Torvu {

namespace {

Services* current = nullptr;

} // namespace

Services* Services::Current() { return current; }

void Services::SetCurrent(Services* services) { current = services; }

} // namespace Torvu
