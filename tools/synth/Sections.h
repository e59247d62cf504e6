#pragma once

#include "Score.h"

#include <string>

namespace Tools {

// One line a section: name, first bar, bar count, start and end in seconds.
// The demo script's windows are aligned to these times.
std::string DescribeSections(const Score& score);

} // namespace Tools
