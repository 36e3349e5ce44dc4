// The serving side of the run-time sockets, in one process: a server full of clients, some of them
// leaving while new ones arrive.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "boundary.h"
#include "common/line_server.h"
#include "common/socket_line.h"

namespace {

namespace fs = std::filesystem;

class LineServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string p = "/tmp/ce-lineserver-XXXXXX";
        ASSERT_NE(::mkdtemp(p.data()), nullptr);
        dir = p;
        server = std::make_unique<ce::ipc::LineServer>(dir / "s.sock");
        ASSERT_TRUE(server->ok());
    }
    void TearDown() override {
        for (int fd : clients) ::close(fd);
        server.reset();
        fs::remove_all(dir);
    }
    // One turn of a program's loop: poll, then serve; every request is answered "ok <request>".
    void turn(int timeoutMs = 0) {
        std::vector<pollfd> fds;
        server->addPollFds(fds);
        ASSERT_GE(::poll(fds.data(), fds.size(), timeoutMs), 0);
        server->serve(fds, [&](ce::ipc::LineServer::ClientId id, const std::string& line) {
            server->reply(id, "ok " + line);
        });
    }
    int connect() {
        int fd = boundary::connectRaw(dir / "s.sock");
        EXPECT_GE(fd, 0);
        clients.push_back(fd);
        return fd;
    }

    fs::path dir;
    std::unique_ptr<ce::ipc::LineServer> server;
    std::vector<int> clients;
};

// A client accepted in the same turn as another leaves may be given the leaver's descriptor number;
// what poll said of the leaver (hung up) must not end the newcomer.
TEST_F(LineServerTest, ANewcomerIsNotTakenForTheClientThatLeftBeforeIt) {
    for (size_t i = 0; i < ce::ipc::LineServer::kMaxClients; ++i) connect();
    for (int i = 0; i < 50 && server->clientCount() < ce::ipc::LineServer::kMaxClients; ++i) turn(10);
    ASSERT_EQ(server->clientCount(), ce::ipc::LineServer::kMaxClients);

    ::close(clients.front());
    clients.erase(clients.begin());
    connect();   // silent: makes room for itself, closing the oldest silent client
    const int asker = connect();
    ASSERT_TRUE(ce::ipc::writeLine(asker, "ping"));
    for (int i = 0; i < 5; ++i) turn(10);

    std::string reply;
    EXPECT_TRUE(ce::ipc::readLine(asker, reply, 1000)) << "closed without an answer";
    EXPECT_EQ(reply, "ok ping");
}

}  // namespace

namespace {

// Sends what it can of `data` without blocking; the rest waits for the server to read.
size_t sendSome(int fd, const std::string& data, size_t from) {
    ssize_t n = ::send(fd, data.data() + from, data.size() - from, MSG_DONTWAIT | MSG_NOSIGNAL);
    return n > 0 ? from + static_cast<size_t>(n) : from;
}

// A client's unfinished line is held up to the longest request the protocol has, and no further: the
// longest request is answered, a client sending more without a newline is dropped (before, each could
// make the program hold 16 MB).
TEST_F(LineServerTest, AnUnfinishedLineIsCappedAndItsClientDropped) {
    const size_t cap = ce::ipc::LineServer::kMaxLine;
    const struct Case {
        const char* what;
        std::string data;
        bool answered;
    } cases[] = {
        {"the longest request", std::string(cap, 'x') + "\n", true},
        {"a line past the cap", std::string(cap + 1, 'x'), false},
        {"an endless line", std::string(4 * cap, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = connect();
        size_t sent = 0;
        for (int i = 0; i < 2000 && sent < c.data.size(); ++i) {
            sent = sendSome(fd, c.data, sent);
            turn(1);
        }
        for (int i = 0; i < 5; ++i) turn(10);
        std::string reply;
        const bool answered = ce::ipc::readLine(fd, reply, 1000);
        EXPECT_EQ(answered, c.answered);
        if (c.answered) {
            EXPECT_EQ(reply.size(), cap + 3);   // "ok " and the line
        }
        for (int i = 0; i < 5; ++i) turn(10);
        EXPECT_EQ(server->clientCount(), 0u) << "the client is still held";
    }
}

}  // namespace
