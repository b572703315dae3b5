#include "platform/tone_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pc {
namespace {

constexpr int kRate = 48000;
constexpr std::size_t kBuffer = 480;

struct Note {
    std::uint32_t freq_hz;
    std::uint32_t ms;
};

// The start tune, as the program sets it: a repeated pitch is no change.
const std::vector<Note> kStartTune{{300, 50}, {400, 100}, {300, 50}, {200, 65}, {300, 50}, {100, 250}, {300, 75}};

// A program playing notes while an audio device takes buffers from its own
// clock, which runs `device_speed` times as fast as the program's. Each
// change reaches the player `stall_ms(i)` late in real time.
struct Session {
    TonePlayer player{TonePlayer::Settings{}};
    std::vector<std::int16_t> out;
    double device_speed = 1.0;

    // The device catches up with real time `real_ms` (one buffer ahead).
    void run_device_to(double real_ms) {
        const double due = real_ms * kRate / 1000.0 * device_speed + static_cast<double>(kBuffer);
        while (static_cast<double>(player.rendered()) < due) {
            const std::size_t at = out.size();
            out.resize(at + kBuffer);
            player.render(out.data() + at, kBuffer);
        }
    }
    template <typename Stall>
    std::uint64_t play(std::uint64_t start_ms, const std::vector<Note>& notes, Stall stall_ms) {
        std::uint64_t t = start_ms;
        for (std::size_t i = 0; i <= notes.size(); ++i) {
            run_device_to(static_cast<double>(t) + stall_ms(i));
            player.schedule(t, i < notes.size() ? notes[i].freq_hz : 0);
            if (i < notes.size()) t += notes[i].ms;
        }
        return t;
    }
};

struct Pulse {
    int sign;  // +1, -1, 0 (silence)
    std::size_t length;
    friend bool operator==(const Pulse&, const Pulse&) = default;
};

std::vector<Pulse> pulses_of(const std::vector<std::int16_t>& samples) {
    std::vector<Pulse> runs;
    for (const std::int16_t s : samples) {
        const int sign = (s > 0) - (s < 0);
        if (!runs.empty() && runs.back().sign == sign)
            ++runs.back().length;
        else
            runs.push_back({sign, 1});
    }
    return runs;
}

// The half periods of notes that each last whole periods, starting high.
std::vector<Pulse> square_pulses(const std::vector<Note>& notes) {
    std::vector<Pulse> runs;
    for (const Note& n : notes) {
        const std::size_t half = kRate / (2 * n.freq_hz);
        const std::size_t count = n.ms * static_cast<std::size_t>(kRate) / 1000 / half;
        for (std::size_t k = 0; k < count; ++k) runs.push_back({k % 2 == 0 ? 1 : -1, half});
    }
    return runs;
}

// The sounding part: the runs between the leading and trailing silence.
std::vector<Pulse> sounding(std::vector<Pulse> runs) {
    if (!runs.empty() && runs.back().sign == 0) runs.pop_back();
    if (!runs.empty() && runs.front().sign == 0) runs.erase(runs.begin());
    return runs;
}

TEST(TonePlayer, StartTuneKeepsItsLengthsToTheSample) {
    const struct {
        const char* what;
        double device_speed;
        double stall_ms;
    } cases[] = {
        {"device in step", 1.0, 0},
        {"device 2% slow", 0.98, 0},
        {"device 2% fast", 1.02, 0},
        {"program thread 35 ms late at every other change", 1.0, 35},
    };
    for (const auto& c : cases) {
        Session s;
        s.device_speed = c.device_speed;
        const std::uint64_t end = s.play(1234, kStartTune, [&](std::size_t i) { return i % 2 ? c.stall_ms : 0.0; });
        s.run_device_to(static_cast<double>(end) + 200);
        EXPECT_EQ(sounding(pulses_of(s.out)), square_pulses(kStartTune)) << c.what;
    }
}

TEST(TonePlayer, ProgramHeldUpPastTheLatencyLosesNoTone) {
    // The fourth change comes 120 ms late: the tone before it lasts longer,
    // every tone after it keeps its length, nothing is cut.
    Session s;
    const std::uint64_t end = s.play(0, kStartTune, [](std::size_t i) { return i == 3 ? 120.0 : 0.0; });
    s.run_device_to(static_cast<double>(end) + 400);
    const std::vector<Pulse> got = sounding(pulses_of(s.out));
    const std::vector<Note> before(kStartTune.begin(), kStartTune.begin() + 3);
    const std::vector<Note> after(kStartTune.begin() + 3, kStartTune.end());
    const std::vector<Pulse> head = square_pulses(before), tail = square_pulses(after);
    ASSERT_GT(got.size(), head.size() + tail.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), got.begin()));
    EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), got.rbegin()));
    for (std::size_t i = head.size(); i < got.size() - tail.size(); ++i) EXPECT_EQ(got[i].length, 80u);  // 300 Hz
}

TEST(TonePlayer, PhaseRunsOnAcrossPitchChanges) {
    // Changes in mid-period: each half period at a change lies between the
    // two pitches' half periods; a restarted phase would leave a sliver or
    // a double-length pulse (a click).
    const std::vector<Note> notes{{440, 7}, {523, 9}, {300, 11}, {1000, 3}, {300, 13}};
    Session s;
    const std::uint64_t end = s.play(0, notes, [](std::size_t) { return 0.0; });
    s.run_device_to(static_cast<double>(end) + 200);
    std::vector<Pulse> got = sounding(pulses_of(s.out));
    ASSERT_FALSE(got.empty());
    got.pop_back();  // the silence may cut the last half period short
    std::size_t total = 0;
    for (const Pulse& r : got) {
        EXPECT_GE(r.length, 23u);  // 1000 Hz: 24
        EXPECT_LE(r.length, 80u);  // 300 Hz: 80
        total += r.length;
    }
    EXPECT_NEAR(static_cast<double>(total), 43.0 * kRate / 1000, 80);
}

TEST(TonePlayer, LongSilenceReanchorsSoDriftDoesNotPileUp) {
    // A device 2% slow falls 200 ms behind over 10 s; the next tone must
    // still start about one latency after it is set, not 200 ms later.
    Session s;
    s.device_speed = 0.98;
    s.play(0, {{300, 50}}, [](std::size_t) { return 0.0; });
    s.run_device_to(10000);
    const std::uint64_t set_at = s.player.rendered();
    const std::size_t silent_until = s.out.size();
    s.play(10000, {{300, 50}}, [](std::size_t) { return 0.0; });
    s.run_device_to(10400);
    const auto first = std::find_if(s.out.begin() + static_cast<std::ptrdiff_t>(silent_until), s.out.end(),
                                    [](std::int16_t v) { return v != 0; });
    ASSERT_NE(first, s.out.end());
    const auto start = static_cast<std::uint64_t>(first - s.out.begin());
    EXPECT_LE(start - set_at, (50u + 25u) * kRate / 1000 + kBuffer);
    const std::vector<Pulse> runs = pulses_of(std::vector<std::int16_t>(first, s.out.end()));
    EXPECT_EQ(sounding(runs), square_pulses({{300, 50}}));
}

}  // namespace
}  // namespace pc
