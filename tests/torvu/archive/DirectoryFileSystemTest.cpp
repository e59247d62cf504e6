#include "torvu/archive/DirectoryFileSystem.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <sys/stat.h>

namespace {

std::string ReadAll(Torvu::DirectoryFileSystem& files, const std::string& name)
{
    Halvex::Utils::InputStream* stream = files.Open(name.c_str());
    std::string bytes(size_t(stream->GetSize()), '\0');
    if (!bytes.empty()) {
        stream->Read(&bytes[0], 1, int(bytes.size()));
    }
    stream->Release();
    return bytes.empty() ? "<empty>" : bytes;
}

} // namespace

// Names as the script writes them reach the files in the folders: either
// slash, any letter case, the first folder first; nothing leaves a folder.
TEST(DirectoryFileSystem, NamesCaseFoldersAndEscapes)
{
    TestFiles::TempDir dir;
    const std::string first = dir.File("first"), second = dir.File("second");
    std::filesystem::create_directory(first);
    std::filesystem::create_directory(second);
    std::filesystem::create_directory(first + "/Shaders");
    TestFiles::Write(first + "/demo.xml", TestFiles::FromText("first demo"));
    TestFiles::Write(first + "/Shaders/Blit.cg", TestFiles::FromText("blit"));
    TestFiles::Write(second + "/demo.xml", TestFiles::FromText("second demo"));
    TestFiles::Write(second + "/soundtrack.ogg", TestFiles::FromText("music"));
    TestFiles::Write(dir.File("secret.txt"), TestFiles::FromText("outside"));

    const std::string absolute = dir.File("secret.txt");
    Torvu::DirectoryFileSystem files;
    files.AddRoot(first.c_str());
    files.AddRoot(second.c_str());
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"demo.xml", "first demo"},           // the first folder wins
        {"soundtrack.ogg", "music"},          // then the next
        {"Shaders/Blit.cg", "blit"},
        {"shaders\\BLIT.CG", "blit"},         // the archive's slash, another case
        {"./Shaders//Blit.cg", "blit"},
        {"missing.png", "<empty>"},
        {"Shaders", "<empty>"},               // a folder is not a file
        {"", "<empty>"},
        {"../secret.txt", "<empty>"},         // out of the folder
        {"Shaders/../../secret.txt", "<empty>"},
        {absolute.c_str(), "<empty>"},        // absolute
        {"\\secret.txt", "<empty>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadAll(files, c.name), c.expected) << c.name;
    }
#ifdef _WIN32
    // The file system itself ignores case here: the name as asked opens the file.
    EXPECT_STRCASEEQ(files.Resolve("SHADERS/blit.cg").CStr(), (first + "/Shaders/Blit.cg").c_str());
#else
    EXPECT_EQ(std::string(files.Resolve("SHADERS/blit.cg").CStr()), first + "/Shaders/Blit.cg");
#endif
}

// An empty stream in place of a file says why; the file's own bytes say nothing more.
TEST(DirectoryFileSystem, EmptyStreamsSayWhy)
{
    TestFiles::TempDir dir;
    TestFiles::Write(dir.File("empty.png"), TestFiles::Bytes());
    TestFiles::Write(dir.File("demo.xml"), TestFiles::FromText("<demo/>"));
    Torvu::DirectoryFileSystem files(dir.path.c_str());
    const struct {
        const char *name, *why;
    } cases[] = {
        {"gone.png", "no file gone.png in "},
        {"../demo.xml", "no file ../demo.xml in "},
        {"empty.png", "empty.png is empty"},
        {"demo.xml", ""},
    };
    for (const auto& c : cases) {
        Halvex::Utils::InputStream* stream = files.Open(c.name);
        const std::string why = stream->GetFailure().CStr();
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(why.empty(), std::string(c.why).empty()) << c.name << ": " << why;
        stream->Release();
    }
}
