/*
 * Checks the registry through two entrances: the Reg* calls a program makes, and the ce::registry
 * functions that work on the device's registry file directly. Many tests write through one and
 * read through the other, which shows that the file alone carries the state. The fixture supplies
 * the device, and a helper opens or creates the application key that the tests work below. Later
 * tests write the file by hand to cover damage, limits on names, depth and value size, and two
 * processes writing at once.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/device_fixture.h"
#include "common/utf.h"
#include "registry/registry.h"
#include "windows.h"

namespace {

const char16_t* const kAppKey = u"Software\\Apps\\Velmont Zorpa!";

class Registry : public ce::testing::DeviceFixture {
protected:
    // Creates the key on the first call and opens the existing one after that, so tests also use
    // it to reopen the key. The caller closes the handle. On failure the check is recorded but the
    // test goes on.
    HKEY createApp(DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  disposition),
                  ERROR_SUCCESS);
        return key;
    }
    // Copies the text as UTF-16 bytes and fills the rest with zeros. A terminator exists only if
    // totalBytes leaves room for it: "abc" with 6 bytes has none, while "unnamed" with 16 has 14
    // bytes of text and a two-byte zero.
    static std::vector<BYTE> bytesOf(std::u16string_view s, size_t totalBytes) {
        std::vector<BYTE> out(totalBytes, 0);
        std::memcpy(out.data(), s.data(), std::min(totalBytes, s.size() * 2));
        return out;
    }
};

TEST_F(Registry, CreateReportsDispositionAndMakesIntermediateKeys) {
    DWORD disposition = 0;
    HKEY key = createApp(&disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(key);
    key = nullptr;
    // The same path in another case must reach the same key, so the disposition changes to
    // "opened".
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\apps\\velmont zorpa!", 0, nullptr, 0, 0, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(key);
    // Software\Apps was never created by name; it exists because the longer path passed through
    // it.
    HKEY apps = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\APPS", 0, KEY_READ, &apps), ERROR_SUCCESS);
    HKEY child = nullptr;
    EXPECT_EQ(RegOpenKeyExW(apps, u"Velmont Zorpa!", 0, KEY_READ, &child), ERROR_SUCCESS);
    RegCloseKey(child);
    EXPECT_EQ(RegOpenKeyExW(apps, u"Other", 0, KEY_READ, &child), ERROR_FILE_NOT_FOUND);
    // child still held the closed handle's value before the failed open, so null here shows that a
    // failure clears the output.
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Apps", 0, KEY_READ, &child), ERROR_FILE_NOT_FOUND)
        << "the roots are separate trees";
    EXPECT_EQ(RegCloseKey(apps), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(apps), ERROR_INVALID_HANDLE);
    // A closed handle must be refused as a parent too, even though the key it stood for still
    // exists.
    EXPECT_EQ(RegOpenKeyExW(apps, u"Velmont Zorpa!", 0, KEY_READ, &child), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, QueryFollowsTheSizeRules) {
    HKEY key = createApp();
    // As the program stores a path: the whole 520-byte buffer, garbage after the terminator included.
    std::vector<BYTE> stored = bytesOf(u"\\Program Files\\Zorpa\\zorpa.wav", 520);
    // The path is 30 characters, so its terminator sits at bytes 60 and 61. Byte 200 lies well
    // beyond it and must still be stored and returned.
    stored[200] = 0xAB;
    ASSERT_EQ(RegSetValueExW(key, u"DefAlarmSnd", 0, REG_SZ, stored.data(), 520), ERROR_SUCCESS);
    // 20 characters and the terminator make 21 units, or 42 bytes.
    std::vector<BYTE> clean = bytesOf(u"\\Program Files\\Zorpa", 21 * 2);
    ASSERT_EQ(RegSetValueExW(key, u"InstallDir", 0, REG_SZ, clean.data(), 42), ERROR_SUCCESS);
    DWORD dword = 42;
    ASSERT_EQ(RegSetValueExW(key, u"Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dword), 4), ERROR_SUCCESS);

    // Two of the names are in another case than when they were set, so the lookup by name is
    // checked as well.
    const struct {
        const char16_t* name;
        DWORD type;
        DWORD bytes;
    } values[] = {{u"DefAlarmSnd", REG_SZ, 520}, {u"installdir", REG_SZ, 42}, {u"COUNT", REG_DWORD, 4}};
    for (const auto& v : values) {
        SCOPED_TRACE(v.type);
        DWORD type = 99, size = 0;
        // No buffer: the size needed.
        ASSERT_EQ(RegQueryValueExW(key, v.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(size, v.bytes);
        EXPECT_EQ(type, v.type);
        // Too small: ERROR_MORE_DATA and the size needed, the buffer untouched.
        std::vector<BYTE> buffer(600, 0xEE);
        // One byte short is the tightest case that must fail, and size must then come back as the
        // full length.
        size = v.bytes - 1;
        EXPECT_EQ(RegQueryValueExW(key, v.name, nullptr, &type, buffer.data(), &size), ERROR_MORE_DATA);
        EXPECT_EQ(size, v.bytes);
        // Large enough: the bytes as stored, and how many.
        size = 600;
        ASSERT_EQ(RegQueryValueExW(key, v.name, nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(size, v.bytes);
        // The buffer is 600 bytes and the longest value 520, so the byte after the value always
        // exists and must keep its 0xEE fill.
        EXPECT_EQ(buffer[v.bytes], 0xEE) << "nothing written past the value";
    }
    std::vector<BYTE> back(520);
    DWORD size = 520;
    ASSERT_EQ(RegQueryValueExW(key, u"DefAlarmSnd", nullptr, nullptr, back.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(back, stored);
    size = 4;
    DWORD count = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&count), &size), ERROR_SUCCESS);
    EXPECT_EQ(count, 42u);
    BYTE buf[4];
    // A buffer without a size is an error of its own, since the call couldn't know how much room
    // there is.
    EXPECT_EQ(RegQueryValueExW(key, u"Count", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, EveryTypeSurvivesTheFileByteForByte) {
    HKEY key = createApp();
    // The table mixes ordinary values with data that doesn't fit its type: a string of odd length,
    // one without a terminator, one with a lone surrogate, a dword of two bytes and a type number
    // with no name. Each must come back with the same type and bytes, so the file can't store them
    // all as plain text.
    const struct {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> data;
    } values[] = {
        {u"", REG_SZ, bytesOf(u"unnamed", 16)},
        {u"Quote \"and\" \\slash", REG_SZ, bytesOf(u"line1\nline2\t\"q\" \\ \u00e9\u4e2d", 2 * 22)},
        {u"Lone surrogate", REG_SZ, bytesOf(u"\xd800x", 6)},
        {u"No terminator", REG_SZ, bytesOf(u"abc", 6)},
        {u"Odd", REG_SZ, {0x41, 0x00, 0x42}},
        {u"Empty", REG_SZ, {}},
        {u"Expand", REG_EXPAND_SZ, bytesOf(u"%windir%\\x", 22)},
        {u"Multi", REG_MULTI_SZ, bytesOf(std::u16string_view(u"a\0bc\0\0", 6), 12)},
        {u"Dword", REG_DWORD, {0x2a, 0, 0, 0x80}},
        {u"Short dword", REG_DWORD, {1, 2}},
        {u"Binary", REG_BINARY, {0, 1, 0xff, 0x7f}},
        {u"None", REG_NONE, {}},
        {u"Odd type", 0x12345, {9}},
    };
    for (const auto& v : values)
        ASSERT_EQ(RegSetValueExW(key, v.name, 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size())), ERROR_SUCCESS);
    RegCloseKey(key);

    // The file alone holds them: parse it afresh, as another process would.
    ce::registry::Data fromFile;
    std::string parseError;
    ASSERT_TRUE(ce::registry::parse(*ce::readWholeFile(device().registryFile()), fromFile, parseError)) << parseError;
    ce::registry::Key* app = fromFile.find(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\apps\\Velmont Zorpa!");
    ASSERT_NE(app, nullptr);
    // Equal counts rule out extra or merged values; the loop then checks each one by name.
    ASSERT_EQ(app->values.size(), std::size(values));
    for (const auto& v : values) {
        ce::registry::Value* back = app->findValue(v.name);
        ASSERT_NE(back, nullptr) << ce::toUtf8(v.name);
        EXPECT_EQ(back->type, v.type) << ce::toUtf8(v.name);
        EXPECT_EQ(back->data, v.data) << ce::toUtf8(v.name);
    }

    // The text itself is checked too, because people edit this file. Keys keep the spelling they
    // were created with, the unnamed value is written as @, and a dword is a number: the bytes 2a
    // 00 00 80 are little-endian and become 8000002a.
    std::string text = *ce::readWholeFile(device().registryFile());
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Apps\\Velmont Zorpa!]"), std::string::npos) << text;
    EXPECT_NE(text.find("@=sz:\"unnamed\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Dword\"=dword:8000002a"), std::string::npos) << text;
    std::string error;
    EXPECT_TRUE(ce::registry::check(device(), error)) << error;
}

TEST_F(Registry, DeletingValuesAndKeys) {
    HKEY key = createApp();
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExW(key, u"Sub\\Deeper", 0, nullptr, 0, 0, nullptr, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
    BYTE one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"V", 0, REG_BINARY, &one, 1), ERROR_SUCCESS);
    // The value was set as "V" and is deleted as "v". The second attempt shows that it is gone.
    EXPECT_EQ(RegDeleteValueW(key, u"v"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"v"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(key, u"Nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(key, u"SUB"), ERROR_SUCCESS) << "the key goes with everything below it";
    EXPECT_EQ(RegOpenKeyExW(key, u"Sub\\Deeper", 0, 0, &sub), ERROR_FILE_NOT_FOUND);
    // This removes an ancestor of the key that is still open.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software"), ERROR_SUCCESS);
    // Writing through the stale handle must fail and not bring the deleted key back.
    EXPECT_EQ(RegSetValueExW(key, u"V", 0, REG_BINARY, &one, 1), ERROR_KEY_DELETED) << "the open key was deleted";
    RegCloseKey(key);
}

TEST_F(Registry, DirectAccessByKeyPath) {
    std::string error;
    // No key was created before this, so setString has to make the whole path. The short root name
    // HKLM and the full one reach the same key, as the read below shows.
    ASSERT_TRUE(ce::registry::setString(device(), u"HKLM\\Software\\Apps\\Velmont Zorpa!", u"InstallDir",
                                        u"\\Program Files\\Zorpa", error))
        << error;
    std::u16string text;
    ASSERT_TRUE(ce::registry::getString(device(), u"HKEY_LOCAL_MACHINE\\software\\apps\\VELMONT ZORPA!",
                                        u"installdir", text, error))
        << error;
    EXPECT_EQ(text, u"\\Program Files\\Zorpa");
    // What the API wrote the same way, with garbage past the terminator, reads as the text before it.
    HKEY key = createApp();
    std::vector<BYTE> stored = bytesOf(u"\\x.wav", 520);
    // The text ends at byte 12, so this byte is garbage behind the terminator. RegQueryValueExW
    // would return it, but getString stops at the terminator.
    stored[100] = 'z';
    ASSERT_EQ(RegSetValueExW(key, u"DefAlarmSnd", 0, REG_SZ, stored.data(), 520), ERROR_SUCCESS);
    DWORD dword = 7;
    ASSERT_EQ(RegSetValueExW(key, u"N", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dword), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_TRUE(ce::registry::getString(device(), u"HKLM\\Software\\Apps\\Velmont Zorpa!", u"DefAlarmSnd", text, error));
    EXPECT_EQ(text, u"\\x.wav");
    // One case for each way to fail: a missing key, a missing value, a value that isn't text, an
    // unknown root and an empty name between two backslashes.
    const struct {
        const char16_t* key;
        const char16_t* value;
    } failures[] = {{u"HKLM\\Software\\Nope", u"InstallDir"}, {u"HKLM\\Software\\Apps\\Velmont Zorpa!", u"Nope"},
                    {u"HKLM\\Software\\Apps\\Velmont Zorpa!", u"N"}, {u"HKXX\\Software", u"InstallDir"},
                    {u"HKLM\\\\Software", u"InstallDir"}};
    for (const auto& f : failures) {
        // Emptied each time, so that a message left by the previous case can't pass for this one.
        error.clear();
        EXPECT_FALSE(ce::registry::getString(device(), f.key, f.value, text, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(Registry, DamagedFilesAreReportedNotFatal) {
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"[HKEY_LOCAL_MACHINE\\A]\n\"x\"=sz:\"unterminated\n", "line 2"},
        {"\"x\"=dword:1\n", "line 1"},
        {"# c\n[HKEY_NOWHERE\\A]\n", "line 2"},
        {"[HKLM\\A]\n\"x\"=hex:0g\n", "line 2"},
        {"[HKLM\\A]\n\"x\"=hex:01,\n", "line 2"},
        {"[HKLM\\A]\n\"x\"=sz:\"\\q\"\n", "line 2"},
        {"[HKLM\\A]\n\n\n\"x\"=dword:zz\n", "line 4"},
        {"[HKLM\\A]\n\"x\"=float:1.0\n", "line 2"},
        {"[HKLM\\A]\n\"x\"=sz:\"a\" trailing\n", "line 2"},
        {"[HKLM\\A\n", "line 1"},
        {"[HKLM\\A]\n\"x\"=hex(zz):01\n", "line 2"},
        {"\xff\xfe\x00\x01binary junk", "line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary stream is closed at the end of the statement, so the whole text is in the
        // file before it is checked.
        std::ofstream(device().registryFile(), std::ios::binary | std::ios::trunc) << c.text;
        std::string error;
        EXPECT_FALSE(ce::registry::check(device(), error));
        EXPECT_NE(error.find(c.line), std::string::npos) << error;
        HKEY key = nullptr;
        // The API reports damage as ERROR_BADDB for opening and for creating alike. Creating
        // matters most, because it would otherwise write the file anew.
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, 0, &key), ERROR_BADDB);
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"B", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_BADDB);
        // A damaged file is left for the user to repair, not overwritten.
        EXPECT_EQ(*ce::readWholeFile(device().registryFile()), c.text);
    }
    // Repaired, it works again.
    std::ofstream(device().registryFile(), std::ios::binary | std::ios::trunc)
        << "; fixed by hand\r\n[HKLM\\A]\r\n  \"x\" = dword:1\n";
    std::string error;
    EXPECT_FALSE(ce::registry::check(device(), error)) << "spaces around '=' are not the format";
    std::ofstream(device().registryFile(), std::ios::binary | std::ios::trunc)
        << "; fixed by hand\r\n[HKLM\\A]\r\n  \"x\"=dword:1  \n";
    // Accepted in a hand-edited file: comments starting with a semicolon, CRLF line ends, and
    // blanks before and after an entry.
    EXPECT_TRUE(ce::registry::check(device(), error)) << error;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, 0, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kWrites = 60;
    HKEY key = createApp();
    // The key exists before the fork, so the writers only open it and their first writes already
    // compete.
    RegCloseKey(key);
    // Runs in a child, where a failed check wouldn't reach the parent's test result. The return
    // value becomes the exit code instead: 91 for the open, 92 for a write, 93 for a file that
    // didn't parse.
    auto writer = [this](const char16_t* prefix) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return 91;
        for (int i = 0; i < kWrites; ++i) {
            std::u16string name = std::u16string(prefix) + ce::toUtf16(std::to_string(i));
            DWORD v = static_cast<DWORD>(i);
            if (RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) != ERROR_SUCCESS) return 92;
            // Every moment the file must parse.
            std::string parseError;
            if (!ce::registry::check(device(), parseError)) return 93;
        }
        RegCloseKey(k);
        return 0;
    };
    pid_t a = fork();
    // _exit ends the child at once, without running the rest of the test or the exit handlers
    // inherited from the parent.
    if (a == 0) _exit(writer(u"a"));
    pid_t b = fork();
    if (b == 0) _exit(writer(u"b"));
    // Meanwhile this process keeps reading the file as a third party.
    int status = 0;
    int reads = 0;
    // With WNOHANG, waitpid returns 0 as long as the first writer runs, so the reading overlaps
    // with its writes. Status is filled in by the call that ends the loop.
    while (waitpid(a, &status, WNOHANG) == 0) {
        std::string error;
        ASSERT_TRUE(ce::registry::check(device(), error)) << error;
        ++reads;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    waitpid(b, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Without at least one read during the writes, the loop above would have proved nothing.
    EXPECT_GT(reads, 0);

    // All 120 values, a0 to a59 and b0 to b59, must be there. Had one writer saved from a stale
    // copy, a value the other had just added would be missing.
    key = createApp();
    for (const char16_t* prefix : {u"a", u"b"}) {
        for (int i = 0; i < kWrites; ++i) {
            std::u16string name = std::u16string(prefix) + ce::toUtf16(std::to_string(i));
            DWORD v = 0, size = 4;
            ASSERT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
                      ERROR_SUCCESS)
                << ce::toUtf8(name);
            EXPECT_EQ(v, static_cast<DWORD>(i));
        }
    }
    RegCloseKey(key);
}

}  // namespace

namespace {

// A key `depth` names below HKEY_LOCAL_MACHINE, each name `width` characters long.
std::u16string deepKey(size_t depth, size_t width) {
    // Names cycle through the letters: depth 3 and width 2 give aa\bb\cc. The total length is
    // depth * width plus depth - 1 separators.
    std::u16string path;
    for (size_t i = 0; i < depth; ++i) {
        if (i) path += u'\\';
        path += std::u16string(width, static_cast<char16_t>(u'a' + i % 26));
    }
    return path;
}

}  // namespace

TEST_F(Registry, KeyNamesAndDepthAreBoundedAsDocumented) {
    // The limits are 512 names below the root and 255 characters in a name. Each is tested at the
    // limit and one past it, and the last case puts both at their limit together.
    const struct {
        size_t depth, width;
        bool fits;
    } cases[] = {{512, 1, true}, {513, 1, false}, {2, 255, true}, {2, 256, false}, {512, 255, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " x " + std::to_string(c.width));
        std::u16string key = deepKey(c.depth, c.width);
        std::ofstream(device().registryFile(), std::ios::binary | std::ios::trunc)
            << "[HKLM\\" << ce::toUtf8(key) << "]\n\"v\"=dword:1\n";
        std::string error;
        // First the file: a key over a limit makes the whole file invalid, just as a syntax error
        // does.
        EXPECT_EQ(ce::registry::check(device(), error), c.fits) << error;
        HKEY opened = nullptr;
        if (!c.fits) {
            EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"x", 0, 0, &opened), ERROR_BADDB);
            // The bad file has to go first. Otherwise the create below would fail with ERROR_BADDB
            // and say nothing about how the API judges the name.
            std::remove(device().registryFile().c_str());
        }
        HKEY created = nullptr;
        // For a key that fits, the file already holds it, so this call opens it. For the others it
        // must refuse the argument.
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, 0, nullptr, &created, nullptr),
                  c.fits ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER);
        if (created) RegCloseKey(created);
        // One name more below a key at the limit is refused the same way.
        if (c.fits && c.depth == 512) {
            ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, 0, &opened), ERROR_SUCCESS);
            // The name is short in itself; the depth is counted from the root, 512 + 1, and not
            // from the open handle.
            EXPECT_EQ(RegCreateKeyExW(opened, u"one", 0, nullptr, 0, 0, nullptr, &created, nullptr),
                      ERROR_INVALID_PARAMETER);
            RegCloseKey(opened);
        }
    }
}

TEST_F(Registry, ADeepKeyCostsItsOwnPathOnlyAndItsAncestorsStillExist) {
    // 512 names of 255 characters: one key line of 131 KB. Every ancestor kept with its full path would
    // take 33 million characters, twice.
    std::u16string key = deepKey(512, 255);
    // Written exactly as serialize would write it, with the long root name and eight hex digits,
    // so that the texts can be compared as a whole below.
    std::string text = "[HKEY_LOCAL_MACHINE\\" + ce::toUtf8(key) + "]\n\"v\"=dword:00000001\n";
    ce::registry::Data data;
    std::string error;
    ASSERT_TRUE(ce::registry::parse(text, data, error)) << error;
    // The 511 keys above the deep one are not stored; they exist because its path names them.
    EXPECT_EQ(data.keys().size(), 5u);   // the four root keys and this one
    EXPECT_EQ(ce::registry::serialize(data), "# device registry\n\n" + text);

    std::ofstream(device().registryFile(), std::ios::binary | std::ios::trunc) << text;
    // These keys have 511 and 510 names, and neither has a line in the file.
    std::u16string parent = key.substr(0, key.rfind(u'\\'));
    std::u16string grandParent = parent.substr(0, parent.rfind(u'\\'));
    HKEY k = nullptr;
    // The shortest ancestor, just the first name, must open as well.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, deepKey(1, 255).c_str(), 0, 0, &k), ERROR_SUCCESS);
    RegCloseKey(k);
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, grandParent.c_str(), 0, nullptr, 0, 0, nullptr, &k, &disposition),
              ERROR_SUCCESS);
    // An implied key counts as existing, so creating it reports "opened".
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(k);
    // Deleting the deep key leaves the key above it, though nothing but the deep key named it.
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str()), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, parent.c_str(), 0, 0, &k), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, 0, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(ce::registry::check(device(), error)) << error;
}

// Values are found by name whatever their number (the reading is linear in the file's size: see the
// registry benchmark), a name given twice keeps its last value in its first place, and no value in the
// file may be larger than an application may write (before, a string value had no bound at all).
TEST_F(Registry, ManyValuesOneNameTwiceAndTheCapOnAValue) {
    // Many is given twice, the second time in lower case, with another key between. The second
    // section must be merged into the first, while the v1 under Other must leave Many alone.
    std::string text = "[HKLM\\Many]\n";
    for (int i = 0; i < 2000; ++i) text += "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
    text += "[HKLM\\Other]\n\"v1\"=dword:7\n[HKLM\\many]\n\"V1\"=sz:\"again\"\n";
    ce::registry::Data data;
    std::string error;
    ASSERT_TRUE(ce::registry::parse(text, data, error)) << error;
    ce::registry::Key* many = data.find(u"HKEY_LOCAL_MACHINE\\Many");
    ASSERT_NE(many, nullptr);
    // Still 2000, because V1 replaced v1 and wasn't added at the end. The new spelling and type
    // are taken over at index 1, and v1999 keeps its place.
    ASSERT_EQ(many->values.size(), 2000u);
    EXPECT_EQ(many->values[1].name, u"V1");
    EXPECT_EQ(many->values[1].type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(many->values[1999].name, u"v1999");

    const size_t cap = ce::registry::kMaxValueBytes;
    // The cap counts stored bytes, not characters in the file. A string of cap / 2 - 1 characters
    // takes two bytes each plus a two-byte terminator, exactly the cap, and one character more is
    // too large.
    const struct Case {
        const char* what;
        std::string value;
        bool fits;
    } cases[] = {
        {"the largest string", "sz:\"" + std::string(cap / 2 - 1, 'a') + "\"", true},
        {"a string one character larger", "sz:\"" + std::string(cap / 2, 'a') + "\"", false},
        {"the largest string, all escapes", "sz:\"" + [&] {
             // Each escape is six characters in the file for one two-byte unit, three characters
             // per stored byte. The bound on a line must therefore leave room for a value at the
             // cap in its longest spelling.
             std::string e;
             for (size_t i = 0; i < cap / 2 - 1; ++i) e += "\\u0001";
             return e;
         }() + "\"", true},
        {"a string past the line's bound", "sz:\"" + std::string(ce::registry::kMaxLineBytes, 'a') + "\"", false},
        {"the largest bytes", "hex:" + [&] {
             // The first byte is written without a comma, since a comma at the end of the list is
             // an error. The loop adds the other cap - 1 bytes.
             std::string h = "00";
             for (size_t i = 1; i < cap; ++i) h += ",00";
             return h;
         }(), true},
    };
    for (const Case& c : cases) {
        // Only the description goes into the trace; the value itself may be very long. The error
        // text is cut to 200 characters for the same reason.
        SCOPED_TRACE(c.what);
        const std::string file = "[HKLM\\Big]\n\"x\"=" + c.value + "\n";
        EXPECT_EQ(ce::registry::parse(file, data, error), c.fits) << error.substr(0, 200);
        if (!c.fits) {
            // The value is on the second line, and a value that is too large must be reported
            // there like any other damage.
            EXPECT_NE(error.find("line 2"), std::string::npos) << error.substr(0, 200);
        }
    }
}

