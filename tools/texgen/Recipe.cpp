/*
 * Splits a recipe into numbered lists of words, then reads those words as text, numbers and
 * key=value options. ReadRecipe makes the lists; a Words object wraps one of them, with the
 * command as word 0 and its values from word 1. The whole-number readers build on Number and
 * Option, which build on Text and OptionText, and a value they refuse ends in Fail, which throws
 * with the file, line and command. Words keeps references, so the path and the line must outlive
 * it.
 */
#include "Recipe.h"

#include <cstdlib>
#include <fstream>

namespace Tools {

std::vector<RecipeLine> ReadRecipe(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        throw RecipeError(path + ": cannot be read");
    }
    std::vector<RecipeLine> lines;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        RecipeLine line{number, {}};
        std::string word;
        // The flag any tells an empty quoted word, which is kept, from a run of blanks, which adds
        // nothing. Quotes may open inside a word: font="My Font.ttf" gives the one word font=My
        // Font.ttf.
        bool quoted = false, any = false;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted) {
                if (c == '"') {
                    quoted = false;
                } else {
                    word += c;
                }
            } else if (c == '"') {
                quoted = any = true;
            } else if (c == '#') {
                // Outside quotes this ends the line even in the middle of a word, so a#b gives a.
                break;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                if (any) {
                    line.words.push_back(word);
                }
                word.clear();
                any = false;
            } else {
                word += c;
                any = true;
            }
        }
        if (quoted) {
            throw RecipeError(path + ":" + std::to_string(number) + ": a quote is not closed");
        }
        if (any) {
            line.words.push_back(word);
        }
        if (!line.words.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

void Words::Fail(const std::string& what) const
{
    throw RecipeError(file + ":" + std::to_string(line.number) + ": " + line.words[0] + ": " + what);
}

std::string Words::Text(size_t i) const
{
    if (i >= line.words.size()) {
        // Word 0 is the command, so the index is also the number of values needed.
        Fail("needs " + std::to_string(i) + " values");
    }
    return line.words[i];
}

float Words::Number(size_t i) const
{
    const std::string t = Text(i);
    char* end = nullptr;
    const float v = std::strtof(t.c_str(), &end);
    if (end == t.c_str() || *end) {
        Fail("\"" + t + "\" is not a number");
    }
    return v;
}

int Words::Integer(size_t i) const
{
    const float v = Number(i);
    if (v != float(int(v))) {
        Fail("\"" + Text(i) + "\" is not a whole number");
    }
    return int(v);
}

int Words::IntegerIn(size_t i, int low, int high) const
{
    const float v = Number(i);
    // The range is tested before the conversion, so int(v) is defined, and the negated test also
    // refuses NaN.
    if (!(v >= float(low) && v <= float(high)) || v != float(int(v))) {
        Fail("\"" + Text(i) + "\" is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return int(v);
}

int Words::IntegerOption(const std::string& key, int fallback, int low, int high) const
{
    const float v = Option(key, float(fallback));
    if (!(v >= float(low) && v <= float(high)) || v != float(int(v))) {
        Fail(key + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return int(v);
}

bool Words::Has(const std::string& key) const
{
    for (const std::string& w : line.words) {
        if (w == key || w.rfind(key + "=", 0) == 0) {
            return true;
        }
    }
    return false;
}

std::string Words::OptionText(const std::string& key, const std::string& fallback) const
{
    // The first match wins when a key is given twice.
    for (const std::string& w : line.words) {
        if (w.rfind(key + "=", 0) == 0) {
            return w.substr(key.size() + 1);
        }
    }
    return fallback;
}

float Words::Option(const std::string& key, float fallback) const
{
    const std::string t = OptionText(key, "");
    // An absent key and an empty value (key=) both give the fallback.
    if (t.empty()) {
        return fallback;
    }
    char* end = nullptr;
    const float v = std::strtof(t.c_str(), &end);
    if (end == t.c_str() || *end) {
        Fail(key + "=\"" + t + "\" is not a number");
    }
    return v;
}

} // namespace Tools
