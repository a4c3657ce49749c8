// The pacing of the SDL backend's requests for events, on a clock the tests
// move themselves: once per millisecond at most, the loop's own reading of
// the clock taken instead of another, and no event kept waiting past a
// millisecond and a batch or two.
#include "pump_pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// A clock in microseconds, read in whole milliseconds as the backend's is;
// counts how often the pacing reads it.
struct TestClock {
    uint64_t micros = 0;
    int reads = 0;
    uint64_t Millis() const { return micros / 1000; }
    auto Reader() {
        return [this] {
            ++reads;
            return Millis();
        };
    }
};

TEST(PumpPacing, AsksAtTheFirstLookThenOncePerMillisecond) {
    TestClock clock;
    clock.micros = 5300;
    PumpPacing pacing;
    EXPECT_TRUE(pacing.PumpDue(clock.Reader()));
    clock.micros = 5999;
    EXPECT_FALSE(pacing.PumpDue(clock.Reader())) << "the same millisecond";
    clock.micros = 6000;
    EXPECT_TRUE(pacing.PumpDue(clock.Reader()));
    EXPECT_FALSE(pacing.PumpDue(clock.Reader()));
    EXPECT_EQ(clock.reads, 4) << "with no reading seen, each look reads the clock";
}

TEST(PumpPacing, TakesTheReadingSeenSinceTheLastLookInsteadOfTheClock) {
    TestClock clock;
    PumpPacing pacing;
    pacing.Saw(7);
    EXPECT_TRUE(pacing.PumpDue(clock.Reader()));
    pacing.Saw(7);
    EXPECT_FALSE(pacing.PumpDue(clock.Reader()));
    pacing.Saw(8);
    EXPECT_TRUE(pacing.PumpDue(clock.Reader()));
    EXPECT_EQ(clock.reads, 0);
}

// A reading is the time when it was made: the look after it may come much
// later. It serves that one look only; it can delay a request, never bring
// one forward, and the look after it reads the clock.
TEST(PumpPacing, AReadingServesOneLookAndOnlyDelays) {
    TestClock clock;
    PumpPacing pacing;
    clock.micros = 3000;
    EXPECT_TRUE(pacing.PumpDue(clock.Reader()));
    pacing.Saw(3);
    clock.micros = 9000; // a long time since the reading
    EXPECT_FALSE(pacing.PumpDue(clock.Reader())) << "the reading says it is the same millisecond";
    EXPECT_EQ(clock.reads, 1);
    EXPECT_TRUE(pacing.PumpDue(clock.Reader())) << "the next look reads the clock";
    EXPECT_EQ(clock.reads, 2);
}

struct LoopCase {
    const char* Name;
    uint64_t BatchMicros; // one look, one batch and its drawing
};

class PumpPacingLoopTest : public ::testing::TestWithParam<LoopCase> {};

// The program's loop: a look, the layer's reading of the clock (whether a
// frame is due), a batch. The clock is never read for the pacing, the
// window system is asked at most once in each millisecond, and the longest
// an event can wait to be fetched is a millisecond and two batches.
TEST_P(PumpPacingLoopTest, TheLoopsReadingsPaceTheRequests) {
    const uint64_t batch = GetParam().BatchMicros;
    TestClock clock;
    clock.micros = 1000000;
    PumpPacing pacing;
    std::vector<uint64_t> pumpedAt, pumpedReading;
    uint64_t lastReading = clock.Millis();
    size_t looks = 0;
    for (; looks < 20000 && clock.micros < 1000000 + 400000; ++looks) {
        if (pacing.PumpDue(clock.Reader())) {
            pumpedAt.push_back(clock.micros);
            pumpedReading.push_back(lastReading);
        }
        lastReading = clock.Millis();
        pacing.Saw(lastReading);
        clock.micros += batch;
    }
    EXPECT_EQ(clock.reads, 1) << "only the first look, before any reading";
    ASSERT_GE(pumpedAt.size(), 2u);
    for (size_t i = 1; i < pumpedAt.size(); ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        EXPECT_GT(pumpedReading[i], pumpedReading[i - 1]) << "one request per millisecond";
        EXPECT_LE(pumpedAt[i] - pumpedAt[i - 1], 1000 + 2 * batch);
    }
    // Batches this long: every look asks, but the second, whose reading was
    // made in the millisecond of the first look's request.
    if (batch >= 1000) {
        EXPECT_EQ(pumpedAt.size(), looks - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BatchLengths, PumpPacingLoopTest,
    ::testing::Values(LoopCase{"FiveMicroseconds", 5}, LoopCase{"ThreeHundredMicroseconds", 300},
                      LoopCase{"AMillisecond", 1000}, LoopCase{"TwoAndAHalfMilliseconds", 2500},
                      LoopCase{"AHundredMilliseconds", 100000}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.Name; });

} // namespace
} // namespace platform
