/*
 * Drives the asset proxy with small loaders over an in-memory file system and checks which paths
 * it tries, what it caches and how it words a failure. A request is a type plus a descriptor such
 * as a.txt{X;$K=v}, whose brace entries act as search prefixes and, with a dollar sign, as flags
 * for the duration of that load. The fixture's loader writes each candidate path to a shared log
 * before it can fail, so the log shows the search order even when nothing is found. Its hook runs
 * inside a load, which is how the tests start nested loads or throw halfway. The later tests build
 * their own proxy to watch reference counts and its built-in loaders.
 */
#include "halvex/assets/Proxy.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/UtilsException.h"
#include "tests/support/MapFileSystem.h"
#include "halvex/graphics/null/RecordingDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

using namespace Halvex::Utils;
using namespace Halvex::Utils::Assets;
using Halvex::Exception;
using Testing::MapFileSystem;

namespace {

// The fixture's loader accepts the first two and NullLoader the third. Two types for one loader
// let the same path be requested under different cache keys.
const int typePlain = 50;
const int typeOuter = 51;
const int typeOther = 52;

// Remembers the requested type, so GetType answers with whatever the proxy asked for. Each
// successful load makes a new object, so equal pointers in the tests mean a cache hit.
struct TextFileAsset : Asset {
    TextFileAsset(int type, const std::string& text) : type(type), text(text) {}
    int GetType() override { return type; }
    int type;
    std::string text;
};

// Reads files through the default name form; logs every candidate it is given.
class FileLoader : public Loader {
public:
    // Keeps the name and log pointers without owning them; both must stay valid for as long as the
    // loader is used.
    FileLoader(const char* name, std::vector<int> types, std::vector<std::string>* log)
        : name(name), types(types), log(log)
    {
    }
    Asset* Load(int type, InputStream* stream, const String& path, Proxy* proxy) override
    {
        // Logged before the hook and the size check, so missing files leave an entry too, and
        // log.back() inside the hook is the candidate being tried.
        log->push_back(std::string(name) + ":" + path.CStr());
        if (hook) {
            hook(proxy);
        }
        // An empty stream counts as a missing file here, so a file that is meant to load needs at
        // least one byte. The proxy catches this exception and goes on to the next candidate.
        if (stream->GetSize() == 0) {
            throw Exception("no such file");
        }
        std::string text(stream->GetSize(), '\0');
        stream->Read(&text[0], 1, stream->GetSize());
        return new TextFileAsset(type, text);
    }
    bool CanLoad(int type) override { return std::find(types.begin(), types.end(), type) != types.end(); }
    String GetName() override { return name; }

    const char* name;
    std::vector<int> types;
    std::vector<std::string>* log;
    std::function<void(Proxy*)> hook;
};

// Overrides the form that takes a name rather than a stream, and returns null instead of throwing,
// which the proxy has to report as an error of its own.
class NullLoader : public Loader {
public:
    Asset* Load(int, const String&, Proxy*) override { return nullptr; }
    bool CanLoad(int type) override { return type == typeOther; }
    String GetName() override { return "NullLoader"; }
};

// Turns a load into a comparable string: the exception's message, or "(loaded)" on success. Only
// Halvex::Exception is caught, so anything else, such as bad_alloc, reaches the caller.
std::string Failure(Proxy& proxy, int type, const char* name)
{
    try {
        proxy.Load(type, name, nullptr);
    } catch (const Exception& e) {
        return e.GetMessage();
    }
    return "(loaded)";
}

class ProxyTest : public ::testing::Test {
protected:
    // files must be declared before proxy, because members are initialised in that order and the
    // proxy is constructed from it.
    ProxyTest() : files(new MapFileSystem), proxy(files, nullptr, nullptr, nullptr)
    {
        // The raw pointer stays in the fixture only so that tests can set the hook; nothing here
        // deletes the loader after handing it over.
        loader = new FileLoader("FileLoader", {typePlain, typeOuter}, &log);
        proxy.AddLoader(loader);
    }
    // Gives up the fixture's own reference. The proxy still holds one, as members are destroyed
    // after this body has run.
    ~ProxyTest() override { files->Release(); }

    MapFileSystem* files;
    Proxy proxy;
    FileLoader* loader;
    std::vector<std::string> log;
};

} // namespace

TEST_F(ProxyTest, CachesByTypeAndFullDescriptor)
{
    files->files["a.txt"] = "A";
    Asset* a = proxy.Load(typePlain, "a.txt", nullptr);
    EXPECT_EQ(static_cast<TextFileAsset*>(a)->text, "A");
    EXPECT_EQ(a->name, "a.txt");
    // A different owner gets the same asset, and the single log entry shows that the loader was
    // not asked again.
    EXPECT_EQ(proxy.Load(typePlain, "a.txt", this), a);
    EXPECT_EQ(log.size(), 1u);
    // The one reference is the cache's: callers get a plain pointer and must not release it.
    EXPECT_EQ(a->GetRefCount(), 1);

    // Z/a.txt is missing, so this reads the same a.txt as before, yet the braces are part of the
    // key and a second asset results.
    Asset* braced = proxy.Load(typePlain, "a.txt{Z}", nullptr);
    EXPECT_NE(braced, a);
    EXPECT_EQ(braced->name, "a.txt{Z}");
    Asset* outer = proxy.Load(typeOuter, "a.txt", nullptr);
    EXPECT_NE(outer, a);
    EXPECT_EQ(proxy.GetRecordCount(), 3);
    EXPECT_EQ(proxy.GetRecord(0)->owners.Count(), 2);  // null and this, once each
    // Includes the stream of the failed Z/a.txt attempt.
    EXPECT_EQ(files->open, 0);
}

TEST_F(ProxyTest, SearchPrefixesOldestFirstThenTheBarePath)
{
    files->files["a.png"] = "bare";
    // Runs for nested candidates as well; the comparison lets only the outer load start another,
    // which keeps it from recursing.
    loader->hook = [&](Proxy* p) {
        if (log.back() == "FileLoader:Y/outer") {
            p->Load(typePlain, "a.png{X}", nullptr);
        }
    };
    files->files["Y/outer"] = "outer";
    proxy.Load(typeOuter, "outer{Y}", nullptr);
    // Y was pushed by the outer load and X by the nested one, so a.png is looked for under Y, then
    // X, then bare. The outer file is found at its first candidate, so it adds one entry.
    EXPECT_EQ(log, (std::vector<std::string>{"FileLoader:Y/outer", "FileLoader:Y/a.png", "FileLoader:X/a.png",
                                             "FileLoader:a.png"}));
}

TEST_F(ProxyTest, DescriptorSyntax)
{
    // No files exist, so each candidate fails and the log holds the full list. A prefix gets a
    // slash unless it ends in one, empty entries and text after the closing brace are dropped, and
    // an unclosed brace belongs to the name. A flag entry is also tried as a prefix, but without a
    // slash: $K=v gives $K=va.txt.
    struct {
        const char* descriptor;
        std::vector<std::string> candidates;
    } cases[] = {
        {"p/a.txt{X}", {"X/p/a.txt", "p/a.txt"}},
        {"a.txt{X/;;Y}trailing", {"X/a.txt", "Y/a.txt", "a.txt"}},
        {"a.txt{Cube;}", {"Cube/a.txt", "a.txt"}},
        {"a{b.txt", {"a{b.txt"}},
        {"a.txt{$K=v;P}", {"$K=va.txt", "P/a.txt", "a.txt"}},
        {"a.txt{}", {"a.txt"}},
    };
    for (const auto& c : cases) {
        log.clear();
        Failure(proxy, typePlain, c.descriptor);
        std::vector<std::string> expected;
        for (const std::string& candidate : c.candidates) {
            expected.push_back("FileLoader:" + candidate);
        }
        EXPECT_EQ(log, expected) << c.descriptor;
    }
    // Every load popped exactly what it pushed.
    log.clear();
    Failure(proxy, typePlain, "z");
    EXPECT_EQ(log, (std::vector<std::string>{"FileLoader:z"}));
}

// Each nested load tries every candidate of the loads around it, so the
// attempts grow with the square of the prefixes: a damaged scene's texture
// with a hundred of them took a second. Eight entries are the most a
// descriptor may carry (empty ones do not count).
TEST_F(ProxyTest, TooManyBraceEntriesAreRefusedBeforeAnyAttempt)
{
    files->files["p8/a.txt"] = "found";
    log.clear();
    // Nine entries are written but one is empty, so eight count. The file lies under the last of
    // them, hence eight attempts and none for the bare path.
    EXPECT_EQ(Failure(proxy, typePlain, "a.txt{p1;p2;p3;p4;;p5;p6;p7;p8}"), "(loaded)");
    EXPECT_EQ(log.size(), 8u);
    log.clear();
    // Flags count towards the limit too: eight prefixes and $K make nine.
    EXPECT_EQ(Failure(proxy, typePlain, "a.txt{p1;p2;p3;p4;$K;p5;p6;p7;p8}"),
              "The following asset could not be loaded: a.txt{p1;p2;p3;p4;$K;p5;p6;p7;p8}\n"
              "Proxy: more than 8 entries between the braces\n");
    EXPECT_TRUE(log.empty());
    // The refused descriptor leaves neither its flag nor its prefixes behind; z is tried under its
    // bare name alone.
    EXPECT_FALSE(proxy.HasFlag("K"));
    Failure(proxy, typePlain, "z");
    EXPECT_EQ(log, (std::vector<std::string>{"FileLoader:z"}));
}

TEST_F(ProxyTest, FlagsHoldForTheLoadAndItsNestedLoads)
{
    files->files["outer"] = "o";
    files->files["inner"] = "i";
    std::vector<std::string> seen;
    loader->hook = [&](Proxy* p) {
        // Pairs each candidate with the flag value in force at that moment, or a dash when there
        // is none.
        seen.push_back(log.back() + " " + (p->HasFlag("BufferMode") ? p->GetFlag("BufferMode").CStr() : "-"));
        if (log.back() == "FileLoader:outer") {
            p->Load(typePlain, "inner{$BufferMode=static}", nullptr);
            seen.push_back("after inner " + std::string(p->GetFlag("BufferMode").CStr()));
            p->Load(typePlain, "inner", nullptr);
        }
    };
    proxy.Load(typeOuter, "outer{$BufferMode=dynamic}", nullptr);
    // Values and prefixes go opposite ways: the innermost flag wins, so inner sees static, while
    // its prefixes are still tried oldest first, with the dynamic one in front. After the nested
    // load the outer value is back.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "FileLoader:$BufferMode=dynamicouter dynamic",
                        "FileLoader:outer dynamic",
                        "FileLoader:$BufferMode=dynamicinner static",
                        "FileLoader:$BufferMode=staticinner static",
                        "FileLoader:inner static",
                        "after inner dynamic",
                        "FileLoader:$BufferMode=dynamicinner dynamic",
                        "FileLoader:inner dynamic",
                    }));
    EXPECT_FALSE(proxy.HasFlag("BufferMode"));
    try {
        // Asking for an absent flag throws, so optional flags need HasFlag first.
        proxy.GetFlag("BufferMode");
        ADD_FAILURE();
    } catch (const UtilsException& e) {
        EXPECT_STREQ(e.GetMessage(), "Proxy: Flag 'BufferMode' required.");
    }
}

TEST_F(ProxyTest, FailuresCollectEveryAttempt)
{
    proxy.AddLoader(new FileLoader("SecondLoader", {typePlain}, &log));
    proxy.AddLoader(new NullLoader);
    // The descriptor gives three candidates, $F=1m, D/m and m. One loader goes through all three
    // before the next gets its turn, which makes three lines for each, in the order they were
    // added.
    EXPECT_EQ(Failure(proxy, typePlain, "m{$F=1;D}"),
              "The following asset could not be loaded: m{$F=1;D}\n"
              "FileLoader: no such file\nFileLoader: no such file\nFileLoader: no such file\n"
              "SecondLoader: no such file\nSecondLoader: no such file\nSecondLoader: no such file\n");
    // No loader takes this type, so the heading stands alone.
    EXPECT_EQ(Failure(proxy, AssetGeometryShader, "g.cg"), "The following asset could not be loaded: g.cg\n");
    EXPECT_EQ(Failure(proxy, typeOther, "n"),
              "The following asset could not be loaded: n\nNullLoader: Loader behaved incorrectly\n");

    // A failed request stays cached as a miss and is retried in full.
    log.clear();
    files->files["late"] = "now here";
    Failure(proxy, typePlain, "late");
    EXPECT_EQ(Failure(proxy, typePlain, "late"), "(loaded)");
    EXPECT_EQ(files->open, 0);
}

TEST_F(ProxyTest, OtherExceptionsPassThroughAndLeaveTheStacksClean)
{
    // Thrown from inside the first attempt, while a flag, a prefix and an open stream are all in
    // place.
    loader->hook = [](Proxy*) { throw std::bad_alloc(); };
    EXPECT_THROW(proxy.Load(typePlain, "x{$K;P}", nullptr), std::bad_alloc);
    EXPECT_FALSE(proxy.HasFlag("K"));
    // Without this the next load would throw as well.
    loader->hook = nullptr;
    log.clear();
    Failure(proxy, typePlain, "y");
    EXPECT_EQ(log, (std::vector<std::string>{"FileLoader:y"}));
    EXPECT_EQ(files->open, 0);
}

TEST(Proxy, ServicesAreReferencedAndTexturesChecked)
{
    MapFileSystem* files = new MapFileSystem;
    Halvex::Graphics::RecordingDevice* device = new Halvex::Graphics::RecordingDevice;
    {
        // The inner block ends the proxy's life early, so that the counts after it can be checked
        // while the test still holds both services.
        Proxy proxy(files, nullptr, nullptr, nullptr);
        EXPECT_EQ(files->GetRefCount(), 2);
        proxy.SetDevice(device);
        EXPECT_EQ(device->GetRefCount(), 2);

        // A loader that makes a cube texture for any type-2 request.
        struct CubeLoader : Loader {
            Asset* Load(int, const String&, Proxy* p) override
            {
                return new WrapperAsset<Halvex::Graphics::Texture*, AssetTexture>(
                    p->GetDevice()->CreateTextureCube(4, Halvex::Graphics::PixelFormatR8G8B8A8, false));
            }
            bool CanLoad(int type) override { return type == 2; }
        };
        proxy.AddLoader(new CubeLoader);
        EXPECT_EQ(proxy.LoadTextureCube("sky", nullptr)->GetSize(), 4);
        const char* expected[] = {"Proxy: The requested texture was not Texture2D",
                                  "Proxy: The requested texture was not Texture3D"};
        for (int i = 0; i < 2; ++i) {
            try {
                // The casts to void give both arms of the conditional the same type, as the two
                // calls return different pointers.
                i == 0 ? (void)proxy.LoadTexture2D("sky", nullptr) : (void)proxy.LoadTexture3D("sky", nullptr);
                ADD_FAILURE();
            } catch (const Exception& e) {
                EXPECT_STREQ(e.GetMessage(), expected[i]);
            }
        }
        // Starts the count afresh, so the deletion checked below can only come from the proxy's
        // destruction.
        Halvex::Graphics::RecordingDevice::Deleted().clear();
    }
    // The proxy released the cached texture and its services.
    EXPECT_EQ(Halvex::Graphics::RecordingDevice::Deleted()["TextureCube"], 1);
    EXPECT_EQ(files->GetRefCount(), 1);
    EXPECT_EQ(device->GetRefCount(), 1);
    files->Release();
    device->Release();
}

TEST(Proxy, DefaultLoaderFormsReleaseTheirStream)
{
    MapFileSystem* files = new MapFileSystem;
    files->files["f"] = "x";
    {
        Proxy proxy(files, nullptr, nullptr, nullptr);
        // Overrides nothing but CanLoad, so the base class runs: its name form opens the file and
        // its stream form then throws. One file opened and none left open shows that the stream is
        // released on that path.
        struct Plain : Loader {
            bool CanLoad(int type) override { return type == typePlain; }
        };
        proxy.AddLoader(new Plain);
        EXPECT_EQ(Failure(proxy, typePlain, "f"),
                  "The following asset could not be loaded: f\nUnknown Loader: Unsupported load method\n");
        EXPECT_EQ(files->open, 0);
        EXPECT_EQ(files->opened, 1);
    }
    files->Release();
}

TEST(Proxy, WithoutAFileSystemNameFormLoadersFailCleanly)
{
    // No loader is added, so the ones answering below are those the proxy brings along itself.
    Proxy proxy(nullptr, nullptr, nullptr, nullptr);
    const struct {
        int type;
        const char* name;
        const char* loaders;  // the loaders of the type, in registry order
    } cases[] = {
        {AssetBitmap2D, "a.png", "PNGLoader JPEGLoader"}, {AssetText, "a.txt", "TextLoader"},
        {AssetGeometry, "a.hgm", "HGMLoader"},            {AssetFont, "a.ttf:12", "TrueTypeFontLoader"},
        {AssetXml, "a.xml", "XmlLoader"},                 {AssetWaveData, "a.wav", "WavLoader"},
        {AssetAudioStream, "a.ogg", "OggLoader"},
    };
    for (const auto& c : cases) {
        const std::string failure = Failure(proxy, c.type, c.name);
        // rfind from position 0 matches only at the start, so this is a prefix test. The lines
        // after it differ with the type's loaders, and only the shared reason is looked for.
        EXPECT_EQ(failure.rfind(std::string("The following asset could not be loaded: ") + c.name + "\n", 0), 0u)
            << failure;
        EXPECT_NE(failure.find("No file system to open"), std::string::npos) << failure;
    }
}
