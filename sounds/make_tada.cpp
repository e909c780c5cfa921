// Writes the program's warning sound, tada.wav: a short fanfare (a grace chord, then a held major
// chord that dies away) as 16-bit mono PCM at 22,050 Hz, about 0.9 s. The same bytes every time.
//   make_tada <output.wav>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 22050;

struct Note {
    double start;    // seconds
    double length;   // seconds
    double decay;    // per second, of the amplitude after the attack
    double chord[4]; // frequencies in Hz, 0 for none
};

// A brass-like voice: the fundamental with a few weaker harmonics.
double voice(double frequency, double t) {
    const double w = 2 * std::numbers::pi * frequency * t;
    return std::sin(w) + 0.45 * std::sin(2 * w) + 0.25 * std::sin(3 * w) + 0.1 * std::sin(4 * w);
}

std::vector<int16_t> render() {
    const Note notes[] = {
        {0.00, 0.13, 6.0, {392.00, 493.88, 587.33, 0}},       // G4 B4 D5
        {0.16, 0.74, 3.2, {523.25, 659.25, 783.99, 1046.50}}, // C5 E5 G5 C6
    };
    const int total = int(0.92 * kRate);
    std::vector<double> mix(size_t(total), 0.0);
    for (const Note& n : notes) {
        const int from = int(n.start * kRate);
        const int count = int(n.length * kRate);
        for (int i = 0; i < count && from + i < total; ++i) {
            const double t = double(i) / kRate;
            const double attack = std::min(1.0, t / 0.012);
            const double release = std::min(1.0, (n.length - t) / 0.03);
            double s = 0;
            for (double f : n.chord)
                if (f > 0)
                    s += voice(f, t);
            mix[size_t(from + i)] += s * attack * release * std::exp(-n.decay * t);
        }
    }
    double peak = 0;
    for (double s : mix)
        peak = std::max(peak, std::abs(s));
    std::vector<int16_t> pcm(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        pcm[i] = int16_t(std::lround(mix[i] / peak * 0.7 * 32767));
    return pcm;
}

void put32(std::FILE* f, uint32_t v) {
    const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void put16(std::FILE* f, uint16_t v) {
    const unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tada <output.wav>\n");
        return 2;
    }
    const std::vector<int16_t> pcm = render();
    const uint32_t dataBytes = uint32_t(pcm.size() * 2);
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);        // size of the format chunk
    put16(f, 1);         // PCM
    put16(f, 1);         // mono
    put32(f, kRate);     // samples per second
    put32(f, kRate * 2); // bytes per second
    put16(f, 2);         // bytes per sample frame
    put16(f, 16);        // bits per sample
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (int16_t s : pcm)
        put16(f, uint16_t(s));
    const bool written = !std::ferror(f);
    if (std::fclose(f) != 0 || !written) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
