#pragma once

#include <map>
#include <string>
#include <vector>

namespace Tools {

// The show's music as text: tempo, chords, drum and bass patterns, melodies
// and the sections that arrange them. Parse throws std::runtime_error with
// the line number and what is wrong.
struct Score {
    struct Part {
        std::string instrument;   // kick, snare, hat, open, bass, pad, arp, lead, riser
        std::string pattern;      // pattern or melody name; empty for pad, arp, riser
        float level = 1.0f;
        // Only in the section's first or last bars ("<N", ">N"): fills,
        // accents on the way in, build-ups on the way out. 0 for all bars.
        int firstBars = 0;
        int lastBars = 0;

        bool PlaysIn(int bar, int bars) const
        {
            return (firstBars == 0 || bar < firstBars) && (lastBars == 0 || bar >= bars - lastBars);
        }
    };
    struct Section {
        std::string name;
        int startBar = 0;
        int bars = 0;
        std::vector<std::string> chords;  // one a bar, cycling; empty: the score's chords
        std::vector<Part> parts;
        bool sweep = false;     // the pad and arp filters open across the section
        bool fadeIn = false;
        bool fadeOut = false;
    };

    float tempo = 120.0f;     // beats a minute; a bar is four beats of four steps
    std::vector<std::string> chords;
    std::map<std::string, std::string> drums;   // 16 steps: 'x' hit, 'o' soft hit, '.' rest
    std::map<std::string, std::string> basses;  // 16 steps: 1 3 5 8 chord tones, '-' hold, '.' rest
    std::map<std::string, std::vector<std::string>> melodies;  // 16 tokens a bar: note, '-' hold, '.' rest
    std::vector<Section> sections;

    static Score Parse(const std::string& text);

    int TotalBars() const;
    float SecondsPerBar() const { return 240.0f / tempo; }
};

} // namespace Tools
