// Desktop notifications through the freedesktop Notifications service on the session bus. The bus
// library (libsystemd's sd-bus) is loaded at the first notification, so programs start without it;
// without it, or without a session bus, nothing is shown and nothing else changes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ce::desktop {

class Notifier {
public:
    enum class Action { Show, Acknowledge };

    Notifier();
    ~Notifier();   // withdraws what is still shown
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    // Shows (or replaces what is shown with) a notification with the actions "Show" and "Acknowledge".
    // False when there is no session bus to send it on.
    bool show(const std::string& summary, const std::string& body);
    // Withdraws it; an action of it that arrives later is ignored.
    void withdraw();
    bool showing() const;

    // The bus connection to wait on (-1 when none) and the events to wait for; process() when it is ready.
    int fd() const;
    short events() const;
    void process();

    std::function<void(Action)> onAction;

private:
    struct Bus;
    std::unique_ptr<Bus> bus_;
};

}  // namespace ce::desktop
