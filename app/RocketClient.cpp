// The Rocket client, in sections: connecting, sending, reading messages.
//
// The protocol, as the sync editors describe it: the client connects and
// sends "hello, synctracker!", the editor answers "hello, demo!". Every
// message after that is a command byte and fixed fields, integers in
// network byte order:
//   0 set key      (editor)  track index, row (u32), value (IEEE float bits, u32), interpolation (u8: 0 step,
//                            1 linear, 2 smooth, 3 ramp)
//   1 delete key   (editor)  track index, row (u32)
//   2 get track    (client)  name length (u32), name bytes
//   3 set row      (both)    row (u32)
//   4 pause        (editor)  flag (u8)
//   5 save tracks  (editor)  nothing
// A track's index is the order in which the client asked for it on this
// connection.

#include "RocketClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace App {

namespace {

const char clientGreeting[] = "hello, synctracker!";
const char editorGreeting[] = "hello, demo!";
const double retrySeconds = 1.0;
const double greetingSeconds = 3.0;

enum Command { SetKey = 0, DeleteKey = 1, GetTrack = 2, SetRow = 3, Pause = 4, SaveTracks = 5 };

uint32_t Word(const std::string& b, size_t at)
{
    return uint32_t((unsigned char)b[at]) << 24 | uint32_t((unsigned char)b[at + 1]) << 16 |
           uint32_t((unsigned char)b[at + 2]) << 8 | uint32_t((unsigned char)b[at + 3]);
}

std::string Bytes(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

} // namespace

RocketClient::RocketClient(const std::string& host, int port) : host(host), port(port) {}

RocketClient::~RocketClient()
{
    if (socket >= 0) {
        close(socket);
    }
}

void RocketClient::Attach(Torvu::SyncTracks* newTracks)
{
    tracks = newTracks;
    if (state == State::Connected) {
        AskForTracks();
    }
}

bool RocketClient::TakeNews(std::string* out)
{
    if (news.empty()) {
        return false;
    }
    *out = news;
    news.clear();
    return true;
}

// ---------------------------------------------------------------- connecting

void RocketClient::StartConnecting(double now)
{
    nextAttempt = now + retrySeconds;
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        return;
    }
    socket = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    if (socket >= 0) {
        const int one = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(socket, found->ai_addr, found->ai_addrlen) == 0 || errno == EINPROGRESS) {
            state = State::Connecting;
        } else {
            close(socket);
            socket = -1;
        }
    }
    freeaddrinfo(found);
}

void RocketClient::Drop(const std::string& why, double now)
{
    if (socket >= 0) {
        close(socket);
        socket = -1;
    }
    if (state == State::Connected) {
        Tell("rocket: " + why + "; trying again");
    }
    state = State::Idle;
    buffer.clear();
    nextAttempt = now + retrySeconds;
}

bool RocketClient::SendAll(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL: an editor gone away is an error here, not the end of the player.
        const ssize_t n = send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A full send buffer means an editor that does not read: the messages are small,
            // so this is no editor to wait for.
            return false;
        }
    }
    return true;
}

void RocketClient::AskForTracks()
{
    names.clear();
    if (!tracks) {
        return;
    }
    std::string request;
    for (Torvu::SyncTrack* t : tracks->GetUsed()) {
        names.push_back(t->GetName());
        // The editor's keys are the track's keys now.
        t->SetKeys({});
        request += char(GetTrack) + Bytes(uint32_t(t->GetName().size())) + t->GetName();
    }
    SendAll(request);
}

// ---------------------------------------------------------------- polling

RocketClient::Requests RocketClient::Poll(int currentRow, double now)
{
    Requests requests;
    if (state == State::Idle && now >= nextAttempt) {
        StartConnecting(now);
    }
    if (state == State::Connecting) {
        pollfd p = {socket, POLLOUT, 0};
        if (poll(&p, 1, 0) > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0 || !SendAll(clientGreeting)) {
                Drop("no editor", now);
                return requests;
            }
            state = State::Greeting;
            greetingSince = now;
        } else if (now - nextAttempt > greetingSeconds) {
            Drop("no answer", now);
            return requests;
        }
    }
    if (state != State::Greeting && state != State::Connected) {
        return requests;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t n = recv(socket, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer.append(chunk, size_t(n));
            if (buffer.size() > maxBuffered) {
                Drop("the editor sent more than a message holds", now);
                return requests;
            }
            continue;
        }
        if (n == 0) {
            Drop("the editor went away", now);
            return requests;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            Drop(std::string("lost the editor: ") + std::strerror(errno), now);
            return requests;
        }
        break;
    }
    if (state == State::Greeting) {
        const size_t length = sizeof editorGreeting - 1;
        if (buffer.size() < length) {
            if (now - greetingSince > greetingSeconds) {
                Drop("the editor did not greet", now);
            }
            return requests;
        }
        if (buffer.compare(0, length, editorGreeting) != 0) {
            Drop("not a sync editor", now);
            Tell("rocket: what answered on " + host + ":" + std::to_string(port) + " is not a sync editor");
            return requests;
        }
        buffer.erase(0, length);
        state = State::Connected;
        lastRow = -1;
        Tell("rocket: connected to " + host + ":" + std::to_string(port));
        AskForTracks();
    }
    while (state == State::Connected && Parse(requests, now)) {
    }
    if (state == State::Connected && currentRow != lastRow && !requests.seek) {
        if (!SendAll(char(SetRow) + Bytes(uint32_t(currentRow)))) {
            Drop("could not reach the editor", now);
            return requests;
        }
        lastRow = currentRow;
    }
    return requests;
}

bool RocketClient::Parse(Requests& requests, double now)
{
    if (buffer.empty()) {
        return false;
    }
    static const size_t sizes[] = {14, 9, 0, 5, 2, 1};  // whole messages, command byte included
    const unsigned command = (unsigned char)buffer[0];
    if (command > SaveTracks || command == GetTrack) {
        Drop("the editor sent an unknown command " + std::to_string(command), now);
        Tell("rocket: refused a message it does not know (command " + std::to_string(command) + "); reconnecting");
        return false;
    }
    if (buffer.size() < sizes[command]) {
        return false;
    }
    const std::string message = buffer.substr(0, sizes[command]);
    buffer.erase(0, sizes[command]);
    switch (command) {
    case SetKey:
    case DeleteKey: {
        const uint32_t index = Word(message, 1), row = Word(message, 5);
        Torvu::SyncTrack* track = tracks && index < names.size() ? tracks->Find(names[index]) : nullptr;
        if (!track || row > uint32_t(Torvu::SyncTracks::maxRow)) {
            Tell("rocket: ignored a key for track " + std::to_string(index) + " at row " + std::to_string(row));
            return true;
        }
        if (command == DeleteKey) {
            track->DeleteKey(int(row));
        } else {
            const uint32_t bits = Word(message, 9);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            const unsigned type = (unsigned char)message[13];
            if (type > 3 || !std::isfinite(value)) {
                Tell("rocket: ignored a key that is not one (interpolation " + std::to_string(type) + ")");
                return true;
            }
            track->SetKey({int(row), value, Torvu::SyncInterpolation(type)});
        }
        ++requests.keysChanged;
        return true;
    }
    case SetRow:
        requests.seek = true;
        requests.row = int(std::min<uint32_t>(Word(message, 1), uint32_t(Torvu::SyncTracks::maxRow)));
        lastRow = requests.row;
        return true;
    case Pause:
        requests.pauseChanged = true;
        requests.paused = message[1] != 0;
        return true;
    default:
        requests.save = true;
        return true;
    }
}

} // namespace App
