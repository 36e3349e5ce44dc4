// The serving side of the run-time sockets: one request line per connection, answered without ever
// blocking. Each client has its own buffers, so one that sends nothing, half a line, or never reads its
// answer holds up nobody.
#pragma once
#include <poll.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "socket_line.h"

namespace ce::ipc {

class LineServer {
public:
    using ClientId = uint64_t;
    // Called with each whole request line; answer with reply() now or later (or never: the client is
    // closed when the server goes).
    using Handler = std::function<void(ClientId, const std::string& line)>;

    static constexpr size_t kMaxClients = 64;
    // The longest request the protocol has: a message carrying 64 KB of data or 32768 characters,
    // hex-encoded, and its words. A client whose unfinished line grows past it is dropped.
    static constexpr size_t kMaxLine = size_t{132} << 10;

    explicit LineServer(std::filesystem::path path);
    ~LineServer();
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    bool ok() const { return listener_.ok(); }
    const std::filesystem::path& path() const { return listener_.path(); }

    // Adds the listening socket and the clients to wait on.
    void addPollFds(std::vector<pollfd>& fds) const;
    // Serves what poll() reported in `fds`: accepts, reads, writes, and hands whole lines to `handler`
    // (after the bookkeeping, so a handler may run a nested loop that serves again).
    void serve(const std::vector<pollfd>& fds, const Handler& handler);
    // Queues `data` and a '\n' for the client; it is closed once everything is written.
    void reply(ClientId id, const std::string& data);
    size_t clientCount() const { return clients_.size(); }

private:
    struct Client;
    Client* find(ClientId id);
    void removeFinished();
    void acceptWaiting();

    Listener listener_;
    std::vector<std::unique_ptr<Client>> clients_;
    ClientId nextId_ = 1;
};

}  // namespace ce::ipc
