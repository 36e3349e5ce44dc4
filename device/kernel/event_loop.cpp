// Waiting for work, and the program's socket through which `cedevice` and other programs reach it.
#include "event_loop.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <sstream>
#include <vector>

#include "common/socket_line.h"
#include "common/utf.h"
#include "gdi/png.h"
#include "program_requests.h"
#include "state.h"
#include "system/process.h"

namespace ce::kernel {
namespace {

struct Runtime {
    std::unique_ptr<ipc::Listener> listener;
    std::vector<int> idleWaiters;   // clients of "wait-idle", answered when the program is idle
};

Runtime& runtime() {
    static Runtime r;
    return r;
}

void serveClient(int fd) {
    std::string line;
    if (!ipc::readLine(fd, line, 2000)) {
        ::close(fd);
        return;
    }
    if (line == "wait-idle") {
        // Answered at the next moment the program has nothing queued.
        runtime().idleWaiters.push_back(fd);
        return;
    }
    ipc::writeLine(fd, handleProgramRequest(line));
    ::close(fd);
}

}  // namespace

bool startProgramSocket() {
    auto dir = ce::Process::get().root().runDir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    auto l = std::make_unique<ipc::Listener>(dir / ("prog-" + std::to_string(::getpid()) + ".sock"));
    if (!l->ok()) return false;
    runtime().listener = std::move(l);
    return true;
}

void stopProgramSocket() {
    auto& r = runtime();
    for (int fd : r.idleWaiters) ::close(fd);
    r.idleWaiters.clear();
    r.listener.reset();
}

void pollEvents(int timeoutMs) {
    auto& r = runtime();
    auto& host = ce::Process::get().host();
    pollfd fds[3];
    nfds_t n = 0;
    int hostFd = host.wakeFd();
    if (hostFd >= 0) fds[n++] = pollfd{hostFd, POLLIN, 0};
    int listenFd = r.listener ? r.listener->fd() : -1;
    if (listenFd >= 0) fds[n++] = pollfd{listenFd, POLLIN, 0};
    auto& notifier = state().notifier;
    int busFd = notifier ? notifier->fd() : -1;
    if (busFd >= 0) fds[n++] = pollfd{busFd, notifier->events(), 0};
    int got = ::poll(n ? fds : nullptr, n, timeoutMs);
    if (got <= 0) return;
    for (nfds_t i = 0; i < n; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLOUT | POLLHUP | POLLERR))) continue;
        if (fds[i].fd == hostFd) {
            std::vector<host::InputEvent> events;
            host.takeInput(events);
            for (const auto& e : events) queueInput(e);
        } else if (fds[i].fd == listenFd) {
            for (int client; (client = r.listener->accept()) >= 0;) serveClient(client);
        } else if (fds[i].fd == busFd && notifier) {
            notifier->process();
        }
    }
}

void noteIdle(bool idle) {
    auto& r = runtime();
    if (!idle || r.idleWaiters.empty()) return;
    std::vector<int> waiters;
    waiters.swap(r.idleWaiters);
    for (int fd : waiters) {
        ipc::writeLine(fd, "idle");
        ::close(fd);
    }
}

}  // namespace ce::kernel
