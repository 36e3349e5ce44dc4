#include "line_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ce::ipc {

struct LineServer::Client {
    explicit Client(int f, ClientId i) : fd(f), id(i) {}
    ~Client() { ::close(fd); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    int fd;
    ClientId id;
    std::string in, out;
    size_t sent = 0;
    bool gotLine = false;    // its request was handed on; what it sends later is not read
    bool answered = false;   // closed once `out` is written
    bool done = false;

    // Reads what has arrived; the line, once whole, goes to `line`.
    void receive(std::string& line, bool& whole) {
        char buf[4096];
        for (;;) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK) done = true;
                return;
            }
            if (n == 0) {
                done = true;   // gone before asking anything, or with half a line
                return;
            }
            in.append(buf, static_cast<size_t>(n));
            size_t nl = in.find('\n');
            if (nl != std::string::npos) {
                line = in.substr(0, nl);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                in.clear();
                in.shrink_to_fit();
                gotLine = whole = true;
                return;
            }
            if (in.size() > LineServer::kMaxLine) {
                done = true;
                return;
            }
        }
    }

    void flush() {
        while (sent < out.size()) {
            ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK) done = true;
                return;
            }
            sent += static_cast<size_t>(n);
        }
        if (answered) done = true;
    }
};

LineServer::LineServer(std::filesystem::path path) : listener_(std::move(path)) {}

LineServer::~LineServer() = default;

void LineServer::addPollFds(std::vector<pollfd>& fds) const {
    if (listener_.ok()) fds.push_back(pollfd{listener_.fd(), POLLIN, 0});
    for (const auto& c : clients_) {
        short events = 0;
        if (!c->gotLine) events |= POLLIN;
        if (c->sent < c->out.size()) events |= POLLOUT;
        // A waiting client is still watched for hang-up (POLLHUP comes without asking).
        fds.push_back(pollfd{c->fd, events, 0});
    }
}

LineServer::Client* LineServer::find(ClientId id) {
    for (auto& c : clients_)
        if (c->id == id) return c.get();
    return nullptr;
}

void LineServer::removeFinished() {
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [](const auto& c) { return c->done; }),
                   clients_.end());
}

void LineServer::serve(const std::vector<pollfd>& fds, const Handler& handler) {
    std::vector<std::pair<ClientId, std::string>> lines;
    bool waiting = false;
    for (const pollfd& p : fds) {
        if (!p.revents) continue;
        if (listener_.ok() && p.fd == listener_.fd()) {
            waiting = true;
            continue;
        }
        for (auto& c : clients_) {
            if (c->fd != p.fd || c->done) continue;
            if ((p.revents & POLLIN) && !c->gotLine) {
                std::string line;
                bool whole = false;
                c->receive(line, whole);
                if (whole) lines.emplace_back(c->id, std::move(line));
            }
            if (p.revents & POLLOUT) c->flush();
            // A client that hung up while waiting for its answer is gone.
            if ((p.revents & (POLLHUP | POLLERR)) && c->gotLine) c->done = true;
            break;
        }
    }
    removeFinished();
    // Accepted only now: a newcomer can be given the descriptor number of a client closed in this
    // turn, and what poll said of that client must not be taken for the newcomer's.
    if (waiting) acceptWaiting();
    for (auto& [id, line] : lines) handler(id, line);
}

void LineServer::acceptWaiting() {
    for (int fd; (fd = listener_.accept()) >= 0;) {
        if (clients_.size() >= kMaxClients) {
            // Full: the oldest client that has not asked anything yet makes room.
            auto silent = std::find_if(clients_.begin(), clients_.end(), [](const auto& c) { return !c->gotLine; });
            if (silent == clients_.end()) {
                ::close(fd);
                continue;
            }
            clients_.erase(silent);
        }
        clients_.push_back(std::make_unique<Client>(fd, nextId_++));
    }
}

void LineServer::reply(ClientId id, const std::string& data) {
    Client* c = find(id);
    if (!c) return;
    c->out += data;
    c->out += '\n';
    c->answered = true;
    c->flush();
    removeFinished();
}

}  // namespace ce::ipc
