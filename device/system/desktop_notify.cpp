/*
 * Keeps at most one connection to the session bus and uses it to show, replace and withdraw a
 * notification. The first show() loads the bus library and connects; later calls reuse that
 * connection. Nothing waits for the server's answer: the reply and the server's signals reach the
 * Bus callbacks while process() runs, so the owner has to poll fd() for events() and call
 * process(). The callbacks queue the user's answers, and process() hands them to onAction once
 * dispatching is over.
 */
#include "desktop_notify.h"

#include <dlfcn.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace ce::desktop {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// In microseconds, so 10 seconds. A call that times out still reaches onReply, as a method error.
constexpr uint64_t kReplyTimeoutUs = 10'000'000;

// The part of sd-bus used here, looked up in libsystemd once per process.
struct SdBus {
    // decltype takes each pointer's type from the sd-bus header without referring to the symbol
    // itself, so the program needs no link to libsystemd.
    decltype(&::sd_bus_open_user) openUser = nullptr;
    decltype(&::sd_bus_flush_close_unref) flushCloseUnref = nullptr;
    decltype(&::sd_bus_flush) flush = nullptr;
    decltype(&::sd_bus_get_fd) getFd = nullptr;
    decltype(&::sd_bus_get_events) getEvents = nullptr;
    decltype(&::sd_bus_process) process = nullptr;
    decltype(&::sd_bus_match_signal) matchSignal = nullptr;
    decltype(&::sd_bus_slot_unref) slotUnref = nullptr;
    decltype(&::sd_bus_message_new_method_call) newMethodCall = nullptr;
    decltype(&::sd_bus_message_append) append = nullptr;
    decltype(&::sd_bus_message_read) read = nullptr;
    decltype(&::sd_bus_message_unref) messageUnref = nullptr;
    decltype(&::sd_bus_message_is_method_error) isMethodError = nullptr;
    decltype(&::sd_bus_message_get_member) getMember = nullptr;
    decltype(&::sd_bus_call_async) callAsync = nullptr;
    decltype(&::sd_bus_send) send = nullptr;
    bool ok = false;

    // One missing symbol ends the chain and leaves `ok` false. The library handle is not closed,
    // because the pointers are used until the process ends.
    SdBus() {
        void* lib = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        ok = get(lib, openUser, "sd_bus_open_user") && get(lib, flushCloseUnref, "sd_bus_flush_close_unref") &&
             get(lib, flush, "sd_bus_flush") && get(lib, getFd, "sd_bus_get_fd") &&
             get(lib, getEvents, "sd_bus_get_events") && get(lib, process, "sd_bus_process") &&
             get(lib, matchSignal, "sd_bus_match_signal") && get(lib, slotUnref, "sd_bus_slot_unref") &&
             get(lib, newMethodCall, "sd_bus_message_new_method_call") &&
             get(lib, append, "sd_bus_message_append") && get(lib, read, "sd_bus_message_read") &&
             get(lib, messageUnref, "sd_bus_message_unref") &&
             get(lib, isMethodError, "sd_bus_message_is_method_error") &&
             get(lib, getMember, "sd_bus_message_get_member") && get(lib, callAsync, "sd_bus_call_async") &&
             get(lib, send, "sd_bus_send");
    }

    template <typename F>
    static bool get(void* lib, F& f, const char* name) {
        f = reinterpret_cast<F>(::dlsym(lib, name));
        return f != nullptr;
    }
};

// Where no session bus can be, the bus library is not even loaded.
bool sessionBusMayBeThere() {
    // A set address is taken as it is; otherwise the default socket, such as /run/user/1000/bus,
    // has to exist.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime == '/' && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

// The static is built on the first call, and a failed load is remembered too: later calls return
// null without trying again.
const SdBus* sdBus() {
    static const SdBus api;
    return api.ok ? &api : nullptr;
}

}  // namespace

// The connection and the state its callbacks share. sd-bus holds `this` as the callbacks' user
// data, so the object must stay at one address; hence no copies.
struct Notifier::Bus {
    const SdBus& api;
    sd_bus* bus = nullptr;
    sd_bus_slot* signals = nullptr;
    // The Notify call still awaiting its reply, null when there is none; dropping the slot cancels
    // the callback.
    sd_bus_slot* pendingNotify = nullptr;
    uint32_t id = 0;          // the server's id of what we show (0: none known yet)
    bool wanted = false;      // a notification should be on show
    std::vector<Action> actions;

    explicit Bus(const SdBus& a) : api(a) {}
    // The slots go before the bus they belong to. Closing flushes first, so a CloseNotification
    // still queued gets out.
    ~Bus() {
        if (pendingNotify) api.slotUnref(pendingNotify);
        if (signals) api.slotUnref(signals);
        if (bus) api.flushCloseUnref(bus);
    }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // When the match fails, `bus` stays set and the destructor releases it. The null member lets
    // all signals of the interface through; onSignal sorts them by name.
    bool connect() {
        if (api.openUser(&bus) < 0) {
            bus = nullptr;
            return false;
        }
        // Only the notification server's own signals: another client of the bus could otherwise acknowledge alarms.
        return api.matchSignal(bus, &signals, kService, kPath, kService, nullptr, &Bus::onSignal, this) >= 0;
    }

    // The null cookie asks for no reply, and the flush writes the message out without waiting for
    // the next process().
    void close(uint32_t which) {
        sd_bus_message* m = nullptr;
        if (api.newMethodCall(bus, &m, kService, kPath, kService, "CloseNotification") < 0) return;
        if (api.append(m, "u", which) >= 0) api.send(bus, m, nullptr);
        api.messageUnref(m);
        api.flush(bus);
    }

    // Runs inside process(). The slot is cleared first, so that neither show() nor the destructor
    // releases it a second time.
    static int onReply(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* b = static_cast<Bus*>(self);
        b->api.slotUnref(b->pendingNotify);
        b->pendingNotify = nullptr;
        uint32_t id = 0;
        if (b->api.isMethodError(m, nullptr) || b->api.read(m, "u", &id) < 0) return 0;
        b->id = id;
        // If withdraw() ran before the reply, `id` was still 0 and it had nothing to close. When
        // the reply then brings, say, 7, notification 7 is closed here.
        if (!b->wanted) {   // withdrawn while the server was answering
            b->close(id);
            b->id = 0;
        }
        return 0;
    }

    static int onSignal(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* b = static_cast<Bus*>(self);
        const char* member = b->api.getMember(m);
        uint32_t id = 0;
        if (!member || b->id == 0) return 0;
        if (std::strcmp(member, "ActionInvoked") == 0) {
            const char* key = nullptr;
            // The server signals for other programs' notifications as well, so the id has to match
            // ours.
            if (b->api.read(m, "us", &id, &key) < 0 || id != b->id || !b->wanted || !key) return 0;
            if (std::strcmp(key, "acknowledge") == 0) b->actions.push_back(Action::Acknowledge);
            else if (std::strcmp(key, "show") == 0 || std::strcmp(key, "default") == 0) b->actions.push_back(Action::Show);
        } else if (std::strcmp(member, "NotificationClosed") == 0) {
            uint32_t reason = 0;
            if (b->api.read(m, "uu", &id, &reason) >= 0 && id == b->id) {
                // With the id forgotten, the next show() asks for a new notification instead of
                // replacing a closed one.
                b->id = 0;
                b->wanted = false;
            }
        }
        return 0;
    }
};

// Defined here, like the destructor, because unique_ptr needs the complete Bus to delete it.
Notifier::Notifier() = default;

Notifier::~Notifier() { withdraw(); }

// True means the request was sent, not that the server has accepted it. A new Bus moves into
// `bus_` only once connected, so the other methods never meet a half-open one.
bool Notifier::show(const std::string& summary, const std::string& body) {
    if (!bus_) {
        if (!sessionBusMayBeThere()) return false;
        const SdBus* api = sdBus();
        if (!api) return false;
        auto bus = std::make_unique<Bus>(*api);
        if (!bus->connect()) return false;
        bus_ = std::move(bus);
    }
    Bus& b = *bus_;
    const SdBus& api = b.api;
    sd_bus_message* m = nullptr;
    if (api.newMethodCall(b.bus, &m, kService, kPath, kService, "Notify") < 0) return false;
    // Replaces what we show rather than stacking a second one; critical, so it stays until answered.
    const int r = api.append(m, "susssasa{sv}i", summary.c_str(), b.id, "", summary.c_str(), body.c_str(), 4, "show", "Show",
                             "acknowledge", "Acknowledge", 1, "urgency", "y", static_cast<uint8_t>(2), 0);
    if (r < 0) {
        api.messageUnref(m);
        return false;
    }
    if (b.pendingNotify) api.slotUnref(b.pendingNotify);
    b.pendingNotify = nullptr;
    const int sent = api.callAsync(b.bus, &b.pendingNotify, m, &Bus::onReply, &b, kReplyTimeoutUs);
    api.messageUnref(m);
    if (sent < 0) return false;
    api.flush(b.bus);
    b.wanted = true;
    return true;
}

void Notifier::withdraw() {
    if (!bus_) return;
    // Cleared even when no id is known yet, since onReply looks at it to close a notification
    // whose reply is still on its way.
    bus_->wanted = false;
    bus_->actions.clear();
    if (bus_->id) bus_->close(bus_->id);
    bus_->id = 0;
}

bool Notifier::showing() const { return bus_ && bus_->wanted; }

int Notifier::fd() const { return bus_ ? bus_->api.getFd(bus_->bus) : -1; }

short Notifier::events() const {
    if (!bus_) return 0;
    const int e = bus_->api.getEvents(bus_->bus);
    // On an error or an empty mask the caller still waits for input.
    return static_cast<short>(e > 0 ? e : POLLIN);
}

void Notifier::process() {
    if (!bus_) return;
    int r = 1;
    // Each call handles at most one step and returns 0 when nothing is left. The limit of 64 keeps
    // a flood of messages from holding the caller here.
    for (int guard = 0; guard < 64 && r > 0; ++guard) r = bus_->api.process(bus_->bus, nullptr);
    if (r < 0) {
        // The bus went away (the session ended): the next notification connects anew.
        bus_.reset();
        return;
    }
    std::vector<Action> actions;
    // Taken out before the handlers run: a handler may call withdraw(), which clears the member
    // vector and would upset a loop over it.
    actions.swap(bus_->actions);
    for (Action a : actions)
        if (onAction) onAction(a);
}

}  // namespace ce::desktop
