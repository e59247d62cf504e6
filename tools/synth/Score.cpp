/*
 * Reads the line-based score text into a Score and rejects what it can't read. Parse strips
 * comments, splits each line into words and picks a branch by the first word and the word count;
 * the small helpers above it convert and check single words and report errors with the line
 * number. A second pass over the sections then checks that the pattern names they use exist. The
 * synthesizer relies on these checks when it indexes patterns and melodies.
 */
#include "Score.h"

#include <sstream>
#include <stdexcept>

namespace Tools {

namespace {

[[noreturn]] void Fail(int line, const std::string& what)
{
    throw std::runtime_error("score line " + std::to_string(line) + ": " + what);
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

// Accepts zero and up. Text that is no number and a value too large for int both make stoi throw,
// and both end in the same message.
int ToInt(int line, const std::string& text)
{
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        Fail(line, "'" + text + "' is not a whole number");
    }
    // stoi stops at the first character it can't use: "12x" gives 12 with used at 2, not 3, and is
    // refused here.
    if (used != text.size() || value < 0) {
        Fail(line, "'" + text + "' is not a whole number");
    }
    return value;
}

// Unlike ToInt this lets negative values through; the tempo line adds its own range check.
float ToFloat(int line, const std::string& text)
{
    size_t used = 0;
    float value = 0;
    try {
        value = std::stof(text, &used);
    } catch (const std::exception&) {
        Fail(line, "'" + text + "' is not a number");
    }
    if (used != text.size()) {
        Fail(line, "'" + text + "' is not a number");
    }
    return value;
}

// Synth::Render reads steps 0 to 15 without looking at the length, and treats characters by
// elimination, so both the size and the alphabet must be settled here.
void CheckSteps(int line, const std::string& steps, const std::string& allowed)
{
    if (steps.size() != 16) {
        Fail(line, "a pattern has 16 steps, not " + std::to_string(steps.size()));
    }
    for (char c : steps) {
        if (allowed.find(c) == std::string::npos) {
            Fail(line, std::string("unexpected step '") + c + "'");
        }
    }
}

// An empty text gives an empty list, which for a section's chords means that the score's own are
// used. A doubled comma leaves an empty piece in the list.
std::vector<std::string> SplitCommas(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string piece; std::getline(in, piece, ',');) {
        out.push_back(piece);
    }
    return out;
}

// Each name here has a branch in Synth::Render; a new instrument needs both, and a name check at
// the end of Parse if it uses a pattern.
const char* const instruments[] = {"kick", "snare", "hat", "open", "bass", "pad", "arp", "lead", "riser"};

} // namespace

int Score::TotalBars() const
{
    // The furthest end, not the sum, so sections may overlap, leave gaps or come in any order:
    // bars 0 to 8 and 4 to 12 give 12.
    int bars = 0;
    for (const Section& s : sections) {
        bars = std::max(bars, s.startBar + s.bars);
    }
    return bars;
}

Score Score::Parse(const std::string& text)
{
    Score score;
    std::istringstream in(text);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before comments and blank lines are dropped, so messages match the line in the
        // text.
        ++lineNumber;
        // A comment starts with a '#' that begins a word; "F#5" is a note.
        for (size_t hash = line.find('#'); hash != std::string::npos; hash = line.find('#', hash + 1)) {
            if (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t') {
                line.erase(hash);
                break;
            }
        }
        std::vector<std::string> w = Words(line);
        if (w.empty()) {
            continue;
        }
        const std::string& key = w[0];
        // Each branch also tests the word count, so a known key with too few or too many words
        // falls through to the "cannot read" error.
        if (key == "tempo" && w.size() == 2) {
            score.tempo = ToFloat(lineNumber, w[1]);
            if (score.tempo < 30 || score.tempo > 300) {
                Fail(lineNumber, "tempo must lie between 30 and 300");
            }
        } else if (key == "chords" && w.size() >= 2) {
            score.chords.assign(w.begin() + 1, w.end());
        } else if (key == "drum" && w.size() == 3) {
            CheckSteps(lineNumber, w[2], "xo.");
            // A repeated drum or bass name replaces the earlier pattern, whereas melody lines add
            // up.
            score.drums[w[1]] = w[2];
        } else if (key == "bass" && w.size() == 3) {
            CheckSteps(lineNumber, w[2], "1358-.");
            score.basses[w[1]] = w[2];
        } else if (key == "melody" && w.size() >= 3) {
            std::vector<std::string> notes(w.begin() + 2, w.end());
            // At least one note is present here, so a melody that passes has 16 or more, and
            // Render can take whole bars from it.
            if (notes.size() % 16 != 0) {
                Fail(lineNumber, "a melody has 16 steps a bar");
            }
            // Lines with the same name are joined, so a long melody can be written a bar or two to
            // a line.
            std::vector<std::string>& melody = score.melodies[w[1]];
            melody.insert(melody.end(), notes.begin(), notes.end());
        } else if (key == "section" && w.size() >= 4) {
            Section s;
            s.name = w[1];
            s.startBar = ToInt(lineNumber, w[2]);
            s.bars = ToInt(lineNumber, w[3]);
            for (size_t i = 4; i < w.size(); ++i) {
                std::string token = w[i];
                if (token == "sweep") {
                    s.sweep = true;
                    continue;
                }
                if (token == "fadein") {
                    s.fadeIn = true;
                    continue;
                }
                if (token == "fadeout") {
                    s.fadeOut = true;
                    continue;
                }
                if (token.rfind("chords:", 0) == 0) {
                    s.chords = SplitCommas(token.substr(7));
                    continue;
                }
                Part part;
                const size_t only = token.find_first_of("<>");
                if (only != std::string::npos) {
                    const int bars = ToInt(lineNumber, token.substr(only + 1));
                    if (bars < 1 || bars > s.bars) {
                        Fail(lineNumber, "'" + token + "': a part plays in 1 to " + std::to_string(s.bars) + " bars");
                    }
                    (token[only] == '<' ? part.firstBars : part.lastBars) = bars;
                    token = token.substr(0, only);
                }
                size_t at = token.find('@');
                if (at != std::string::npos) {
                    part.level = ToFloat(lineNumber, token.substr(at + 1));
                    token = token.substr(0, at);
                }
                // Without a colon, substr takes the whole token as the instrument and the pattern
                // stays empty.
                size_t colon = token.find(':');
                part.instrument = token.substr(0, colon);
                if (colon != std::string::npos) {
                    part.pattern = token.substr(colon + 1);
                }
                bool known = false;
                for (const char* name : instruments) {
                    known = known || part.instrument == name;
                }
                if (!known) {
                    Fail(lineNumber, "unknown instrument '" + part.instrument + "'");
                }
                s.parts.push_back(part);
            }
            score.sections.push_back(s);
        } else {
            Fail(lineNumber, "cannot read '" + line + "'");
        }
    }

    // Names are checked once everything is read, so a section may come first.
    for (const Section& s : score.sections) {
        for (const Part& p : s.parts) {
            bool drum = p.instrument == "kick" || p.instrument == "snare" || p.instrument == "hat" ||
                        p.instrument == "open";
            // A drum written without a pattern has an empty name and is caught here too. Line
            // numbers are gone by now, so the message names the section instead.
            if (drum && !score.drums.count(p.pattern)) {
                throw std::runtime_error("section " + s.name + ": no drum pattern '" + p.pattern + "'");
            }
            if (p.instrument == "bass" && !score.basses.count(p.pattern)) {
                throw std::runtime_error("section " + s.name + ": no bass pattern '" + p.pattern + "'");
            }
            if (p.instrument == "lead" && !score.melodies.count(p.pattern)) {
                throw std::runtime_error("section " + s.name + ": no melody '" + p.pattern + "'");
            }
        }
    }
    if (score.sections.empty()) {
        throw std::runtime_error("the score has no sections");
    }
    // Needed even when each section brings its own chords.
    if (score.chords.empty()) {
        throw std::runtime_error("the score has no chords");
    }
    return score;
}

} // namespace Tools
