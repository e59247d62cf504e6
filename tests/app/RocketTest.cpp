// The player's Rocket client against a small scripted sync editor on the
// loopback interface: the greeting, the tracks asked for, keys, rows, pause
// and save taken, the row sent back; an editor that goes away in the middle
// of a message, comes back, sends what is no message, or is not an editor.
// Then against an editor that behaves as the real ones do: a rebuilt show,
// twenty thousand keys at once, curves, an export with and without the
// project opened; and the addresses the player takes.

#include "app/RocketClient.h"
#include "app/SyncFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Word(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string Key(uint32_t track, uint32_t row, float value, int type)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return char(0) + Word(track) + Word(row) + Word(bits) + char(type);
}

// An editor that listens on a port of its own and plays a script, byte by byte.
class Editor {
public:
    Editor()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener, 4);
        socklen_t length = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    ~Editor()
    {
        Hang();
        close(listener);
    }
    // Waits for the client while it polls, and greets it (or not).
    bool Accept(const std::function<void()>& poll, const std::string& greeting = "hello, demo!")
    {
        const double until = Now() + 5;
        while (Now() < until) {
            poll();
            pollfd p = {listener, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                connection = accept(listener, nullptr, nullptr);
                std::string hello = Read(19, poll);
                if (hello != "hello, synctracker!") {
                    return false;
                }
                Send(greeting);
                return true;
            }
        }
        return false;
    }
    // Reads count bytes while the client polls.
    std::string Read(size_t count, const std::function<void()>& poll)
    {
        std::string got;
        const double until = Now() + 5;
        while (got.size() < count && Now() < until) {
            poll();
            pollfd p = {connection, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char c[256];
                const ssize_t n = recv(connection, c, std::min(sizeof c, count - got.size()), 0);
                if (n <= 0) {
                    break;
                }
                got.append(c, size_t(n));
            }
        }
        return got;
    }
    void Send(const std::string& bytes) { send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void Hang()
    {
        if (connection >= 0) {
            close(connection);
            connection = -1;
        }
    }

    int listener = -1, connection = -1, port = 0;
};

// An editor as the real ones behave: it appends every name it is asked for
// to its list and addresses a track by the first position of its name there
// for the whole connection, and answers a request with every key of its
// project for that name at once.
class ScriptedEditor {
public:
    // Reads what the client sent, answering track requests.
    void Serve()
    {
        char chunk[4096];
        ssize_t n;
        while ((n = recv(raw.connection, chunk, sizeof chunk, MSG_DONTWAIT)) > 0) {
            pending.append(chunk, size_t(n));
        }
        for (;;) {
            if (pending.size() >= 5 && pending[0] == 3) {
                pending.erase(0, 5);
            } else if (pending.size() >= 5 && pending[0] == 2) {
                const uint32_t length = uint32_t((unsigned char)pending[1]) << 24 |
                                        uint32_t((unsigned char)pending[2]) << 16 |
                                        uint32_t((unsigned char)pending[3]) << 8 | uint32_t((unsigned char)pending[4]);
                if (pending.size() < 5 + length) {
                    break;
                }
                const std::string name = pending.substr(5, length);
                pending.erase(0, 5 + length);
                list.push_back(name);
                std::string keys;
                for (const Torvu::SyncKey& k : project[name]) {
                    keys += Key(IndexOf(name), uint32_t(k.row), k.value, int(k.interpolation));
                }
                Send(keys);
            } else {
                break;
            }
        }
    }
    uint32_t IndexOf(const std::string& name) const
    {
        return uint32_t(std::find(list.begin(), list.end(), name) - list.begin());
    }
    // Sends everything, reading the client's bytes meanwhile (so neither side's buffer fills).
    void Send(const std::string& bytes)
    {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = send(raw.connection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += size_t(n);
            } else if (n < 0 && errno != EAGAIN) {
                return;
            } else {
                poll();
            }
        }
    }
    void SetKey(const std::string& name, const Torvu::SyncKey& key)
    {
        Send(Key(IndexOf(name), uint32_t(key.row), key.value, int(key.interpolation)));
    }
    void Export() { Send(std::string(1, char(5))); }

    Editor raw;
    std::map<std::string, std::vector<Torvu::SyncKey>> project;
    std::vector<std::string> list;
    std::string pending;
    std::function<void()> poll;
};

class RocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"cam:x", "glow"}) {
            tracks.MarkUsed(tracks.Add(name));
        }
        tracks.Find("glow")->SetKey({0, 9, Torvu::SyncInterpolation::Step});  // the file's, before the editor's
        client.reset(new App::RocketClient("127.0.0.1", editor.port));
        client->Attach(&tracks);
    }
    // Polls the client, gathering what the editor asked for.
    void Poll()
    {
        App::RocketClient::Requests r = client->Poll(row, Now());
        seeks += r.seek;
        if (r.seek) {
            row = r.row;
        }
        if (r.pauseChanged) {
            paused = r.paused;
        }
        saves += r.save;
        std::string news;
        if (client->TakeNews(&news)) {
            said += news + "\n";
        }
    }
    void PollUntil(const std::function<bool()>& done)
    {
        const double until = Now() + 5;
        while (!done() && Now() < until) {
            Poll();
            usleep(2000);
        }
    }
    // What a client sends after the greeting: its two track requests, then its row.
    std::string TrackRequests() { return char(2) + Word(5) + "cam:x" + char(2) + Word(4) + "glow" + char(3) + Word(0); }
    void PollAWhile()
    {
        for (int i = 0; i < 50; ++i) {
            Poll();
            usleep(2000);
        }
    }

    // Polls the client and serves a scripted editor until done.
    bool ServeUntil(ScriptedEditor& scripted, const std::function<bool()>& done, double seconds = 10)
    {
        const double until = Now() + seconds;
        while (!done() && Now() < until) {
            Poll();
            scripted.Serve();
            usleep(1000);
        }
        return done();
    }
    // Connects the client to a scripted editor, serving its tracks.
    void Connect(ScriptedEditor& scripted, Torvu::SyncTracks* served)
    {
        client.reset(new App::RocketClient("127.0.0.1", scripted.raw.port));
        client->Attach(served);
        scripted.poll = [this] { Poll(); };
        ASSERT_TRUE(scripted.raw.Accept(scripted.poll));
        ASSERT_TRUE(ServeUntil(scripted, [&] { return client->IsConnected(); }));
    }

    Editor editor;
    Torvu::SyncTracks tracks;
    std::unique_ptr<App::RocketClient> client;
    int row = 0, seeks = 0, saves = 0;
    bool paused = false;
    std::string said;
};

} // namespace

TEST_F(RocketTest, TheEditorsKeysRowsPauseAndSaveReachTheShow)
{
    auto poll = [this] { Poll(); };
    ASSERT_TRUE(editor.Accept(poll));
    EXPECT_EQ(editor.Read(TrackRequests().size(), poll), TrackRequests());
    PollUntil([&] { return client->IsConnected(); });
    EXPECT_TRUE(tracks.Find("glow")->GetKeys().empty());  // the editor's keys are the tracks' keys now
    editor.Send(Key(1, 0, 0.5f, 1) + Key(1, 8, 2, 2) + Key(0, 4, -1, 3) + Key(1, 16, 7, 0));
    editor.Send(char(1) + Word(1) + Word(16));  // delete the last key of glow
    editor.Send(char(3) + Word(40) + char(4) + char(1) + char(5));
    PollUntil([&] { return saves == 1; });
    ASSERT_EQ(tracks.Find("glow")->GetKeys().size(), 2u);
    EXPECT_FLOAT_EQ(tracks.Find("glow")->ValueAt(4), 1.25f);  // linear from 0.5 to 2
    EXPECT_EQ(tracks.Find("cam:x")->GetKeys()[0].interpolation, Torvu::SyncInterpolation::Ramp);
    EXPECT_EQ(row, 40);
    EXPECT_TRUE(paused);
    // The show's row goes back to the editor when it moves.
    row = 41;
    EXPECT_EQ(editor.Read(5, [this] { Poll(); }), char(3) + Word(41));
    // Keys for tracks it never asked for, or of no interpolation, are left out; the connection stays.
    editor.Send(Key(7, 0, 1, 1) + Key(1, 2, 1, 9) + Key(1, 3, 3, 0));
    PollUntil([&] { return tracks.Find("glow")->KeyAt(3) != nullptr; });
    EXPECT_EQ(tracks.Find("glow")->KeyAt(2), nullptr);
    EXPECT_TRUE(client->IsConnected());
}

TEST_F(RocketTest, TheShowPlaysOnThroughLostEditorsAndBadMessages)
{
    auto poll = [this] { Poll(); };
    // No editor yet: polling returns at once, again and again.
    const double before = Now();
    for (int i = 0; i < 100; ++i) {
        Poll();
    }
    EXPECT_LT(Now() - before, 1.0);

    // The editor goes away in the middle of a key.
    ASSERT_TRUE(editor.Accept(poll));
    editor.Read(TrackRequests().size(), poll);
    editor.Send(Key(1, 0, 3, 1).substr(0, 7));
    PollAWhile();
    editor.Hang();
    PollUntil([&] { return !client->IsConnected(); });
    EXPECT_NE(said.find("the editor went away"), std::string::npos) << said;
    EXPECT_TRUE(tracks.Find("glow")->GetKeys().empty());  // half a key is no key

    // It comes back: the client connects again and asks for the tracks anew.
    ASSERT_TRUE(editor.Accept(poll));
    EXPECT_EQ(editor.Read(TrackRequests().size(), poll), TrackRequests());
    editor.Send(Key(1, 0, 3, 1));
    PollUntil([&] { return !tracks.Find("glow")->GetKeys().empty(); });
    EXPECT_EQ(tracks.Find("glow")->GetKeys()[0].value, 3);

    // A command no editor sends ends the connection; the next one is fine.
    editor.Send(std::string(1, char(9)) + Key(1, 4, 5, 1));
    PollUntil([&] { return !client->IsConnected(); });
    EXPECT_NE(said.find("refused a message it does not know (command 9)"), std::string::npos) << said;
    editor.Hang();
    ASSERT_TRUE(editor.Accept(poll));
    EXPECT_EQ(editor.Read(TrackRequests().size(), poll), TrackRequests());
    PollUntil([&] { return client->IsConnected(); });
    PollAWhile();
    EXPECT_TRUE(client->IsConnected()) << said;

    // What answers with another greeting is no editor.
    editor.Hang();
    ASSERT_TRUE(editor.Accept(poll, "HTTP/1.1 400"));
    PollUntil([&] { return said.find("is not a sync editor") != std::string::npos; });
    EXPECT_FALSE(client->IsConnected());
}

TEST_F(RocketTest, ARebuildThatAddsATrackBeforeTheOthersKeepsEveryKeyOnItsTrack)
{
    ScriptedEditor scripted;
    auto name = [](int i) { return "t" + std::to_string(i); };
    Torvu::SyncTracks first;
    for (int i = 0; i < 24; ++i) {
        first.MarkUsed(first.Add(name(i)));
        scripted.project[name(i)] = {{0, float(i), Torvu::SyncInterpolation::Step}};
    }
    scripted.project["added"] = {{0, 99, Torvu::SyncInterpolation::Step}};
    Connect(scripted, &first);
    ASSERT_TRUE(ServeUntil(scripted, [&] { return first.Find(name(23))->KeyAt(0) != nullptr; }));

    // The rebuilt show reads the file again, with a track before the others.
    client->Detach();
    Torvu::SyncTracks rebuilt;
    rebuilt.MarkUsed(rebuilt.Add("added"));
    for (int i = 0; i < 24; ++i) {
        rebuilt.MarkUsed(rebuilt.Add(name(i)));
        rebuilt.Find(name(i))->SetKey({4, 1000, Torvu::SyncInterpolation::Linear});  // the file's, not the editor's
    }
    client->Attach(&rebuilt);
    ASSERT_TRUE(ServeUntil(scripted, [&] { return rebuilt.Find("added")->KeyAt(0) != nullptr; }));
    EXPECT_EQ(scripted.list.size(), 25u);  // the new name alone was asked for
    for (int i = 0; i < 24; ++i) {
        scripted.SetKey(name(i), {8, float(200 + i), Torvu::SyncInterpolation::Linear});
    }
    ASSERT_TRUE(ServeUntil(scripted, [&] { return rebuilt.Find(name(23))->KeyAt(8) != nullptr; }));
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(name(i));
        const std::vector<Torvu::SyncKey>& keys = rebuilt.Find(name(i))->GetKeys();
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].row, 0);
        EXPECT_EQ(keys[0].value, float(i));
        EXPECT_EQ(keys[1].row, 8);
        EXPECT_EQ(keys[1].value, float(200 + i));
    }
    EXPECT_EQ(rebuilt.Find("added")->GetKeys().size(), 1u);
}

TEST_F(RocketTest, TwentyThousandKeysArriveInOneGo)
{
    ScriptedEditor scripted;
    Torvu::SyncTracks many;
    for (int t = 0; t < 20; ++t) {
        const std::string name = "track" + std::to_string(t);
        many.MarkUsed(many.Add(name));
        for (int k = 0; k < 1000; ++k) {
            scripted.project[name].push_back({k * 2, float(t * 1000 + k), Torvu::SyncInterpolation::Linear});
        }
    }
    Connect(scripted, &many);
    auto total = [&] {
        size_t keys = 0;
        for (const auto& entry : many.GetTracks()) {
            keys += entry.second->GetKeys().size();
        }
        return keys;
    };
    ASSERT_TRUE(ServeUntil(scripted, [&] { return total() == 20000; })) << total() << " keys\n" << said;
    EXPECT_TRUE(client->IsConnected()) << said;
    EXPECT_EQ(many.Find("track19")->KeyAt(1998)->value, 19999.0f);
}

// The sync file's text.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(RocketTest, CurvesStayCurvesAndAnExportWithoutTheProjectSavesNothing)
{
    using I = Torvu::SyncInterpolation;
    char folder[] = "/tmp/rocket-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/sync.xml";
    // The file as the show read it, and the project the editor made of it (curves as smooth).
    Torvu::SyncTracks file;
    file.MarkUsed(file.Add("glow"));
    file.Find("glow")->SetKeys({{0, 1, I::CatmullRom}, {8, 2, I::CatmullRom}, {16, 3, I::Linear}});
    std::ofstream(path) << file.Write();
    ScriptedEditor opened;
    opened.project["glow"] = {{0, 1, I::Smooth}, {8, 2.5f, I::Smooth}, {16, 3, I::Linear}};
    Connect(opened, &file);
    ASSERT_TRUE(ServeUntil(opened, [&] { return file.Find("glow")->GetKeys().size() == 3; }));
    EXPECT_NE(said.find("the editor shows 2 curve keys as smooth"), std::string::npos) << said;
    EXPECT_EQ(file.Find("glow")->KeyAt(0)->interpolation, I::CatmullRom);
    EXPECT_EQ(file.Find("glow")->KeyAt(8)->interpolation, I::Smooth);  // changed in the editor
    opened.SetKey("glow", {24, 2, I::Smooth});
    ASSERT_TRUE(ServeUntil(opened, [&] { return file.Find("glow")->KeyAt(24) != nullptr; }));
    EXPECT_EQ(file.Find("glow")->KeyAt(24)->interpolation, I::Smooth);
    opened.Export();
    ASSERT_TRUE(ServeUntil(opened, [&] { return saves == 1; }));
    std::string told;
    EXPECT_TRUE(App::SyncFile(path).Save(file, false, &told)) << told;
    EXPECT_NE(Slurp(path).find("<key row=\"0\" value=\"1\" interpolation=\"catmullrom\"/>"), std::string::npos);
    const std::string saved = Slurp(path);

    // An editor that never opened the project answers with no keys; its export saves nothing.
    ScriptedEditor empty;
    Connect(empty, &file);
    ASSERT_TRUE(ServeUntil(empty, [&] { return file.Find("glow")->GetKeys().empty(); }));
    empty.Export();
    ASSERT_TRUE(ServeUntil(empty, [&] { return saves == 2; }));
    EXPECT_FALSE(App::SyncFile(path).Save(file, false, &told));
    EXPECT_NE(told.find("not saved: it would remove every key of glow"), std::string::npos) << told;
    EXPECT_EQ(Slurp(path), saved);
    ASSERT_EQ(std::system(("rm -rf '" + std::string(folder) + "'").c_str()), 0);
}

TEST_F(RocketTest, LocalhostReachesAnEditorOnIPv4AndNoNameHoldsUpAFrame)
{
    // localhost gives ::1 first; the editor listens on 127.0.0.1 alone.
    client.reset(new App::RocketClient("localhost", editor.port));
    client->Attach(&tracks);
    ASSERT_TRUE(editor.Accept([this] { Poll(); }));
    EXPECT_EQ(editor.Read(TrackRequests().size(), [this] { Poll(); }), TrackRequests());

    // A name no server answers for is looked up off the frame.
    client.reset(new App::RocketClient("no-editor.invalid", 1338));
    const double before = Now();
    for (int i = 0; i < 100; ++i) {
        Poll();
    }
    EXPECT_LT(Now() - before, 0.5);
    EXPECT_FALSE(client->IsConnected());
}

TEST(RocketAddress, ReadsHostsPortsAndBracketedAddresses)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"127.0.0.1:1338", true, "127.0.0.1", 1338},
        {"editor.local:4000", true, "editor.local", 4000},
        {"localhost", true, "localhost", 1338},
        {"[::1]:1338", true, "::1", 1338},
        {"[fe80::1]", true, "fe80::1", 1338},
        {"::1", false, "", 0},
        {"[::1", false, "", 0},
        {"[::1]1338", false, "", 0},
        {"host:", false, "", 0},
        {":1338", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:12x", false, "", 0},
        {"[]:1338", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string host = "unchanged";
        int port = -1;
        EXPECT_EQ(App::RocketClient::ParseAddress(c.text, &host, &port), c.ok);
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}
