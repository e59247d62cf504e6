// How the authors' player writes the author's sync file: whole, through a
// link, keeping its mode and a backup that is never lost, on file systems
// with and without hard links; the saves it refuses; recovery files that
// never replace each other.

#include "app/SyncFile.h"
#include "torvu/sync/SyncTracks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as an empty string, so a missing file fails any comparison
// with expected text.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The temporary stream is destroyed at the end of the statement, so
// the bytes are written out before the caller goes on.
void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Takes the place of the disk's link call and fails every time, which sends the code under test
// down its path for file systems without hard links.
int NoLinks(const char*, const char*)
{
    errno = EPERM;  // as vfat and exFAT answer
    return -1;
}

// Only the link call is replaced; the rest of the disk keeps its defaults and works on real files.
App::SyncFile::Disk WithoutHardLinks()
{
    App::SyncFile::Disk disk;
    disk.link = NoLinks;
    return disk;
}

// Each test gets a new folder of its own, so files left by one test cannot change the result of
// another.
class SyncFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/syncfile-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0); }

    // Tracks named a, b and c, each with one key of the given value.
    static void Fill(Torvu::SyncTracks& tracks, float a, float b, float c)
    {
        tracks.Add("a")->SetKey({0, a, Torvu::SyncInterpolation::Linear});
        tracks.Add("b")->SetKey({8, b, Torvu::SyncInterpolation::Step});
        tracks.Add("c")->SetKey({16, c, Torvu::SyncInterpolation::CatmullRom});
    }

    std::string folder;
};

TEST_F(SyncFileTest, WritesWholeThroughALinkKeepingTheModeAndEveryBackup)
{
    struct Case {
        const char* what;
        bool link;
        bool hardLinks;
    };
    const Case cases[] = {
        {"a plain file", false, true},
        {"a symbolic link", true, true},
        {"a file system without hard links", false, false},
        {"a link on a file system without hard links", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With a link, the file is opened as sync.xml but the text, the backup and the temporary
        // files are all looked for beside real-sync.xml.
        const std::string target = folder + "/real-sync.xml", named = c.link ? folder + "/sync.xml" : target;
        Put(target, "first");
        // Set outright because the mode Put leaves depends on the umask.
        ASSERT_EQ(chmod(target.c_str(), 0664), 0);
        if (c.link) {
            ASSERT_EQ(symlink(target.c_str(), named.c_str()), 0);
        }
        const App::SyncFile file(named, c.hardLinks ? App::SyncFile::Disk() : WithoutHardLinks());
        std::string why;
        ASSERT_TRUE(file.Write("second", true, &why)) << why;
        // The second write meets a backup that already exists: .bak goes from "first" to "second"
        // while the file goes from "second" to "third".
        ASSERT_TRUE(file.Write("third", true, &why)) << why;
        EXPECT_EQ(Slurp(target), "third");
        EXPECT_EQ(Slurp(target + ".bak"), "second");
        struct stat s;
        // lstat looks at the link itself, so a save that put a plain file in its place would show
        // here; the stat below follows it to the target.
        ASSERT_EQ(lstat(named.c_str(), &s), 0);
        EXPECT_EQ(S_ISLNK(s.st_mode), c.link);
        ASSERT_EQ(stat(target.c_str(), &s), 0);
        EXPECT_EQ(s.st_mode & 07777, 0664u);
        EXPECT_FALSE(Exists(target + ".tmp"));
        EXPECT_FALSE(Exists(target + ".bak.tmp"));
        // The star stands outside the quotes so the shell expands it. Without this clearing,
        // symlink would fail in the fourth case because sync.xml is still there from the second.
        ASSERT_EQ(std::system(("rm -f '" + folder + "'/*").c_str()), 0);
    }
}

TEST_F(SyncFileTest, AFailedBackupLeavesTheFileAndTheOldBackupAsTheyWere)
{
    const std::string path = folder + "/sync.xml";
    Put(path, "now");
    Put(path + ".bak", "before");
    // Where the new backup would be made lies a folder: neither a link nor a copy can go there.
    ASSERT_EQ(mkdir((path + ".bak.tmp").c_str(), 0755), 0);
    std::string why;
    // The backup has to succeed before the file is replaced, so "next" must not reach the disk.
    EXPECT_FALSE(App::SyncFile(path, WithoutHardLinks()).Write("next", true, &why));
    EXPECT_NE(why.find("could not keep the previous version as " + path + ".bak"), std::string::npos) << why;
    EXPECT_EQ(Slurp(path), "now");
    EXPECT_EQ(Slurp(path + ".bak"), "before");
    EXPECT_FALSE(Exists(path + ".tmp"));
}

TEST_F(SyncFileTest, RefusesSavesThatWouldLoseTheAuthorsWork)
{
    struct Case {
        const char* what;
        bool stale;
        bool emptyA, emptyB, emptyC;
        bool saved;
        const char* said;
    };
    const Case cases[] = {
        {"the tracks of the show on screen", false, false, false, false, true, "saved "},
        {"one track emptied on purpose", false, true, false, false, true, "saved "},
        {"every track emptied", false, true, true, true, false,
         "not saved: it would remove every key of a, b, c (an editor that has not opened the project sends no keys)"},
        {"the last good show after a failed rebuild", true, false, false, false, false,
         "not saved: the show on screen is the last good one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder + "/sync.xml";
        Torvu::SyncTracks onDisk;
        Fill(onDisk, 1, 2, 3);
        Put(path, onDisk.Write());
        Torvu::SyncTracks shown;
        // Values unlike those on disk, so the comparison below can tell a save from a refusal.
        Fill(shown, 4, 5, 6);
        if (c.emptyA) shown.Find("a")->SetKeys({});
        if (c.emptyB) shown.Find("b")->SetKeys({});
        if (c.emptyC) shown.Find("c")->SetKeys({});
        std::string said;
        EXPECT_EQ(App::SyncFile(path).Save(shown, c.stale, &said), c.saved);
        // Only the start of the message is compared; what follows "saved " is left open.
        EXPECT_EQ(said.compare(0, std::strlen(c.said), c.said), 0) << said;
        EXPECT_EQ(Slurp(path), c.saved ? shown.Write() : onDisk.Write());
        // A refused save must not touch the backup either.
        EXPECT_EQ(Exists(path + ".bak"), c.saved);
        unlink((path + ".bak").c_str());
    }
    // Nothing on disk yet, or nothing readable there: the save makes the file.
    Torvu::SyncTracks empty;
    std::string said;
    const std::string fresh = folder + "/new.xml";
    // Tracks without keys are accepted here, since there are no keys on disk to lose.
    EXPECT_TRUE(App::SyncFile(fresh).Save(empty, false, &said)) << said;
    Put(fresh, "<sync><broken");
    EXPECT_TRUE(App::SyncFile(fresh).Save(empty, false, &said)) << said;
    // Even text that could not be parsed is kept as the backup.
    EXPECT_EQ(Slurp(fresh + ".bak"), "<sync><broken");
}

TEST_F(SyncFileTest, EveryQuitKeepsItsOwnRecoveryFile)
{
    const App::SyncFile file(folder + "/sync.xml");
    EXPECT_TRUE(file.Recovered().empty());
    std::string why;
    // Declarators run from left to right, so "one" takes the plain name and "two" finds it taken
    // and gets .2.
    const std::string first = file.Recover("one", &why), second = file.Recover("two", &why);
    EXPECT_EQ(first, folder + "/sync.xml.recovered");
    EXPECT_EQ(second, folder + "/sync.xml.recovered.2");
    EXPECT_EQ(Slurp(first), "one");
    EXPECT_EQ(Slurp(second), "two");
    // Shares the prefix but does not end in a number, so the list must leave it out.
    Put(folder + "/sync.xml.recovered.notes", "not one of them");
    EXPECT_EQ(file.Recovered(), (std::vector<std::string>{first, second}));
}

} // namespace
