/*
 * Lists a score's sections as a text table in score order, turning bars into seconds with the one
 * tempo.
 */
#include "Sections.h"

#include <cstdio>

namespace Tools {

std::string DescribeSections(const Score& score)
{
    std::string out = "# section  first-bar  bars  start-seconds  end-seconds  (generated from parvo.score)\n";
    char line[160];
    for (const Score::Section& s : score.sections) {
        // At tempo 120 a bar lasts 2 s, so bar 8 starts at 16.000.
        std::snprintf(line, sizeof line, "%-10s %4d %5d %10.3f %10.3f\n", s.name.c_str(), s.startBar, s.bars,
                      s.startBar * score.SecondsPerBar(), (s.startBar + s.bars) * score.SecondsPerBar());
        out += line;
    }
    return out;
}

} // namespace Tools
