#pragma once

#include "torvu/sync/SyncTracks.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace App {

// The player as a client of a GNU Rocket sync editor (a tracker that listens
// on TCP, port 1338 by default). It connects without blocking the show,
// greets the editor, asks for the script's tracks by name, and then takes
// keys, deleted keys, rows, pause and save requests from it, sending its own
// row back as the show plays. When the editor goes away the show plays on and
// the client tries again every second; a message it does not understand ends
// the connection (the stream cannot be read on past it) and it connects
// afresh. While connected the editor's keys are the tracks' keys. Made by
// the player, kept across rebuilds of the show; polled once a frame.
//
// What the editors do, which the client follows: an editor appends every
// name asked for to its list and addresses a track by the first position of
// its name there for the whole connection, so a name is asked for once a
// connection and keeps its number; it answers a request with every key it
// holds at once; it has no curve key and sends a curve back as smooth.
class RocketClient {
public:
    RocketClient(const std::string& host, int port);
    ~RocketClient();
    RocketClient(const RocketClient&) = delete;
    RocketClient& operator=(const RocketClient&) = delete;

    // "HOST:PORT", "[IPV6]:PORT", "HOST" or "[IPV6]" (port 1338); false when
    // it is none of these.
    static bool ParseAddress(const std::string& text, std::string* host, int* port);
    static constexpr int defaultPort = 1338;

    // The tracks to serve (the names the script reads). On a connection, the
    // tracks of a rebuilt show get the editor's keys the client holds, and
    // only names the editor has not been asked for are asked for.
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
    // What happened since it was last asked (connected, lost, refused a
    // message ...), a line each.
    bool TakeNews(std::string* news);

private:
    enum class State { Idle, Resolving, Connecting, Greeting, Connected };
    struct Resolution;
    void StartResolving(double now);
    void ConnectToNext(double now);
    void Drop(const std::string& why, double now);
    bool SendAll(const std::string& bytes);
    void Connected();
    // Asks for the attached tracks the editor does not know yet, and gives
    // the others the editor's keys.
    void ServeTracks();
    // Reads one whole message at readAt; false when more bytes are needed.
    bool Parse(Requests& requests, double now);
    void Tell(const std::string& what);
    std::string Where() const;

    std::string host;
    int port;
    int socket = -1;
    State state = State::Idle;
    double nextAttempt = 0, stepSince = 0;
    // The addresses the host name gave, tried in turn; resolved off the frame.
    std::shared_ptr<Resolution> resolution;
    std::vector<std::string> addresses;  // sockaddr bytes
    size_t nextAddress = 0;
    // Bytes received; whole messages are taken from readAt on, and what is
    // left of a message is moved to the front before the next receive.
    std::string buffer;
    size_t readAt = 0;
    Torvu::SyncTracks* tracks = nullptr;
    // For this connection: the names asked for, in the editor's order, and
    // the keys the editor holds for each.
    std::vector<std::string> names;
    std::map<std::string, size_t> indexOf;
    std::vector<std::vector<Torvu::SyncKey>> editorKeys;
    // The curve keys (row and value) of each name, as the file had them: a
    // smooth key from the editor on such a row with the same value is the
    // curve it could not show.
    std::map<std::string, std::map<int, float>> curves;
    int lastRow = -1;
    std::string news;
};

} // namespace App
