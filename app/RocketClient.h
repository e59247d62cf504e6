#pragma once

#include "torvu/sync/SyncTracks.h"

#include <string>
#include <vector>

namespace App {

// The authors' player as a client of a GNU Rocket sync editor (a tracker
// that listens on TCP, port 1338 by default). It connects without blocking
// the show, greets the editor, asks for the script's tracks by name, and
// then takes keys, deleted keys, rows, pause and save requests from it,
// sending its own row back as the show plays. When the editor goes away the
// show plays on and the client tries again every second; a message it does
// not understand ends the connection (the stream cannot be read on past it)
// and it connects afresh. While connected the editor's keys are the
// tracks' keys: a track the client asks for is emptied, and the editor
// sends what it has. Made by the player; polled once a frame.
class RocketClient {
public:
    RocketClient(const std::string& host, int port);
    ~RocketClient();
    RocketClient(const RocketClient&) = delete;
    RocketClient& operator=(const RocketClient&) = delete;

    // The tracks to serve (the names the script reads); asked for again on
    // every connection and whenever the tracks change (a rebuilt show).
    void Attach(Torvu::SyncTracks* tracks);
    void Detach() { tracks = nullptr; }

    // What the editor asked for since the last poll.
    struct Requests {
        bool seek = false;
        int row = 0;
        bool pauseChanged = false;
        bool paused = false;
        bool save = false;
        int keysChanged = 0;
    };
    // Connects when due, reads and applies every whole message, and sends
    // the row when it changed. Never blocks.
    Requests Poll(int currentRow, double nowSeconds);

    bool IsConnected() const { return state == State::Connected; }
    // What happened last (connected, lost, refused a message ...), once.
    bool TakeNews(std::string* news);

    // The largest amount of bytes held waiting for the rest of a message.
    static constexpr size_t maxBuffered = 1 << 16;

private:
    enum class State { Idle, Connecting, Greeting, Connected };
    void StartConnecting(double now);
    void Drop(const std::string& why, double now);
    bool SendAll(const std::string& bytes);
    void AskForTracks();
    // Reads one whole message from the buffer; false when more bytes are needed.
    bool Parse(Requests& requests, double now);
    void Tell(const std::string& what) { news = what; }

    std::string host;
    int port;
    int socket = -1;
    State state = State::Idle;
    double nextAttempt = 0, greetingSince = 0;
    std::string buffer;
    Torvu::SyncTracks* tracks = nullptr;
    std::vector<std::string> names;  // the index the editor knows each track by
    int lastRow = -1;
    std::string news;
};

} // namespace App
