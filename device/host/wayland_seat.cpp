// A look at the compositor's globals through the libwayland-client that SDL itself loads (taken at run
// time, as SDL is): one connection, one round trip, and it is closed again.
#include "wayland_seat.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>

namespace ce::host {
namespace {

// The order of the members is the binding part: libwayland picks the handler by event number, 0
// for global and 1 for global_remove, from what it treats as an array of function pointers.
struct RegistryListener {
    void (*global)(void* data, void* registry, uint32_t name, const char* interface, uint32_t version);
    void (*globalRemove)(void* data, void* registry, uint32_t name);
};

constexpr uint32_t kGetRegistry = 1;   // wl_display.get_registry

}  // namespace

// Every failure answers false: no library, a missing symbol, no connection, no registry listing.
// Only a completed listing without a seat gives true.
bool waylandLacksSeat() {
    void* client = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!client) return false;
    using Connect = void* (*)(const char*);
    using Disconnect = void (*)(void*);
    using Constructor = void* (*)(void*, uint32_t, const void*, ...);
    using AddListener = int (*)(void*, void (**)(void), void*);
    using Roundtrip = int (*)(void*);
    using Destroy = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(::dlsym(client, "wl_display_connect"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(client, "wl_display_disconnect"));
    const auto construct = reinterpret_cast<Constructor>(::dlsym(client, "wl_proxy_marshal_constructor"));
    const auto addListener = reinterpret_cast<AddListener>(::dlsym(client, "wl_proxy_add_listener"));
    const auto roundtrip = reinterpret_cast<Roundtrip>(::dlsym(client, "wl_display_roundtrip"));
    const auto destroy = reinterpret_cast<Destroy>(::dlsym(client, "wl_proxy_destroy"));
    const void* registryInterface = ::dlsym(client, "wl_registry_interface");
    bool reached = false, seat = false;
    if (connect && disconnect && construct && addListener && roundtrip && destroy && registryInterface) {
        // Null lets libwayland choose the display from the environment.
        if (void* display = connect(nullptr)) {
            reached = true;
            // The trailing null holds the place of the new object's id, which the library fills
            // in.
            if (void* registry = construct(display, kGetRegistry, registryInterface, nullptr)) {
                // Static because libwayland keeps the pointer rather than a copy of the table.
                static const RegistryListener listener{
                    [](void* data, void*, uint32_t, const char* interface, uint32_t) {
                        if (interface && std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
                    },
                    [](void*, void*, uint32_t) {}};
                // Attached before the round trip, which is what dispatches the events to it.
                addListener(registry, reinterpret_cast<void (**)(void)>(const_cast<RegistryListener*>(&listener)), &seat);
                // The compositor answers the round trip after announcing its globals, so seat is
                // final only once this succeeds.
                reached = roundtrip(display) >= 0;
                // The proxy belongs to the connection and has to go before it.
                destroy(registry);
            }
            disconnect(display);
        }
    }
    ::dlclose(client);
    return reached && !seat;
}

}  // namespace ce::host
