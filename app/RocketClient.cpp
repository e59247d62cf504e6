// The Rocket client, in sections: addresses, connecting, sending, tracks,
// reading messages.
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
// A track's index is the position of its name among the names the client
// asked for on this connection.

#include "RocketClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace App {

namespace {

const char clientGreeting[] = "hello, synctracker!";
const char editorGreeting[] = "hello, demo!";
const double retrySeconds = 1.0;
const double greetingSeconds = 3.0;

enum Command { SetKey = 0, DeleteKey = 1, GetTrack = 2, SetRow = 3, Pause = 4, SaveTracks = 5 };
// Whole messages, command byte included; the longest is the most a message can hold.
const size_t messageSizes[] = {14, 9, 0, 5, 2, 1};

uint32_t Word(const char* b)
{
    return uint32_t((unsigned char)b[0]) << 24 | uint32_t((unsigned char)b[1]) << 16 |
           uint32_t((unsigned char)b[2]) << 8 | uint32_t((unsigned char)b[3]);
}

std::string Bytes(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// Every address of the host, as sockaddr bytes.
std::vector<std::string> Addresses(const addrinfo* found)
{
    std::vector<std::string> out;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        out.emplace_back(reinterpret_cast<const char*>(a->ai_addr), size_t(a->ai_addrlen));
    }
    return out;
}

bool Lookup(const std::string& host, int port, int flags, std::vector<std::string>* out, std::string* why)
{
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (error != 0 || !found) {
        *why = error != 0 ? gai_strerror(error) : "no address";
        return false;
    }
    *out = Addresses(found);
    freeaddrinfo(found);
    return true;
}

} // namespace

// A host name looked up on a thread of its own, so that a slow or absent
// name server never holds up a frame. Shared with that thread, which may
// outlive the client.
struct RocketClient::Resolution {
    std::mutex lock;
    bool done = false;
    std::vector<std::string> addresses;
    std::string why;
};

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
        ServeTracks();
    }
}

void RocketClient::Tell(const std::string& what) { news += (news.empty() ? "" : "\n") + what; }

bool RocketClient::TakeNews(std::string* out)
{
    if (news.empty()) {
        return false;
    }
    *out = news;
    news.clear();
    return true;
}

std::string RocketClient::Where() const
{
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// ---------------------------------------------------------------- addresses

bool RocketClient::ParseAddress(const std::string& text, std::string* hostOut, int* portOut)
{
    std::string name = text, portText;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || close == 1) {
            return false;
        }
        name = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') {
                return false;
            }
            portText = rest.substr(1);
            if (portText.empty()) {
                return false;
            }
        }
    } else {
        const size_t colon = text.rfind(':');
        if (colon != std::string::npos) {
            // An IPv6 address without brackets cannot say where its port starts.
            if (text.find(':') != colon) {
                return false;
            }
            name = text.substr(0, colon);
            portText = text.substr(colon + 1);
            if (portText.empty()) {
                return false;
            }
        }
    }
    if (name.empty() || name.find_first_of(" \t/[]") != std::string::npos) {
        return false;
    }
    int number = defaultPort;
    if (!portText.empty()) {
        if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        number = std::stoi(portText);
        if (number < 1 || number > 65535) {
            return false;
        }
    }
    *hostOut = name;
    *portOut = number;
    return true;
}

// ---------------------------------------------------------------- connecting

void RocketClient::StartResolving(double now)
{
    nextAttempt = now + retrySeconds;
    std::string why;
    // An address written as numbers needs no name server.
    if (Lookup(host, port, AI_NUMERICHOST | AI_NUMERICSERV, &addresses, &why)) {
        nextAddress = 0;
        ConnectToNext(now);
        return;
    }
    resolution = std::make_shared<Resolution>();
    std::shared_ptr<Resolution> shared = resolution;
    const std::string name = host;
    const int number = port;
    std::thread([shared, name, number] {
        std::vector<std::string> found;
        std::string why;
        Lookup(name, number, AI_NUMERICSERV, &found, &why);
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->addresses = found;
        shared->why = why;
        shared->done = true;
    }).detach();
    state = State::Resolving;
}

void RocketClient::ConnectToNext(double now)
{
    while (nextAddress < addresses.size()) {
        const std::string& address = addresses[nextAddress++];
        const sockaddr* a = reinterpret_cast<const sockaddr*>(address.data());
        socket = ::socket(a->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket < 0) {
            continue;
        }
        const int one = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(socket, a, socklen_t(address.size())) == 0 || errno == EINPROGRESS) {
            state = State::Connecting;
            stepSince = now;
            return;
        }
        close(socket);
        socket = -1;
    }
    // Every address tried: again in a while, from the name.
    state = State::Idle;
    nextAttempt = now + retrySeconds;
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
    readAt = 0;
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

// ---------------------------------------------------------------- tracks

void RocketClient::Connected()
{
    state = State::Connected;
    lastRow = -1;
    // A new connection is a new list on the editor's side.
    names.clear();
    indexOf.clear();
    editorKeys.clear();
    ServeTracks();
    if (state != State::Connected) {
        return;
    }
    size_t smooth = 0;
    for (const std::string& name : names) {
        smooth += curves[name].size();
    }
    std::string said = "rocket: connected to " + Where();
    if (smooth) {
        said += "; the editor shows " + std::to_string(smooth) +
                " curve keys as smooth, and they stay curves here unless changed there";
    }
    Tell(said);
}

void RocketClient::ServeTracks()
{
    if (!tracks) {
        return;
    }
    std::string request;
    for (Torvu::SyncTrack* t : tracks->GetUsed()) {
        const std::string& name = t->GetName();
        // What the file holds as curves, whichever show read it.
        for (const Torvu::SyncKey& k : t->GetKeys()) {
            if (k.interpolation == Torvu::SyncInterpolation::CatmullRom) {
                curves[name][k.row] = k.value;
            }
        }
        const auto known = indexOf.find(name);
        if (known != indexOf.end()) {
            t->SetKeys(editorKeys[known->second]);
            continue;
        }
        indexOf[name] = names.size();
        names.push_back(name);
        editorKeys.emplace_back();
        // The editor's keys are the track's keys now; it sends them all at once.
        t->SetKeys({});
        request += char(GetTrack) + Bytes(uint32_t(name.size())) + name;
    }
    if (!request.empty() && !SendAll(request)) {
        Drop("could not reach the editor", stepSince);
    }
}

// ---------------------------------------------------------------- polling

RocketClient::Requests RocketClient::Poll(int currentRow, double now)
{
    Requests requests;
    if (state == State::Idle && now >= nextAttempt) {
        StartResolving(now);
    }
    if (state == State::Resolving) {
        std::lock_guard<std::mutex> hold(resolution->lock);
        if (resolution->done) {
            addresses = resolution->addresses;
            nextAddress = 0;
            if (addresses.empty()) {
                state = State::Idle;
                nextAttempt = now + retrySeconds;
            } else {
                ConnectToNext(now);
            }
        }
    }
    while (state == State::Connecting) {
        pollfd p = {socket, POLLOUT, 0};
        if (poll(&p, 1, 0) > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == 0 && SendAll(clientGreeting)) {
                state = State::Greeting;
                stepSince = now;
                break;
            }
        } else if (now - stepSince <= greetingSeconds) {
            break;
        }
        // Refused, failed or silent: the host's next address.
        close(socket);
        socket = -1;
        ConnectToNext(now);
    }
    if (state != State::Greeting && state != State::Connected) {
        return requests;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t n = recv(socket, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer.append(chunk, size_t(n));
            if (state == State::Greeting) {
                const size_t length = sizeof editorGreeting - 1;
                if (buffer.size() < length) {
                    continue;
                }
                if (buffer.compare(0, length, editorGreeting) != 0) {
                    Drop("not a sync editor", now);
                    Tell("rocket: what answered on " + Where() + " is not a sync editor");
                    return requests;
                }
                readAt = length;
                Connected();
            }
            // Every whole message as it comes: the buffer holds at most one
            // part message and a chunk, however many the editor sends.
            while (state == State::Connected && Parse(requests, now)) {
            }
            if (state != State::Connected) {
                return requests;
            }
            buffer.erase(0, readAt);
            readAt = 0;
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
        if (now - stepSince > greetingSeconds) {
            Drop("the editor did not greet", now);
        }
        return requests;
    }
    if (currentRow != lastRow && !requests.seek) {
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
    if (readAt >= buffer.size()) {
        return false;
    }
    const unsigned command = (unsigned char)buffer[readAt];
    if (command > SaveTracks || command == GetTrack) {
        Drop("the editor sent an unknown command " + std::to_string(command), now);
        Tell("rocket: refused a message it does not know (command " + std::to_string(command) + "); reconnecting");
        return false;
    }
    if (buffer.size() - readAt < messageSizes[command]) {
        return false;
    }
    const char* message = buffer.data() + readAt;
    readAt += messageSizes[command];
    switch (command) {
    case SetKey:
    case DeleteKey: {
        const uint32_t index = Word(message + 1), row = Word(message + 5);
        if (index >= names.size() || row > uint32_t(Torvu::SyncTracks::maxRow)) {
            Tell("rocket: ignored a key for track " + std::to_string(index) + " at row " + std::to_string(row));
            return true;
        }
        const std::string& name = names[index];
        std::vector<Torvu::SyncKey>& keys = editorKeys[index];
        auto at = std::lower_bound(keys.begin(), keys.end(), int(row),
                                   [](const Torvu::SyncKey& k, int r) { return k.row < r; });
        const bool there = at != keys.end() && at->row == int(row);
        Torvu::SyncTrack* track = tracks ? tracks->Find(name) : nullptr;
        if (command == DeleteKey) {
            if (there) {
                keys.erase(at);
            }
            if (track) {
                track->DeleteKey(int(row));
            }
        } else {
            float value;
            const uint32_t bits = Word(message + 9);
            std::memcpy(&value, &bits, sizeof value);
            const unsigned type = (unsigned char)message[13];
            if (type > 3 || !std::isfinite(value)) {
                Tell("rocket: ignored a key that is not one (interpolation " + std::to_string(type) + ")");
                return true;
            }
            Torvu::SyncKey key = {int(row), value, Torvu::SyncInterpolation(type)};
            if (key.interpolation == Torvu::SyncInterpolation::Smooth) {
                const auto& file = curves[name];
                const auto curve = file.find(key.row);
                if (curve != file.end() && curve->second == value) {
                    key.interpolation = Torvu::SyncInterpolation::CatmullRom;
                }
            }
            if (there) {
                *at = key;
            } else {
                keys.insert(at, key);
            }
            if (track) {
                track->SetKey(key);
            }
        }
        ++requests.keysChanged;
        return true;
    }
    case SetRow:
        requests.seek = true;
        requests.row = int(std::min<uint32_t>(Word(message + 1), uint32_t(Torvu::SyncTracks::maxRow)));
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
