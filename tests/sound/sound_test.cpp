// Wave decoding, sndPlaySoundW / PlaySoundW and the sound state other processes see.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "common/utf.h"
#include "system/process.h"
#include "sound/sound.h"
#include "windows.h"

namespace fs = std::filesystem;
using namespace ce;

namespace {

// Little-endian whatever the host's byte order; bits above the low 16 are dropped.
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
            // The ramps stay quiet in each encoding: float runs from 0 to 0.099, 8-bit from 128
            // (silence) to 143, and 16-bit from 0 to 4080.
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
    // The RIFF length leaves out its own 8-byte header: 800 data bytes give 4 + 8 + 16 + 8 + 800 =
    // 836 in a file of 844.
    put32(out, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data.size()));
    out += "WAVEfmt ";
    put32(out, static_cast<uint32_t>(fmt.size()));
    out += fmt;
    out += "data";
    put32(out, static_cast<uint32_t>(data.size()));
    return out + data;
}

// Each clip goes through the whole conversion, and its length in milliseconds must survive the
// change of rate. Sources with more than two channels come out as stereo.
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
        // Samples are interleaved, so a remainder here would mean a frame cut in half.
        EXPECT_EQ(clip->samples.size() % static_cast<size_t>(c.outChannels), 0u) << c.name;
        // The 3 ms leave room for rounding: 1103 frames at 11025 Hz last 100.05 ms, against 101 in
        // the table.
        EXPECT_NEAR(static_cast<double>(sound::durationMs(*clip)), static_cast<double>(c.ms), 3.0) << c.name;
    }
}

TEST(WaveDecoding, BrokenDataIsRefused) {
    std::string good = makeWav(1, 8000, 8, 800);
    std::string noFmt = good;
    // These edits rely on makeWav's fixed layout: the format chunk's name is at byte 12, the
    // format code at 20, the channel count at 22 and the rate at 24. Changing what makeWav writes
    // before the data moves them.
    std::memcpy(&noFmt[12], "junk", 4);
    std::string noChannels = good;
    // The count is 1, so clearing its low byte makes it zero.
    noChannels[22] = 0;
    std::string unknownFormat = good;
    unknownFormat[20] = 0x34;
    unknownFormat[21] = 0x12;
    std::string zeroRate = good;
    std::memset(&zeroRate[24], 0, 4);
    // Cutting at 30 leaves 10 of the format chunk's 16 bytes.
    const std::string cases[] = {"", "RIFF", "plain text, not a wave file\n", good.substr(0, 30), noFmt,
                                 noChannels, unknownFormat, zeroRate};
    for (const auto& bytes : cases) {
        std::string error;
        EXPECT_FALSE(sound::decodeWav(bytes, error)) << bytes.size() << " bytes";
        EXPECT_FALSE(error.empty());
    }
}

// A wave file around the given "data" chunk body, with the chunks before it given whole.
std::string waveAround(const std::string& chunksBeforeData, const std::string& data, uint32_t dataLength) {
    std::string out = "RIFF";
    // This length follows the bytes really present, while the data chunk's own length is the
    // caller's, so a test can make that one lie.
    put32(out, static_cast<uint32_t>(4 + chunksBeforeData.size() + 8 + data.size()));
    out += "WAVE" + chunksBeforeData + "data";
    put32(out, dataLength);
    return out + data;
}
// Always PCM. The chunk is built in full and then cut or zero-padded to `length`: 14 loses the
// bits per sample, 18 gains two zero bytes.
std::string fmtChunk(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t length = 16) {
    std::string c = "fmt ";
    put32(c, length);
    put16(c, 1);
    put16(c, channels);
    put32(c, rate);
    put32(c, rate * channels * bits / 8);
    put16(c, channels * bits / 8);
    put16(c, bits);
    c.resize(8 + length, '\0');
    return c;
}
std::string samples16(std::initializer_list<int> values) {
    std::string s;
    // The mask keeps the two's complement low half: -1 is written as FF FF.
    for (int v : values) put16(s, static_cast<uint32_t>(v) & 0xffff);
    return s;
}

// The expected samples are worked out by hand. An 8-bit value becomes (v - 128) * 256, so 0xff
// gives 127 * 256 = 32512. At half the rate, 0 and 1000 get 500 between them. At twice the rate,
// left samples 100 and 300 give 200, and right samples 0 and 10 give 5. Five samples of a stereo
// file make two whole frames, and the fifth is dropped.
TEST(WaveDecoding, PcmSamplesAreConvertedExactly) {
    struct Case {
        const char* name;
        std::string wave;
        int channels;
        std::vector<int16_t> expected;
    } cases[] = {
        {"16-bit mono at the device rate is kept as it is",
         waveAround(fmtChunk(1, 44100, 16), samples16({0, 32767, -32768, -1}), 8), 1, {0, 32767, -32768, -1}},
        {"16-bit stereo keeps left and right apart",
         waveAround(fmtChunk(2, 44100, 16), samples16({100, -100, 200, -200}), 8), 2, {100, -100, 200, -200}},
        {"8-bit is unsigned around 128", waveAround(fmtChunk(1, 44100, 8), std::string("\x00\x80\xff\x81", 4), 4), 1,
         {-32768, 0, 32512, 256}},
        {"half the rate is interpolated between frames, the last held",
         waveAround(fmtChunk(1, 22050, 16), samples16({0, 1000, -1000}), 6), 1, {0, 500, 1000, 0, -1000, -1000}},
        {"twice the rate is the mean of each pair",
         waveAround(fmtChunk(2, 88200, 16), samples16({100, 0, 300, 10, -50, 7, -150, 9}), 16), 2, {200, 5, -100, 8}},
        {"chunks before the data are skipped, odd ones with their pad byte",
         waveAround("LIST" + std::string("\x03\0\0\0abc\0", 8) + fmtChunk(1, 44100, 16), samples16({7, 8}), 4), 1,
         {7, 8}},
        {"a longer format chunk is read by its length", waveAround(fmtChunk(1, 44100, 16, 18), samples16({9}), 2), 1,
         {9}},
        {"a data length past the file keeps the whole frames there are",
         waveAround(fmtChunk(2, 44100, 16), samples16({1, 2, 3, 4, 5}), 0xffffffffu), 2, {1, 2, 3, 4}},
        {"no samples is an empty sound", waveAround(fmtChunk(1, 8000, 8), "", 0), 1, {}},
    };
    for (const auto& c : cases) {
        std::string error;
        auto clip = sound::decodeWav(c.wave, error);
        ASSERT_TRUE(clip) << c.name << ": " << error;
        EXPECT_EQ(clip->rate, sound::kDeviceRate) << c.name;
        EXPECT_EQ(clip->channels, c.channels) << c.name;
        EXPECT_EQ(clip->samples, c.expected) << c.name;
    }
}

TEST(WaveDecoding, HostileHeadersAreRefusedWithinTheirBytes) {
    const std::string data = samples16({1, 2, 3, 4});
    std::string hugeChunk = "junk";
    // A chunk header with no body behind it. Added to the offset 20 where the body would begin,
    // this length wraps round to 4 in 32 bits, so it has to be compared with the bytes left and
    // not just added.
    put32(hugeChunk, 0xfffffff0u);
    const std::string fmt = fmtChunk(1, 44100, 16);
    struct Case {
        const char* name;
        std::string wave;
    } cases[] = {
        {"a chunk longer than the file hides the data", waveAround(hugeChunk + fmt, data, 8)},
        {"a format chunk shorter than a format", waveAround(fmtChunk(1, 44100, 16, 14), data, 8)},
        {"a format chunk cut by the end of the file", waveAround("", "", 0).substr(0, 12) + fmt.substr(0, 20)},
        {"data before its format", waveAround("", data, 8) + fmt},
        {"a format and no data", std::string("RIFF\x24\0\0\0WAVE", 12) + fmt},
        {"no channels", waveAround(fmtChunk(0, 44100, 16), data, 8)},
        {"no rate", waveAround(fmtChunk(1, 0, 16), data, 8)},
        {"a RIFF of another kind", std::string("RIFF\x04\0\0\0AVI ", 12) + fmt},
        {"a chunk header cut short", waveAround(fmt, "", 0).substr(0, 12 + fmt.size() + 5)},
        {"a tiny rate asking for hours of output", waveAround(fmtChunk(1, 1, 8), std::string(2000, '\x80'), 2000)},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so that a message left by the previous one cannot pass the
        // check below.
        std::string error;
        EXPECT_FALSE(sound::decodeWav(c.wave, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

// The alarm's chime (1.5 s of 22.05 kHz mono 16-bit) sounds as it did when SDL decoded it.
TEST(WaveDecoding, PcmMatchesWhatSdlMadeOfIt) {
    struct Case {
        int channels, rate, bits;
    } cases[] = {{1, 22050, 16}, {2, 8000, 8}, {1, 44100, 16}, {2, 48000, 16}};
    for (const auto& c : cases) {
        // One and a half seconds at any rate: 33075 frames at 22050 Hz.
        const int frames = c.rate * 3 / 2;
        std::string body;
        for (int f = 0; f < frames; ++f) {
            double t = static_cast<double>(f) / c.rate;
            // An 880 Hz tone at 0.4 of full scale, fading to about 5% of that by the end. It lies
            // well below half of the lowest rate, 8000 Hz, so every case can hold it.
            double v = 0.4 * std::sin(2 * M_PI * 880 * t) * std::exp(-2 * t);
            for (int ch = 0; ch < c.channels; ++ch) {
                // 8-bit samples are unsigned and centred on 128, so the tone spans 78 to 178.
                if (c.bits == 8) body += static_cast<char>(128 + static_cast<int>(v * 127));
                else put16(body, static_cast<uint32_t>(static_cast<int>(v * 32767)) & 0xffff);
            }
        }
        const std::string wave = waveAround(fmtChunk(static_cast<uint32_t>(c.channels), static_cast<uint32_t>(c.rate),
                                                     static_cast<uint32_t>(c.bits)),
                                            body, static_cast<uint32_t>(body.size()));
        std::string error;
        auto ours = sound::decodeWav(wave, error);
        auto sdl = sound::decodeWavWithSdl(wave, error);
        ASSERT_TRUE(ours && sdl) << c.rate << ": " << error;
        EXPECT_EQ(ours->channels, sdl->channels) << c.rate;
        // The two decoders may end a few frames apart: the lengths can differ by four frames, and
        // the comparison covers what both have.
        const auto n = static_cast<long>(std::min(ours->samples.size(), sdl->samples.size()));
        EXPECT_NEAR(static_cast<double>(ours->samples.size()), static_cast<double>(sdl->samples.size()),
                    4.0 * c.channels) << c.rate;
        // Sums of squares over samples at the same index, so a shift in time counts as a
        // difference just as noise does.
        double signal = 0, difference = 0;
        for (long i = 0; i < n; ++i) {
            signal += std::pow(sdl->samples[static_cast<size_t>(i)], 2);
            difference += std::pow(ours->samples[static_cast<size_t>(i)] - sdl->samples[static_cast<size_t>(i)], 2);
        }
        // Within 1% of the signal's power (-20 dB): the same sound to the ear.
        EXPECT_LT(difference, signal / 100) << c.channels << " x " << c.rate << " Hz " << c.bits << "-bit";
    }
}

bool sdlLoaded() {
    // RTLD_NOLOAD gives a handle only when the library is already in the process, so asking does
    // not load it. A handle obtained this way still holds a reference, which has to be given back.
    void* handle = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

// A PCM sound plays on the headless host without loading SDL2 (its libraries cost a running program's
// first alarm tens of milliseconds); another encoding still plays through it.
TEST(WaveDecoding, PcmNeedsNoSdlOtherEncodingsStillPlay) {
    if (sdlLoaded()) {
        // An earlier test of this process loaded it: look again in a process of its own.
        pid_t pid = ::fork();
        // The child replaces itself with this same test binary, filtered to this one test. A plain
        // fork would not do, as it inherits the libraries already loaded.
        if (pid == 0) {
            ::execl("/proc/self/exe", "sound_tests", "--gtest_filter=WaveDecoding.PcmNeedsNoSdlOtherEncodingsStillPlay",
                    static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and stream buffers
            // copied from the parent, and 127 fails the parent's check.
            _exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Death by a signal counts as a failure too, not just a nonzero exit code.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return;
    }
    std::string error;
    // The PCM decodes and the check after them must come before the float clip, which may bring
    // SDL in for the rest of the process.
    for (int bits : {8, 16}) ASSERT_TRUE(sound::decodeWav(makeWav(2, 11025, bits, 100), error)) << error;
    EXPECT_FALSE(sdlLoaded());
    auto floatClip = sound::decodeWav(makeWav(2, 48000, 32, 480, 3), error);
    ASSERT_TRUE(floatClip) << error;
    EXPECT_EQ(floatClip->channels, 2);
}

// A device process with the headless host and sound files in "\Windows".
class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/ce-sound-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::string error;
        // Creating the root comes first: the sound files go into its "fs/Windows" directory, and a
        // stream opened on a missing directory would write nothing without a word.
        ASSERT_TRUE(DeviceRoot(dir_).create(error)) << error;
        // 8000 frames at 8000 Hz last one second, the 1000 ms a test below expects; click.wav has
        // 441 frames at 22050 Hz, which is 20 ms.
        std::ofstream(dir_ / "fs" / "Windows" / "zorpa.wav", std::ios::binary) << makeWav(1, 8000, 8, 8000);
        std::ofstream(dir_ / "fs" / "Windows" / "click.wav", std::ios::binary) << makeWav(2, 22050, 16, 441);
        // After "WAVE" come 7 bytes, one too few for a chunk header.
        std::ofstream(dir_ / "fs" / "Windows" / "broken.wav", std::ios::binary) << "RIFF....WAVEnothing";
        ASSERT_TRUE(Process::init(dir_, "headless", error)) << error;
    }
    // The process is shut down before its directory goes. The error code keeps a failed removal
    // from throwing out of the teardown.
    void TearDown() override {
        Process::shutdown();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Read within this process and without a line end, whereas command() starts another process
    // and its output ends in one.
    std::string state() const { return sound::describe(DeviceRoot(dir_)); }
    // What `cedevice sound` prints.
    std::string command() const {
        std::string cmd = std::string("'") + CEDEVICE_EXE + "' --root '" + dir_.string() + "' sound";
        FILE* p = ::popen(cmd.c_str(), "r");
        // Returned as text, so that the comparison in the test fails and shows the reason.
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

    // Looping keeps the sound playing however slowly the checks below run; played once, it could
    // end after a second between two of them.
    ASSERT_TRUE(sndPlaySoundW(u"\\Windows\\zorpa.wav", SND_ASYNC | SND_LOOP));
    EXPECT_TRUE(process.host().playing());
    EXPECT_EQ(command(), "playing \"\\Windows\\zorpa.wav\" looped\n");
    auto s = sound::readState(DeviceRoot(dir_));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pid, ::getpid());
    EXPECT_EQ(s->durationMs, 1000);

    // A new sound replaces the one playing.
    ASSERT_TRUE(sndPlaySoundW(u"\\WINDOWS\\Zorpa.wav", SND_ASYNC));
    // The file is found whatever the case of its path, while the state repeats the path as the
    // caller spelled it.
    EXPECT_EQ(state(), "playing \"\\WINDOWS\\Zorpa.wav\" once");

    // A null name means stop, even with the loop flag set.
    ASSERT_TRUE(sndPlaySoundW(nullptr, SND_ASYNC | SND_LOOP));
    EXPECT_FALSE(process.host().playing());
    EXPECT_EQ(command(), "nothing\n");
    // Stopping removes the record itself instead of writing an empty one.
    EXPECT_FALSE(fs::exists(dir_ / "run" / "sound.txt"));
}

TEST_F(Sound, BrokenOrMissingFileFailsAndStopsTheSoundPlaying) {
    const char16_t* bad[] = {u"\\Windows\\broken.wav", u"\\Windows\\missing.wav", u"\\Windows", u"..\\..\\x.wav",
                             u""};
    for (const char16_t* path : bad) {
        // The loop is started anew for each path, so the silence checked afterwards comes from
        // this failure and not from an earlier one.
        ASSERT_TRUE(sndPlaySoundW(u"\\Windows\\zorpa.wav", SND_ASYNC | SND_LOOP));
        EXPECT_FALSE(sndPlaySoundW(path, SND_ASYNC | SND_LOOP)) << ce::toUtf8(path);
        EXPECT_FALSE(Process::get().host().playing()) << ce::toUtf8(path);
        EXPECT_EQ(state(), "nothing") << ce::toUtf8(path);
    }
}

TEST_F(Sound, OncePlayedSoundEndsByItselfAndNoStopKeepsThePlayingOne) {
    ASSERT_TRUE(sndPlaySoundW(u"\\Windows\\zorpa.wav", SND_ASYNC | SND_LOOP));
    // With SND_NOSTOP the call fails while another sound plays and leaves that one alone; the
    // synchronous click below lacks the flag and replaces the loop.
    EXPECT_FALSE(sndPlaySoundW(u"\\Windows\\click.wav", SND_ASYNC | SND_NOSTOP));
    EXPECT_EQ(state(), "playing \"\\Windows\\zorpa.wav\" looped");

    // Synchronous play returns when the 20 ms click is over.
    ASSERT_TRUE(sndPlaySoundW(u"\\Windows\\click.wav", SND_SYNC));
    EXPECT_FALSE(Process::get().host().playing());
    EXPECT_EQ(state(), "nothing");

    ASSERT_TRUE(PlaySoundW(u"\\Windows\\click.wav", nullptr, SND_FILENAME | SND_ASYNC));
    // The end of an asynchronous sound is noticed by polling. Five seconds is ample for a 20 ms
    // click, and the check after the loop tells a finished sound from a timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (state() != "nothing" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(state(), "nothing");
}

TEST_F(Sound, MemoryImagePlays) {
    const std::string wav = makeWav(1, 8000, 8, 400);
    // With SND_MEMORY the pointer leads to the bytes of a wave file, and the cast merely suits the
    // parameter's type. The image lasts 50 ms, so it is looped to be still playing when the state
    // is read.
    ASSERT_TRUE(sndPlaySoundW(reinterpret_cast<const char16_t*>(wav.data()), SND_ASYNC | SND_MEMORY | SND_LOOP));
    EXPECT_EQ(state(), "playing \"(memory)\" looped");
    const std::string text = "not a wave image";
    // A refused image stops the loop as well, just as a bad file does.
    EXPECT_FALSE(sndPlaySoundW(reinterpret_cast<const char16_t*>(text.data()), SND_ASYNC | SND_MEMORY));
    EXPECT_EQ(state(), "nothing");
}

TEST_F(Sound, StateOfAnEndedProcessOrAnotherOneIsHandledByPid) {
    const DeviceRoot root(dir_);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    // Waiting matters: until it is reaped, an ended child still holds its pid.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);

    // The record says looped, so its 1000 ms cannot be what ends it; the dead pid alone has to
    // make it read as nothing.
    sound::State dead{child, "\\Windows\\zorpa.wav", true, 0, 1000};
    ASSERT_TRUE(sound::writeState(root, dead));
    EXPECT_EQ(state(), "nothing");

    // Another process's record is not cleared by this one's stop.
    sound::State other{::getppid(), "\\Windows\\zorpa.wav", true, 0, 1000};
    ASSERT_TRUE(sound::writeState(root, other));
    // The parent's pid belongs to a live process, so its record must still be there after this
    // stop.
    ASSERT_TRUE(sndPlaySoundW(nullptr, 0));
    EXPECT_EQ(state(), "playing \"\\Windows\\zorpa.wav\" looped");

    // A record that cannot be parsed, here with a pid that is no number and an unknown mode, reads
    // as no sound at all.
    ASSERT_TRUE(ce::writeFileAtomically(dir_ / "run" / "sound.txt", "pid x\npath\nmode sometimes\n"));
    EXPECT_EQ(command(), "nothing\n");
}

}  // namespace
