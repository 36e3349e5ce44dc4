// Waiting for work, and the program's socket through which `cedevice` and other programs reach it.
#include "event_loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "common/line_server.h"
#include "state.h"
#include "system/process.h"

namespace ce::kernel {
namespace {

struct Runtime {
    std::unique_ptr<ipc::LineServer> server;
    std::vector<ipc::LineServer::ClientId> idleWaiters;   // clients of "wait-idle", answered when the program is idle
    // Requests for the window list or the screen that came while windows were being built.
    std::vector<std::pair<ipc::LineServer::ClientId, std::string>> heldListings;
    bool waiting = false;   // the poll under way is the program waiting for input
    int signalFd = -1;
    bool socketLater = false;
};

Runtime& runtime() {
    static Runtime r;
    return r;
}

bool readsWindows(const std::string& line) {
    return line == "windows" || line == "screenshot" || line.rfind("windows ", 0) == 0 ||
           line.rfind("screenshot ", 0) == 0;
}

void answer(ipc::LineServer::ClientId id, const std::string& line) {
    const auto& request = state().shell.request;
    std::string reply = request ? request(line) : "error: this device answers no requests";
    // The request may have run a nested loop that stopped the socket.
    if (runtime().server) runtime().server->reply(id, reply);
}

void serveLine(ipc::LineServer::ClientId id, const std::string& line) {
    auto& r = runtime();
    if (line == "wait-idle") {
        // Answered at the next moment the program has nothing queued.
        r.idleWaiters.push_back(id);
        return;
    }
    // While the program builds windows (and is not waiting for input), what it shows is not whole yet.
    if (readsWindows(line) && state().building > 0 && !r.waiting) {
        r.heldListings.emplace_back(id, line);
        return;
    }
    answer(id, line);
}

void takeSignals() {
    auto& r = runtime();
    signalfd_siginfo info;
    bool any = false;
    while (::read(r.signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
    if (any) queueInput(host::InputEvent{host::InputEvent::Kind::Quit});
}

}  // namespace

void answerHeldListings(bool waiting) {
    auto& r = runtime();
    if (r.heldListings.empty() || (state().building > 0 && !waiting)) return;
    std::vector<std::pair<ipc::LineServer::ClientId, std::string>> held;
    held.swap(r.heldListings);
    for (auto& [id, line] : held) answer(id, line);
}

void takeTerminationSignals() {
    auto& r = runtime();
    if (r.signalFd >= 0) return;
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    r.signalFd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

bool startProgramSocket() {
    const auto& root = ce::Process::get().root();
    if (!root.makeRunDir()) return false;
    auto server = std::make_unique<ipc::LineServer>(root.programSocket(::getpid()));
    if (!server->ok()) return false;
    runtime().server = std::move(server);
    return true;
}

void openProgramSocketLater() { runtime().socketLater = true; }

void stopProgramSocket() {
    auto& r = runtime();
    r.socketLater = false;
    r.idleWaiters.clear();
    r.heldListings.clear();
    r.server.reset();
}

void pollEvents(int timeoutMs) {
    auto& r = runtime();
    answerHeldListings(false);
    // A copy that waited for a running one stays: its socket, and its window, now.
    if (r.socketLater) {
        r.socketLater = false;
        startProgramSocket();
    }
    applyHostChange();
    auto& host = ce::Process::get().host();
    std::vector<pollfd> fds;
    int hostFd = host.wakeFd();
    if (hostFd >= 0) fds.push_back(pollfd{hostFd, POLLIN, 0});
    if (r.signalFd >= 0) fds.push_back(pollfd{r.signalFd, POLLIN, 0});
    auto& notifier = state().notifier;
    int busFd = notifier ? notifier->fd() : -1;
    if (busFd >= 0) fds.push_back(pollfd{busFd, notifier->events(), 0});
    const size_t firstServerFd = fds.size();
    if (r.server) r.server->addPollFds(fds);
    int got = ::poll(fds.data(), fds.size(), timeoutMs);
    if (got <= 0) return;
    for (size_t i = 0; i < firstServerFd; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLOUT | POLLHUP | POLLERR))) continue;
        if (fds[i].fd == hostFd) {
            std::vector<host::InputEvent> events;
            host.takeInput(events);
            for (const auto& e : events) queueInput(e);
        } else if (fds[i].fd == r.signalFd) {
            takeSignals();
        } else if (fds[i].fd == busFd && notifier) {
            notifier->process();
        }
    }
    r.waiting = timeoutMs != 0;
    if (r.server) r.server->serve(std::vector<pollfd>(fds.begin() + static_cast<long>(firstServerFd), fds.end()), serveLine);
    r.waiting = false;
}

void noteIdle(bool idle) {
    auto& r = runtime();
    if (!idle || r.idleWaiters.empty() || !r.server) return;
    std::vector<ipc::LineServer::ClientId> waiters;
    waiters.swap(r.idleWaiters);
    for (auto id : waiters) r.server->reply(id, "idle");
}

}  // namespace ce::kernel
