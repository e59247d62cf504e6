#pragma once

// Reading recipe files: one command per line, words separated by blanks,
// "#" starts a comment, text in double quotes is one word. Errors name the
// file and line.

#include <stdexcept>
#include <string>
#include <vector>

namespace Tools {

struct RecipeLine {
    int number;
    std::vector<std::string> words;
};

class RecipeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The lines of a recipe that hold a command. Throws RecipeError when the file
// cannot be read or a quote is left open.
std::vector<RecipeLine> ReadRecipe(const std::string& path);

// Reads the words of one command: its numbers and named options.
class Words {
public:
    Words(const std::string& file, const RecipeLine& line) : file(file), line(line) {}

    const std::string& Command() const { return line.words[0]; }
    size_t Count() const { return line.words.size(); }
    std::string Text(size_t i) const;
    float Number(size_t i) const;
    int Integer(size_t i) const;
    // A whole number from low to high (a recipe that asks for more would run for ever).
    int IntegerIn(size_t i, int low, int high) const;
    int IntegerOption(const std::string& key, int fallback, int low, int high) const;
    // key=value words anywhere after the command.
    bool Has(const std::string& key) const;
    float Option(const std::string& key, float fallback) const;
    std::string OptionText(const std::string& key, const std::string& fallback) const;
    [[noreturn]] void Fail(const std::string& what) const;

private:
    const std::string& file;
    const RecipeLine& line;
};

} // namespace Tools
