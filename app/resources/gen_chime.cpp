// gen_chime OUTPUT.wav: writes the installation's alarm sound, a short bell chime of two strokes
// (1.5 s, 22050 Hz, mono, 16-bit PCM). Built and run at build time; nothing binary is kept in the tree.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const int kRate = 22050;
const double kSeconds = 1.5;
const double kPi = 3.14159265358979323846;

// A struck bell: a few inharmonic partials, each with its own decay, and a soft attack so it does not click.
struct Partial {
    double ratio, amplitude, decay;
};
const Partial kBell[] = {
    {0.50, 0.30, 1.6}, {1.00, 1.00, 2.4}, {1.19, 0.45, 3.2}, {1.50, 0.35, 4.0},
    {2.00, 0.30, 5.0}, {2.76, 0.18, 7.0}, {5.40, 0.08, 11.0},
};

void strike(std::vector<double>& out, double start, double fundamental, double gain) {
    size_t first = static_cast<size_t>(start * kRate);
    for (size_t i = first; i < out.size(); ++i) {
        double t = static_cast<double>(i - first) / kRate;
        double attack = t < 0.004 ? t / 0.004 : 1.0;
        double v = 0;
        for (const Partial& p : kBell) v += p.amplitude * std::exp(-p.decay * t) * std::sin(2 * kPi * fundamental * p.ratio * t);
        out[i] += gain * attack * v;
    }
}

void put16(FILE* f, uint16_t v) {
    std::fputc(v & 0xFF, f);
    std::fputc(v >> 8, f);
}
void put32(FILE* f, uint32_t v) {
    put16(f, v & 0xFFFF);
    put16(f, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_chime OUTPUT.wav\n");
        return 2;
    }
    std::vector<double> mix(static_cast<size_t>(kSeconds * kRate), 0.0);
    strike(mix, 0.00, 880.0, 1.0);      // A5
    strike(mix, 0.28, 1318.5, 0.8);     // E6, a fifth above
    // Fade the last 0.2 s so the sound ends in silence, then scale to a comfortable peak.
    size_t fade = static_cast<size_t>(0.2 * kRate);
    for (size_t i = 0; i < fade; ++i) mix[mix.size() - fade + i] *= 1.0 - static_cast<double>(i) / fade;
    double peak = 0;
    for (double v : mix) peak = std::fmax(peak, std::fabs(v));
    double scale = peak > 0 ? 0.7 * 32767 / peak : 0;

    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    uint32_t dataBytes = static_cast<uint32_t>(mix.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);              // PCM
    put16(f, 1);              // mono
    put32(f, kRate);
    put32(f, kRate * 2);      // bytes per second
    put16(f, 2);              // block align
    put16(f, 16);             // bits per sample
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (double v : mix) put16(f, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * scale))));
    bool ok = std::fclose(f) == 0;
    return ok ? 0 : 1;
}
