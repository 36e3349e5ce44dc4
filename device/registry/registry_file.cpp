/*
 * Keeps one parsed copy of each device root's registry file in the process and hands it to
 * callbacks while two locks are held, one on a lock file and one mutex for the cache. Every access
 * goes through withCurrent, which takes the locks and has load compare the file's stamp with the
 * cached one, parsing only when they differ. Reading passes the cached data itself, while updating
 * edits a copy that replaces the cached data only after it was written. The string helpers at the
 * end are built on these two and add path checks and the conversion between text and bytes.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "common/utf.h"
#include "registry/registry.h"
#include "system/file_lock.h"
#include "winbase.h"

namespace ce::registry {
namespace {

// Identifies one version of the file: every atomic replacement changes the inode and the times.
struct Stamp {
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    bool operator==(const Stamp& o) const {
        return present == o.present && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// A file that stat cannot find yields the default stamp with present false.
Stamp stampOf(const std::filesystem::path& file) {
    Stamp s;
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0) return s;
    s.present = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

// The two belong together: data must be what the file held at stamp, or load would return outdated
// contents as current.
struct Cached {
    Stamp stamp;
    Data data;
};

// The parsed file of every device root this process has used, so unchanged files are not parsed again.
struct Cache {
    std::mutex mutex;
    std::map<std::string, Cached> byRoot;
};

Cache& cache() {
    static Cache c;
    return c;
}

// The current contents, parsed or from the cache; the caller holds the file lock and the cache mutex.
Cached* load(const DeviceRoot& root, std::string& error) {
    Cache& c = cache();
    // A root seen for the first time gets an entry with the default stamp. Map entries do not
    // move, so the returned pointer stays valid when other roots are added.
    Cached& entry = c.byRoot[root.dir().string()];
    Stamp now = stampOf(root.registryFile());
    if (now.present && now == entry.stamp) return &entry;
    // A missing file is no error but a registry with just the root keys, so the first update can
    // create the file.
    if (!now.present) {
        entry.stamp = now;
        entry.data = Data();
        return &entry;
    }
    auto text = readWholeFile(root.registryFile());
    if (!text) {
        error = "cannot read " + root.registryFile().string() + ": " + std::strerror(errno);
        return nullptr;
    }
    // Parsing into a local keeps a half-read file out of the cache.
    Data parsed;
    if (!parse(*text, parsed, error)) {
        error = root.registryFile().string() + ": " + error;
        entry.stamp = Stamp();   // parse again next time: somebody may repair it
        return nullptr;
    }
    // The stamp taken before reading: if the file changed meanwhile the next call reads it again.
    entry.stamp = now;
    entry.data = std::move(parsed);
    return &entry;
}

// Runs `fn` on the current contents under the registry's file lock (exclusive when `changing`).
template <typename Fn>
bool withCurrent(const DeviceRoot& root, bool changing, std::string& error, Fn&& fn) {
    // The file lock comes first, then the mutex, and both are held until fn has returned. The
    // mutex is not recursive, so fn must not call read or update again: the thread would block on
    // itself.
    FileLock lock(root.dir() / "registry.lock", changing ? FileLock::Mode::Exclusive : FileLock::Mode::Shared);
    if (!lock.ok()) {
        error = "cannot lock the registry of " + root.dir().string();
        return false;
    }
    std::lock_guard guard(cache().mutex);
    Cached* entry = load(root, error);
    return entry && fn(*entry);
}

}  // namespace

// fn gets the cached data itself, so an edit made here would show up in later reads without
// reaching the file. Data::find may add an entry for an implied key, but serialize leaves such
// entries out.
bool read(const DeviceRoot& root, const std::function<void(Data&)>& fn, std::string& error) {
    return withCurrent(root, false, error, [&](Cached& entry) {
        fn(entry.data);
        return true;
    });
}

bool update(const DeviceRoot& root, const std::function<bool(Data&)>& fn, std::string& error) {
    return withCurrent(root, true, error, [&](Cached& entry) {
        // Working on a copy means that a callback returning false, or a failed write, leaves the
        // cached contents as they were.
        Data changed = entry.data;
        if (!fn(changed)) return true;
        if (!writeFileAtomically(root.registryFile(), serialize(changed))) {
            error = "cannot write " + root.registryFile().string();
            return false;
        }
        entry.data = std::move(changed);
        // Taken while the exclusive lock is still held, so it describes the file just written and
        // the next load need not parse it.
        entry.stamp = stampOf(root.registryFile());
        return true;
    });
}

bool check(const DeviceRoot& root, std::string& error) {
    // The empty callback is enough, since load has already done the parsing by the time it would
    // run.
    return read(root, [](Data&) {}, error);
}

bool getString(const DeviceRoot& root, std::u16string_view key, std::u16string_view value, std::u16string& out,
               std::string& error) {
    std::u16string path;
    if (!normalizePath(key, path)) {
        error = "bad key path: " + toUtf8(key);
        return false;
    }
    // read succeeds even when the key or value is missing, so the outcome of the lookup needs its
    // own flag.
    bool found = false;
    if (!read(root, [&](Data& data) {
            Key* k = data.find(path);
            if (!k) {
                error = "no such key: " + toUtf8(path);
                return;
            }
            Value* v = k->findValue(value);
            if (!v) {
                error = "no such value: " + toUtf8(value);
                return;
            }
            if (v->type != REG_SZ && v->type != REG_EXPAND_SZ) {
                error = "not a string value: " + toUtf8(value);
                return;
            }
            out.clear();
            // Units are stored low byte first: 41 00 gives the letter A. An odd byte at the end is
            // ignored, and so is everything after the first NUL.
            for (size_t i = 0; i + 1 < v->data.size(); i += 2) {
                char16_t c = static_cast<char16_t>(v->data[i] | (v->data[i + 1] << 8));
                if (c == 0) break;
                out += c;
            }
            found = true;
        }, error))
        return false;
    return found;
}

bool setString(const DeviceRoot& root, std::u16string_view key, std::u16string_view value, std::u16string_view text,
               std::string& error) {
    std::u16string path;
    if (!normalizePath(key, path)) {
        error = "bad key path: " + toUtf8(key);
        return false;
    }
    Value v{std::u16string(value), REG_SZ, {}};
    for (char16_t c : text) {
        // Low byte first, so 0x20AC is stored as AC 20.
        v.data.push_back(static_cast<uint8_t>(c));
        v.data.push_back(static_cast<uint8_t>(c >> 8));
    }
    v.data.push_back(0);
    v.data.push_back(0);
    return update(root, [&](Data& data) {
        bool created = false;
        Key& k = data.create(path, created);
        if (Value* existing = k.findValue(value)) existing->data = v.data, existing->type = REG_SZ;
        else k.values.push_back(v);
        // The file is written even if the same text was already there.
        return true;
    }, error);
}

}  // namespace ce::registry
