// Wave decoding, sndPlaySoundW / PlaySoundW and the sound state other processes see.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "common/utf.h"
#include "system/process.h"
#include "system/sound.h"
#include "windows.h"

namespace fs = std::filesystem;
using namespace ce;

namespace {

void put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// A wave file of `frames` frames of a quiet ramp; `format` 1 is PCM, 3 is IEEE float.
std::string makeWav(int channels, int rate, int bits, int frames, int format = 1) {
    std::string data;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            if (format == 3) {
                float v = static_cast<float>(f % 100) / 1000.0f;
                uint32_t u;
                std::memcpy(&u, &v, 4);
                put32(data, u);
            } else if (bits == 8) {
                data += static_cast<char>(128 + f % 16);
            } else {
                put16(data, static_cast<uint32_t>((f % 256) * 16));
            }
        }
    }
    std::string fmt;
    put16(fmt, static_cast<uint32_t>(format));
    put16(fmt, static_cast<uint32_t>(channels));
    put32(fmt, static_cast<uint32_t>(rate));
    put32(fmt, static_cast<uint32_t>(rate * channels * bits / 8));
    put16(fmt, static_cast<uint32_t>(channels * bits / 8));
    put16(fmt, static_cast<uint32_t>(bits));
    std::string out = "RIFF";
    put32(out, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data.size()));
    out += "WAVEfmt ";
    put32(out, static_cast<uint32_t>(fmt.size()));
    out += fmt;
    out += "data";
    put32(out, static_cast<uint32_t>(data.size()));
    return out + data;
}

TEST(WaveDecoding, FormatsBecomeSixteenBitAtTheDeviceRate) {
    struct Case {
        const char* name;
        int channels, rate, bits, frames, format;
        int outChannels;
        int64_t ms;
    } cases[] = {
        {"8-bit mono 8 kHz", 1, 8000, 8, 800, 1, 1, 100},
        {"16-bit stereo 22.05 kHz", 2, 22050, 16, 4410, 1, 2, 200},
        {"16-bit mono 44.1 kHz", 1, 44100, 16, 441, 1, 1, 10},
        {"float stereo 48 kHz", 2, 48000, 32, 4800, 3, 2, 100},
        {"8-bit quad 11.025 kHz", 4, 11025, 8, 1103, 1, 2, 101},
    };
    for (const auto& c : cases) {
        std::string error;
        auto clip = sound::decodeWav(makeWav(c.channels, c.rate, c.bits, c.frames, c.format), error);
        ASSERT_TRUE(clip) << c.name << ": " << error;
        EXPECT_EQ(clip->rate, sound::kDeviceRate) << c.name;
        EXPECT_EQ(clip->channels, c.outChannels) << c.name;
        EXPECT_EQ(clip->samples.size() % static_cast<size_t>(c.outChannels), 0u) << c.name;
        EXPECT_NEAR(static_cast<double>(sound::durationMs(*clip)), static_cast<double>(c.ms), 3.0) << c.name;
    }
}

TEST(WaveDecoding, BrokenDataIsRefused) {
    std::string good = makeWav(1, 8000, 8, 800);
    std::string noFmt = good;
    std::memcpy(&noFmt[12], "junk", 4);
    std::string noChannels = good;
    noChannels[22] = 0;
    std::string unknownFormat = good;
    unknownFormat[20] = 0x34;
    unknownFormat[21] = 0x12;
    std::string zeroRate = good;
    std::memset(&zeroRate[24], 0, 4);
    const std::string cases[] = {"", "RIFF", "plain text, not a wave file\n", good.substr(0, 30), noFmt,
                                 noChannels, unknownFormat, zeroRate};
    for (const auto& bytes : cases) {
        std::string error;
        EXPECT_FALSE(sound::decodeWav(bytes, error)) << bytes.size() << " bytes";
        EXPECT_FALSE(error.empty());
    }
}

// A device process with the headless host and sound files in "\Windows".
class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ce-sound-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::string error;
        ASSERT_TRUE(DeviceRoot(dir_).create(error)) << error;
        std::ofstream(dir_ / "fs" / "Windows" / "zorpa.wav", std::ios::binary) << makeWav(1, 8000, 8, 8000);
        std::ofstream(dir_ / "fs" / "Windows" / "click.wav", std::ios::binary) << makeWav(2, 22050, 16, 441);
        std::ofstream(dir_ / "fs" / "Windows" / "broken.wav", std::ios::binary) << "RIFF....WAVEnothing";
        ASSERT_TRUE(Process::init(dir_, "headless", error)) << error;
    }
    void TearDown() override {
        Process::shutdown();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string state() const { return sound::describe(DeviceRoot(dir_)); }
    // What `cedevice sound` prints.
    std::string command() const {
        std::string cmd = std::string("'") + CEDEVICE_EXE + "' --root '" + dir_.string() + "' sound";
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return "popen failed";
        std::string out;
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
        return out;
    }

    fs::path dir_;
};

TEST_F(Sound, StateFollowsPlayLoopReplaceAndStop) {
    Process& process = Process::get();
    EXPECT_EQ(command(), "nothing\n");

    ASSERT_TRUE(sndPlaySoundW(u"\\Windows\\zorpa.wav", SND_ASYNC | SND_LOOP));
    EXPECT_TRUE(process.host().playing());
    EXPECT_EQ(command(), "playing \"\\Windows\\zorpa.wav\" looped\n");
    auto s = sound::readState(DeviceRoot(dir_));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pid, ::getpid());
    EXPECT_EQ(s->durationMs, 1000);

    // A new sound replaces the one playing.
    ASSERT_TRUE(sndPlaySoundW(u"\\WINDOWS\\Zorpa.wav", SND_ASYNC));
    EXPECT_EQ(state(), "playing \"\\WINDOWS\\Zorpa.wav\" once");

    ASSERT_TRUE(sndPlaySoundW(nullptr, SND_ASYNC | SND_LOOP));
    EXPECT_FALSE(process.host().playing());
    EXPECT_EQ(command(), "nothing\n");
    EXPECT_FALSE(fs::exists(dir_ / "run" / "sound.txt"));
}

TEST_F(Sound, BrokenOrMissingFileFailsAndStopsTheSoundPlaying) {
    const char16_t* bad[] = {u"\\Windows\\broken.wav", u"\\Windows\\missing.wav", u"\\Windows", u"..\\..\\x.wav",
                             u""};
    for (const char16_t* path : bad) {
        ASSERT_TRUE(sndPlaySoundW(u"\\Windows\\zorpa.wav", SND_ASYNC | SND_LOOP));
        EXPECT_FALSE(sndPlaySoundW(path, SND_ASYNC | SND_LOOP)) << ce::toUtf8(path);
        EXPECT_FALSE(Process::get().host().playing()) << ce::toUtf8(path);
        EXPECT_EQ(state(), "nothing") << ce::toUtf8(path);
    }
}

TEST_F(Sound, OncePlayedSoundEndsByItselfAndNoStopKeepsThePlayingOne) {
    ASSERT_TRUE(sndPlaySoundW(u"\\Windows\\zorpa.wav", SND_ASYNC | SND_LOOP));
    EXPECT_FALSE(sndPlaySoundW(u"\\Windows\\click.wav", SND_ASYNC | SND_NOSTOP));
    EXPECT_EQ(state(), "playing \"\\Windows\\zorpa.wav\" looped");

    // Synchronous play returns when the 20 ms click is over.
    ASSERT_TRUE(sndPlaySoundW(u"\\Windows\\click.wav", SND_SYNC));
    EXPECT_FALSE(Process::get().host().playing());
    EXPECT_EQ(state(), "nothing");

    ASSERT_TRUE(PlaySoundW(u"\\Windows\\click.wav", nullptr, SND_FILENAME | SND_ASYNC));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (state() != "nothing" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(state(), "nothing");
}

TEST_F(Sound, MemoryImagePlays) {
    const std::string wav = makeWav(1, 8000, 8, 400);
    ASSERT_TRUE(sndPlaySoundW(reinterpret_cast<const char16_t*>(wav.data()), SND_ASYNC | SND_MEMORY | SND_LOOP));
    EXPECT_EQ(state(), "playing \"(memory)\" looped");
    const std::string text = "not a wave image";
    EXPECT_FALSE(sndPlaySoundW(reinterpret_cast<const char16_t*>(text.data()), SND_ASYNC | SND_MEMORY));
    EXPECT_EQ(state(), "nothing");
}

TEST_F(Sound, StateOfAnEndedProcessOrAnotherOneIsHandledByPid) {
    const DeviceRoot root(dir_);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);

    sound::State dead{child, "\\Windows\\zorpa.wav", true, 0, 1000};
    ASSERT_TRUE(sound::writeState(root, dead));
    EXPECT_EQ(state(), "nothing");

    // Another process's record is not cleared by this one's stop.
    sound::State other{::getppid(), "\\Windows\\zorpa.wav", true, 0, 1000};
    ASSERT_TRUE(sound::writeState(root, other));
    ASSERT_TRUE(sndPlaySoundW(nullptr, 0));
    EXPECT_EQ(state(), "playing \"\\Windows\\zorpa.wav\" looped");

    ASSERT_TRUE(ce::writeFileAtomically(dir_ / "run" / "sound.txt", "pid x\npath\nmode sometimes\n"));
    EXPECT_EQ(command(), "nothing\n");
}

}  // namespace
