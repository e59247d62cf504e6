// The player's Rocket client against a small scripted sync editor on the
// loopback interface: the greeting, the tracks asked for, keys, rows, pause
// and save taken, the row sent back; an editor that goes away in the middle
// of a message, comes back, sends what is no message, or is not an editor.

#include "app/RocketClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <functional>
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

// An editor that listens on a port of its own and plays a script.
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
    editor.Read(TrackRequests().size(), poll);
    PollUntil([&] { return client->IsConnected(); });
    PollAWhile();

    // What answers with another greeting is no editor.
    editor.Hang();
    ASSERT_TRUE(editor.Accept(poll, "HTTP/1.1 400"));
    PollUntil([&] { return said.find("is not a sync editor") != std::string::npos; });
    EXPECT_FALSE(client->IsConnected());
}
