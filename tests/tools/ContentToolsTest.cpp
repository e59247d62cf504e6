// texgen and scenegen as the build runs them: recipes of each kind give the
// expected images and scenes, the same bytes every time, and bad recipes a
// message with file and line and no output.

#include "torvu/archive/DirectoryFileSystem.h"
#include "halvex/assets/Bitmap2D.h"
#include "halvex/assets/Proxy.h"
#include "halvex/assets/Scene.h"
#include "halvex/scenegraph/KeyframedController.h"
#include "halvex/graphics/null/RecordingDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace Halvex::Utils;
using namespace Halvex::Utils::Assets;

namespace {

// Gives each test an empty temporary folder in which recipes are written, the real tools are run
// as child processes and their output is read back. The proxy reads from the same folder, so a
// tool's output can be loaded as an asset by its bare file name.
class ContentToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/content-tools-XXXXXX";
        folder = mkdtemp(pattern);
        files = new Torvu::DirectoryFileSystem(folder.c_str());
        device = new Halvex::Graphics::RecordingDevice;
        proxy.reset(new Proxy(files, device, nullptr, nullptr));
        // The test gives up its own references once the proxy has been made, so files and device
        // are not to be used after the proxy is gone.
        files->Release();
        device->Release();
    }
    void TearDown() override
    {
        // The proxy goes before the folder that its file system reads from.
        proxy.reset();
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // tool is started.
    void Write(const std::string& name, const std::string& text) { std::ofstream(folder + "/" + name) << text; }
    std::string Read(const std::string& name)
    {
        // Binary mode keeps the bytes as they are, which the comparisons between two runs rely on.
        std::ifstream in(folder + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& name) { return std::ifstream(folder + "/" + name).good(); }

    // Runs a tool on a recipe in the folder and returns its exit code, or -1 when it did not exit
    // normally, for example when a signal ended it. A crash thus matches neither the 0 nor the 1
    // that the tests expect.
    int Run(const char* tool, const std::string& recipe, const std::string& output)
    {
        // The single quotes keep the shell from expanding a pattern such as sky_*.png, so the tool
        // receives the star itself. Error output is joined to standard output so that messages
        // holds both.
        const std::string command =
            std::string(tool) + " '" + folder + "/" + recipe + "' '" + folder + "/" + output + "' 2>&1";
        messages.clear();
        FILE* pipe = popen(command.c_str(), "r");
        char line[512];
        // A line longer than the buffer arrives in pieces, which appending joins again.
        while (std::fgets(line, sizeof line, pipe)) {
            messages += line;
        }
        // Waits for the tool to end, so its files are complete when Run returns.
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // messages holds the output of the latest run only.
    std::string folder, messages;
    Torvu::DirectoryFileSystem* files;
    Halvex::Graphics::RecordingDevice* device;
    std::unique_ptr<Proxy> proxy;
};

} // namespace

TEST_F(ContentToolsTest, ImageRecipesGiveTheirSizesTheSameBytesEveryTime)
{
    const struct {
        const char* name;
        const char* recipe;
        // Most of the sizes are not square, so an image with width and height swapped would fail.
        int width, height;
    } cases[] = {
        {"noise.png", "size 64 32\nformat png\nnoise scale=4 octaves=3 mode=set\n", 64, 32},
        {"cells.jpg", "size 32 32\nformat jpg\ncells scale=4 color0=1,1,1\nnormalmap strength=3\n", 32, 32},
        {"puff.png", "size 16 16\nformat png\nfill color=1,1,1 mode=set\npuff mode=alpha\n", 16, 16},
        {"card.png", "size 128 32\nformat png\nfill color=1,1,1,0 mode=set\ntext \"Hi\" mode=alpha\npath 0 0.5\n", 128, 32},
        {"sky.jpg", "size 40 20\nformat jpg\nlatlong sky\n", 40, 20},
    };
    for (const auto& c : cases) {
        Write(std::string(c.name) + ".tex", c.recipe);
        ASSERT_EQ(Run(PARVO_TEXGEN, std::string(c.name) + ".tex", c.name), 0) << messages;
        // Kept in memory because the second run writes to the same file name.
        const std::string first = Read(c.name);
        ASSERT_EQ(Run(PARVO_TEXGEN, std::string(c.name) + ".tex", c.name), 0) << messages;
        EXPECT_EQ(Read(c.name), first) << c.name;
        Bitmap2D* bitmap = proxy->LoadBitmap2D(c.name, nullptr);
        EXPECT_EQ(bitmap->GetWidth(), c.width) << c.name;
        EXPECT_EQ(bitmap->GetHeight(), c.height) << c.name;
    }
}

TEST_F(ContentToolsTest, SkyCubeFacesMeetAlongTheirEdges)
{
    Write("sky.tex", "size 64 64\nformat png\nskycube seed=3\n");
    ASSERT_EQ(Run(PARVO_TEXGEN, "sky.tex", "sky_*.png"), 0) << messages;
    // The star in the output name has become the face's name, as in sky_px.png. Pixels are four
    // bytes each in rows of 64, and the fourth byte is left out of the comparison.
    auto pixel = [&](const char* face, int x, int y) {
        Bitmap2D* b = proxy->LoadBitmap2D((std::string("sky_") + face + ".png").c_str(), nullptr);
        const unsigned char* p = b->GetData() + (y * 64 + x) * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Each pair: the same edge of two faces, in the cube map's own texel
    // order. Texel centres lie half a texel to either side of the seam, so
    // they differ a little where clouds are; a turned face differs by a lot.
    // +X's left column meets +Z's right column; +Z's first row meets +Y's last.
    int worst = 0;
    double total = 0;
    for (int i = 0; i < 64; ++i) {
        const auto a = pixel("px", 0, i), b = pixel("pz", 63, i);
        const auto c = pixel("pz", i, 0), d = pixel("py", i, 63);
        for (int k = 0; k < 3; ++k) {
            worst = std::max({worst, std::abs(a[k] - b[k]), std::abs(c[k] - d[k])});
            total += std::abs(a[k] - b[k]) + std::abs(c[k] - d[k]);
        }
    }
    // The largest single difference catches one bad spot that an average would hide.
    EXPECT_LE(worst, 24);
    // The mean is over 64 texels, 3 channels and 2 edges, 384 differences in all. It catches a
    // mismatch spread along the seam: if each differed by 10, the limit of 24 would hold but this
    // one would not.
    EXPECT_LE(total / (64 * 3 * 2), 6.0);
}

TEST_F(ContentToolsTest, SceneRecipesLoadWithTheirNodesAndAnimation)
{
    Write("scene.tex", "");
    Write("parts.scene", "version 102\n"
                         "mesh Ball sphere radius=2 slices=8 stacks=4\n"
                         "mesh Crate roundbox size=2,2,2 radius=0.2 divisions=2\n"
                         "material Red diffuse=1,0,0,1 shininess=10\n"
                         "node Root translate=0,0,5\n"
                         "node Object27-node parent=Root mesh=Crate material=Red rotate=0,0,1,90\n"
                         "node Spin parent=Root mesh=Ball\n"
                         "animate Spin rotate 0:0,0,1,0 3.3333333:0,0,1,360\n");
    ASSERT_EQ(Run(PARVO_SCENEGEN, "parts.scene", "parts.hsg"), 0) << messages;
    const std::string first = Read("parts.hsg");
    ASSERT_EQ(Run(PARVO_SCENEGEN, "parts.scene", "parts.hsg"), 0) << messages;
    EXPECT_EQ(Read("parts.hsg"), first);
    Scene* scene = proxy->LoadScene("parts.hsg", nullptr);
    ASSERT_NE(scene->GetNode("Object27-node"), nullptr);
    // Compares pointers: the batch must use the very material object that the scene lists as Red.
    EXPECT_EQ(scene->GetNode("Object27-node")->batches[0].material, scene->materials["Red"]);
    SceneGraph::Node* spin = scene->GetNode("Spin");
    // A rotate key holds an axis and then an angle, so controller 3 is the angle. The cast gives
    // null if the animation is not linear.
    auto* angle = dynamic_cast<SceneGraph::LinearController*>(spin->transformations[0]->animation->GetController(3));
    ASSERT_NE(angle, nullptr);
    // The angle runs from 0 at time 0 to 360 at 3.3333333, so halfway through it is 180.
    EXPECT_FLOAT_EQ(angle->Evaluate(3.3333333f / 2), 180);
    // 8 slices need 9 columns of vertices, as the seam's column is there twice, and 4 stacks need
    // 5 rows, which makes 45.
    EXPECT_EQ(scene->GetMesh("Ball")->vertexCount, 9 * 5);
}

TEST_F(ContentToolsTest, BadRecipesNameTheirFileAndLineAndLeaveNothing)
{
    const struct {
        const char* tool;
        const char* recipe;
        // Searched for anywhere in the output, so a folder path may stand before the recipe's
        // name.
        const char* expected;
    } cases[] = {
        {PARVO_TEXGEN, "size 8 8\nswirl\n", "bad:2: swirl: is not a command"},
        {PARVO_TEXGEN, "noise\n", "bad:1: noise: comes before size"},
        {PARVO_TEXGEN, "size 8 x\n", "bad:1: size: \"x\" is not a number"},
        {PARVO_TEXGEN, "size 8 8\nfill color=1,2\n", "bad:2: fill: color=\"1,2\" is not a colour"},
        // Values that would keep the tool busy for ever.
        {PARVO_TEXGEN, "size 8 8\nnoise octaves=65536\n", "bad:2: noise: octaves must be a whole number from 1 to 16"},
        {PARVO_TEXGEN, "size 8 8\nblur 100000\n", "bad:2: blur: \"100000\" is not a whole number from 0 to 256"},
        {PARVO_SCENEGEN, "mesh A cone\n", "bad:1: mesh: \"cone\" is not a shape"},
        {PARVO_SCENEGEN, "node A mesh=B\n", "bad:1: node: mesh B is not made before"},
        {PARVO_SCENEGEN, "node A\nanimate A rotate 1:0,0,1,0\n", "bad:2: animate: needs two keys at least"},
        {PARVO_SCENEGEN, "node A\nanimate A scale 1:1,1,1 0:2,2,2\n", "bad:2: animate: key times must rise"},
    };
    for (const auto& c : cases) {
        Write("bad", c.recipe);
        // Exactly 1 is asked for, so a tool that crashes on a bad recipe fails here too.
        EXPECT_EQ(Run(c.tool, "bad", "out"), 1) << c.recipe;
        EXPECT_NE(messages.find(c.expected), std::string::npos) << messages;
        // The cases share one folder and one output name, so a file left by one case would also
        // fail those after it.
        EXPECT_FALSE(Exists("out")) << c.recipe;
        EXPECT_FALSE(Exists("out.part")) << c.recipe;
    }
}
