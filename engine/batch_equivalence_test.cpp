// The program's batch against the literal one: over many random runs, every
// field of SimState must come out the same, doubles bit for bit.
//
// Each scenario sets up a run (shape, N, delay, cells, view, seed, a pending
// normal spare, partial sums near the banking threshold, an unseeded
// generator, a stale cell layout), then applies a few steps in a row:
// batches, run resets and parameter changes between batches. Both batches
// start from the same bytes and are compared after every step.
//
// VORLEX_EQUIVALENCE_SCENARIOS sets the number of random scenarios (a long
// soak by hand); VORLEX_EQUIVALENCE_SEED picks another random sequence.
//
// The normal shape's sine and cosine of one angle are taken by one sincos
// call when the compiler joins them; that is the same only because sincos
// gives sin and cos bit for bit, which the last test checks over the angles
// the generator can produce (all of them with VORLEX_SINCOS_ALL=1, about a
// minute).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "batch.h"
#include "generator.h"
#include "reference_batch.h"
#include "sim_state.h"
#include "test_support.h"

namespace {

struct Field {
    const char* Name;
    size_t Offset;
    size_t Size;
};

#define STATE_FIELD(f)                                                                             \
    Field {                                                                                        \
#f, offsetof(SimStateRecord, f), sizeof(SimState.f)                                        \
    }

// Every field, so that a difference can be named; the verdict itself compares
// the whole record.
const Field StateFields[] = {
    STATE_FIELD(Params.ShapeCode),
    STATE_FIELD(Params.SampleSize),
    STATE_FIELD(Params.RefreshDelay),
    STATE_FIELD(Params.MaxReplications),
    STATE_FIELD(Params.InitialSeed),
    STATE_FIELD(Display.ChartView),
    STATE_FIELD(Display.CellWidthCode),
    STATE_FIELD(Display.CellCount),
    STATE_FIELD(Display.LabelStep),
    STATE_FIELD(Display.CutVal),
    STATE_FIELD(Display.RedrawPending),
    STATE_FIELD(Display.ColorCursor),
    STATE_FIELD(Run.TotalAverages),
    STATE_FIELD(Run.TotalObservations),
    STATE_FIELD(Run.DataSum),
    STATE_FIELD(Run.DataSumSq),
    STATE_FIELD(Run.DataSumSqBank),
    STATE_FIELD(Run.AvgSum),
    STATE_FIELD(Run.AvgSumSq),
    STATE_FIELD(Run.AvgSumSqBank),
    STATE_FIELD(Run.LastValue),
    STATE_FIELD(Run.CurrentAverage),
    STATE_FIELD(Cells.ObsCount),
    STATE_FIELD(Cells.CumCount),
    STATE_FIELD(Cells.AvgCount),
    STATE_FIELD(Cells.ObsFract),
    STATE_FIELD(Cells.CumFract),
    STATE_FIELD(Cells.AvgFract),
    STATE_FIELD(Cells.BarEntry),
    STATE_FIELD(Cells.MaxObsFract),
    STATE_FIELD(Cells.MaxCumFract),
    STATE_FIELD(Cells.MaxAvgFract),
    STATE_FIELD(Cells.BarScale),
    STATE_FIELD(Generator.GeneratorSeed),
    STATE_FIELD(Generator.RunSeed),
    STATE_FIELD(Generator.GeneratorReady),
    STATE_FIELD(Generator.GenState1),
    STATE_FIELD(Generator.GenState2),
    STATE_FIELD(Generator.NormalSpareReady),
    STATE_FIELD(Generator.NormalSpare),
    STATE_FIELD(Clock.ElapsedSeconds),
    STATE_FIELD(Clock.LastClock),
    STATE_FIELD(Clock.ClockReading),
};

#undef STATE_FIELD

std::string DifferingFields(const SimStateRecord& a, const SimStateRecord& b) {
    std::string names;
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    for (const Field& f : StateFields)
        if (std::memcmp(pa + f.Offset, pb + f.Offset, f.Size) != 0)
            names += std::string(" ") + f.Name;
    return names.empty() ? " (padding only)" : names;
}

// The two copies of the state, one advanced by each batch. They are copied
// byte for byte so that the whole records can be compared.
struct Twin {
    SimStateRecord Literal;
    SimStateRecord Fast;
};

void Load(const SimStateRecord& from) {
    std::memcpy(static_cast<void*>(&SimState), &from, sizeof SimState);
}
void Save(SimStateRecord& to) {
    std::memcpy(static_cast<void*>(&to), &SimState, sizeof SimState);
}

// Applies the same change to both copies.
template <class Change>
void ApplyToBoth(Twin& twin, Change change) {
    Load(twin.Literal);
    change();
    Save(twin.Literal);
    Load(twin.Fast);
    change();
    Save(twin.Fast);
}

// One batch on each copy; true when the records agree.
bool BatchOnBoth(Twin& twin, std::string& differences) {
    Load(twin.Literal);
    ReferenceRunBatch();
    Save(twin.Literal);
    Load(twin.Fast);
    RunBatch();
    Save(twin.Fast);
    if (std::memcmp(&twin.Literal, &twin.Fast, sizeof(SimStateRecord)) == 0) return true;
    differences = DifferingFields(twin.Literal, twin.Fast);
    return false;
}

enum class Step { Batch, Reset, NewShape, NewView, NewSampleSize, NewDelay };

struct Scenario {
    int16_t Shape, SampleSize, RefreshDelay, CellWidthCode, View, InitialSeed;
    bool Unseeded;          // GeneratorReady 0, with the seed word below
    int16_t SeedWord;       // used when Unseeded
    bool SparePending;      // a normal spare is waiting when the first batch starts
    double Spare;           // its value
    int32_t PrimedCombined; // when not 0, the combined value of one deviate of the first batch
    int64_t PrimedAt;       // which one, counted from 0
    double StartSumSq;      // DataSumSq and AvgSumSq when the first batch starts
    bool StaleCells;        // the cell width changed without new cut values
    bool AsAtLoad;          // no start-up at all: no cells, no run reset
    int16_t ColorCursor;
    int64_t Clock;
    std::vector<Step> Steps;
    std::vector<int16_t> Values; // one per step: the new shape, view, N or delay

    std::string Describe() const {
        std::ostringstream out;
        out << "shape " << Shape << " N " << SampleSize << " delay " << RefreshDelay << " cells "
            << 40 / CellWidthCode << " view " << View << " seed " << InitialSeed
            << (Unseeded ? " unseeded word " + std::to_string(SeedWord) : "")
            << (SparePending ? " spare " + std::to_string(Spare) : "")
            << (PrimedCombined
                    ? " z " + std::to_string(PrimedCombined) + " at " + std::to_string(PrimedAt)
                    : "")
            << " sumsq " << StartSumSq << (StaleCells ? " stale-cells" : "")
            << (AsAtLoad ? " as-at-load" : "") << " cursor " << ColorCursor << " steps";
        for (size_t i = 0; i < Steps.size(); ++i)
            out << " " << static_cast<int>(Steps[i]) << ":" << Values[i];
        return out.str();
    }
};

int64_t PowMod(int64_t base, int64_t exponent, int64_t modulus) {
    int64_t result = 1;
    for (; exponent > 0; exponent >>= 1) {
        if (exponent & 1) result = result * base % modulus;
        base = base * base % modulus;
    }
    return result;
}

// Generator states whose deviate `ahead` draws from now has the combined
// value z: the states after that step are z + 1 and 1, and those before it
// follow from the multipliers' inverses.
void PrimeCombinedValue(int32_t z, int64_t ahead) {
    GeneratorState& g = SimState.Generator;
    g.GeneratorReady = 1;
    g.GeneratorSeed = 1;
    const int64_t back1 = PowMod(PowMod(Multiplier1, Modulus1 - 2, Modulus1), ahead + 1, Modulus1);
    const int64_t back2 = PowMod(PowMod(Multiplier2, Modulus2 - 2, Modulus2), ahead + 1, Modulus2);
    g.GenState1 = static_cast<int32_t>((int64_t{z} + 1) * back1 % Modulus1);
    g.GenState2 = static_cast<int32_t>(back2);
}

// The smallest combined value whose deviate rounds to u.
int32_t CombinedValueFor(float u) {
    int32_t z = static_cast<int32_t>(u / UniformScale) - 64;
    while (static_cast<float>(z * UniformScale) != u) ++z;
    return z;
}

void SetUpScenario(const Scenario& sc, Twin& twin) {
    ResetStateForTest(sc.Clock);
    SimState.Params =
        SimParams{sc.Shape, sc.SampleSize, sc.RefreshDelay, 2000000000, sc.InitialSeed};
    if (!sc.AsAtLoad) {
        ResetRun();
        SimState.Display.ChartView = sc.View;
        SetCellWidth(sc.CellWidthCode);
        ComputeCutValues();
        if (sc.StaleCells) SetCellWidth(sc.CellWidthCode == 1 ? 2 : 1);
        SimState.Display.ColorCursor = sc.ColorCursor;
    }
    if (sc.Unseeded) {
        SimState.Generator.GeneratorReady = 0;
        SimState.Generator.GeneratorSeed = sc.SeedWord;
    }
    if (sc.SparePending) {
        SimState.Generator.NormalSpareReady = 1;
        SimState.Generator.NormalSpare = sc.Spare;
    }
    if (sc.PrimedCombined != 0) PrimeCombinedValue(sc.PrimedCombined, sc.PrimedAt);
    SimState.Run.DataSumSq = sc.StartSumSq;
    SimState.Run.AvgSumSq = sc.StartSumSq;
    Save(twin.Literal);
    Save(twin.Fast);
}

void RunScenario(const Scenario& sc) {
    Twin twin;
    SetUpScenario(sc, twin);
    for (size_t i = 0; i < sc.Steps.size(); ++i) {
        const int16_t v = sc.Values[i];
        switch (sc.Steps[i]) {
        case Step::Batch: {
            std::string differences;
            ASSERT_TRUE(BatchOnBoth(twin, differences))
                << sc.Describe() << "\n at step " << i << ", differing:" << differences;
            break;
        }
        case Step::Reset:
            ApplyToBoth(twin, [] { ResetRun(); });
            break;
        case Step::NewShape:
            ApplyToBoth(twin, [v] { SimState.Params.ShapeCode = v; });
            break;
        case Step::NewView:
            ApplyToBoth(twin, [v] { SimState.Display.ChartView = v; });
            break;
        case Step::NewSampleSize:
            ApplyToBoth(twin, [v] {
                SimState.Params.SampleSize = v;
                ResetRun();
            });
            break;
        case Step::NewDelay:
            ApplyToBoth(twin, [v] { SimState.Params.RefreshDelay = v; });
            break;
        }
    }
}

// Observations one scenario may draw in all its batches, so that the literal
// batch keeps the whole test to a few seconds.
constexpr int64_t ObservationBudget = 400000;

int64_t ObservationsOf(const Scenario& sc) {
    int64_t total = 0, n = sc.SampleSize, delay = sc.RefreshDelay;
    for (size_t i = 0; i < sc.Steps.size(); ++i) {
        if (sc.Steps[i] == Step::NewSampleSize) n = sc.Values[i];
        if (sc.Steps[i] == Step::NewDelay) delay = sc.Values[i];
        if (sc.Steps[i] == Step::Batch) total += n * delay;
    }
    return total;
}

Scenario RandomScenario(std::mt19937_64& rng) {
    auto pick = [&rng](int lo, int hi) {
        return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng));
    };
    auto chance = [&rng](double p) { return std::bernoulli_distribution(p)(rng); };
    // Delays spread evenly over their orders of magnitude.
    auto delay = [&] {
        return static_cast<int16_t>(std::exp(
            std::uniform_real_distribution<double>(std::log(10.0), std::log(10000.0))(rng)));
    };
    const int16_t codes[] = {4, 2, 1};
    Scenario sc{};
    sc.Shape = chance(0.05) ? pick(5, 9) : pick(1, 4); // other codes sample the uniform shape
    // N 2, the default, is drawn more often than its share.
    sc.SampleSize = chance(0.05) ? int16_t{1} : chance(0.15) ? int16_t{2} : pick(2, 100);
    sc.RefreshDelay = delay();
    sc.CellWidthCode = codes[pick(0, 2)];
    sc.View = pick(0, 4); // below 1 and above 3 act as the nearest view
    const int seedKind = pick(0, 2);
    sc.InitialSeed = seedKind == 0 ? int16_t{0} : seedKind == 1 ? pick(1, 32767) : pick(-32768, -1);
    sc.Unseeded = chance(0.1);
    sc.SeedWord = pick(-32768, 32767);
    sc.SparePending = chance(0.3);
    sc.Spare = std::normal_distribution<double>()(rng);
    sc.StartSumSq =
        chance(0.4) ? 100000.0 - std::uniform_real_distribution<double>(0.0, 300.0)(rng) : 0.0;
    sc.StaleCells = chance(0.05);
    sc.AsAtLoad = chance(0.02);
    sc.ColorCursor = pick(0, 40 / sc.CellWidthCode - 1);
    sc.Clock = std::uniform_int_distribution<int64_t>(1, 4000000000)(rng);
    const int steps = pick(1, 6);
    for (int i = 0; i < steps; ++i) {
        // Mostly batches; every change is followed by a batch that sees it.
        Step step = Step::Batch;
        int16_t value = 0;
        switch (pick(0, 10)) {
        case 6:
            step = Step::Reset;
            break;
        case 7:
            step = Step::NewShape, value = pick(1, 4);
            break;
        case 8:
            step = Step::NewView, value = pick(1, 3);
            break;
        case 9:
            step = Step::NewSampleSize, value = pick(2, 100);
            break;
        case 10:
            step = Step::NewDelay, value = delay();
            break;
        default:
            break;
        }
        sc.Steps.push_back(step);
        sc.Values.push_back(value);
        if (step != Step::Batch) {
            sc.Steps.push_back(Step::Batch);
            sc.Values.push_back(0);
        }
    }
    return sc;
}

long EnvironmentNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 10) : fallback;
}

// A run of `batches` batches in a row with the given parameters.
Scenario Batches(int16_t shape, int16_t sampleSize, int16_t delay, int16_t cellWidthCode,
                 int16_t view, int16_t seed, int batches) {
    Scenario sc{};
    sc.Shape = shape;
    sc.SampleSize = sampleSize;
    sc.RefreshDelay = delay;
    sc.CellWidthCode = cellWidthCode;
    sc.View = view;
    sc.InitialSeed = seed;
    sc.Steps.assign(batches, Step::Batch);
    sc.Values.assign(batches, 0);
    return sc;
}

} // namespace

// A variant of the fast batch: the cycles' kernel, and how its normal shape
// takes log, sin and cos.
struct Variant {
    BatchKernel Kernel;
    NormalMathPath Math;
    const char* Name;
};

void PrintTo(const Variant& variant, std::ostream* out) {
    *out << variant.Name;
}

// Every variant of the fast batch is held to the literal one.
class BatchEquivalence : public ::testing::TestWithParam<Variant> {
  protected:
    void SetUp() override {
        if (!UseBatchKernel(GetParam().Kernel)) GTEST_SKIP() << "this processor lacks the variant";
        if (!UseNormalMath(GetParam().Math))
            GTEST_SKIP() << "the vector math is not verified with this C library";
    }
    void TearDown() override {
        UseBatchKernel(BatchKernel::Avx512) || UseBatchKernel(BatchKernel::Avx2) ||
            UseBatchKernel(BatchKernel::WasmSimd) || UseBatchKernel(BatchKernel::Portable);
        UseNormalMath(NormalMathPath::Vector);
    }
};

TEST_P(BatchEquivalence, ChosenRuns) {
    std::vector<Scenario> chosen;
    // The largest batch of every shape, with the partial sums banked many times.
    for (int16_t shape : {int16_t{Uniform}, int16_t{Skewed}, int16_t{Bimodal}, int16_t{Normal}})
        chosen.push_back(Batches(shape, 100, 10000, 1, 1, 7, 1));
    // Cycles of two, the default, in long batches with both sums of squares
    // about to bank; and batches whose last block leaves each lane one or two
    // steps, with a few cycles over a multiple of four.
    for (int16_t shape : {int16_t{Uniform}, int16_t{Skewed}, int16_t{Bimodal}, int16_t{Normal}}) {
        Scenario pairs = Batches(shape, 2, 10000, 1, 1, -11, 3);
        pairs.StartSumSq = 100000.0 - 7.0;
        chosen.push_back(pairs);
    }
    chosen.push_back(Batches(Uniform, 2, 260, 2, 2, 3, 3));
    chosen.push_back(Batches(Bimodal, 2, 263, 4, 3, 0, 3));
    // Odd N with the normal spare carried across cycles, batches and a reset.
    Scenario carried = Batches(Normal, 3, 11, 2, 2, -300, 3);
    carried.Steps.insert(carried.Steps.begin() + 2, Step::Reset);
    carried.Values.insert(carried.Values.begin() + 2, 0);
    chosen.push_back(carried);
    // Cycles of one observation that only hand out the waiting spare.
    Scenario spareOnly = Batches(Normal, 1, 1, 4, 3, 5, 2);
    spareOnly.SparePending = true;
    chosen.push_back(spareOnly);
    // The smallest batches, from a fresh generator whose seed word is 0.
    Scenario fresh = Batches(Uniform, 2, 10, 1, 2, 1, 4);
    fresh.Unseeded = true;
    chosen.push_back(fresh);
    // The state at load: no cells, no run reset, the generator never seeded.
    Scenario atLoad = Batches(Skewed, 5, 20, 1, 0, 0, 2);
    atLoad.AsAtLoad = true;
    chosen.push_back(atLoad);
    for (const Scenario& sc : chosen) {
        SCOPED_TRACE(sc.Describe());
        RunScenario(sc);
    }
}

TEST_P(BatchEquivalence, ValuesOnTheCellBoundaries) {
    // Deviates whose observations fall exactly on cut values, on 0 or on 5, and
    // normal spares that become -5, 5, a cut value or -0. Each is drawn first
    // in a batch and, in another run, last, where it stays as LastValue.
    struct Edge {
        int16_t Shape;
        float Deviate; // 0: none chosen
        bool SparePending;
        double Spare;
    };
    const float belowHalf = std::nextafter(0.5f, 0.0f);
    // The uniform shape's cells come from its deviate: just off a cut value,
    // just below 1, and a deviate so small that 10u - 5 rounds.
    const float belowEighth = std::nextafter(0.125f, 0.0f);
    const float aboveSevenEighths = std::nextafter(0.875f, 1.0f);
    const float belowOne = std::nextafter(1.0f, 0.0f);
    const float tiny = static_cast<float>(3 * UniformScale);
    // The last two spares are ones no generator makes: beyond every cell, and
    // without a cell.
    const Edge edges[] = {
        {Uniform, belowEighth, false, 0}, {Uniform, aboveSevenEighths, false, 0},
        {Uniform, belowOne, false, 0},    {Uniform, tiny, false, 0},
        {Uniform, 1.0f, false, 0},        {Uniform, 0.5f, false, 0},
        {Uniform, 0.125f, false, 0},      {Uniform, 0.875f, false, 0},
        {Skewed, 1.0f, false, 0},         {Skewed, 0.25f, false, 0},
        {Skewed, 0.5625f, false, 0},      {Skewed, 0.0625f, false, 0},
        {Bimodal, 0.5f, false, 0},        {Bimodal, belowHalf, false, 0},
        {Bimodal, 0.625f, false, 0},      {Bimodal, 0.375f, false, 0},
        {Bimodal, 1.0f, false, 0},        {Normal, 1.0f, false, 0},
        {Normal, 0, true, 1.25},          {Normal, 0, true, -1.25},
        {Normal, 0, true, -0.0},          {Normal, 0, true, 0.0625},
        {Normal, 0, true, 1e300},         {Normal, 0, true, NAN},
    };
    for (const Edge& e : edges)
        for (int16_t code : {int16_t{4}, int16_t{2}, int16_t{1}})
            for (int16_t n : {int16_t{1}, int16_t{2}, int16_t{9}})
                for (bool last : {false, true}) {
                    Scenario sc = Batches(e.Shape, n, 10, code, 1, 3, 2);
                    sc.SparePending = e.SparePending;
                    sc.Spare = e.Spare;
                    if (e.Deviate != 0) {
                        // For the normal shape the deviate is a radius, the first of its pair.
                        const int64_t observations = 10 * n;
                        sc.PrimedCombined = CombinedValueFor(e.Deviate);
                        sc.PrimedAt = !last               ? 0
                                      : e.Shape == Normal ? (observations + 1) / 2 * 2 - 2
                                                          : observations - 1;
                    }
                    SCOPED_TRACE(sc.Describe());
                    RunScenario(sc);
                }
}

TEST_P(BatchEquivalence, RandomRuns) {
    const long count = EnvironmentNumber("VORLEX_EQUIVALENCE_SCENARIOS", 200);
    std::mt19937_64 rng(static_cast<uint64_t>(EnvironmentNumber("VORLEX_EQUIVALENCE_SEED", 5)));
    for (long i = 0; i < count; ++i) {
        Scenario sc = RandomScenario(rng);
        while (ObservationsOf(sc) > ObservationBudget) sc = RandomScenario(rng);
        RunScenario(sc);
        if (HasFatalFailure()) return;
    }
}

#if defined(__GLIBC__)
TEST(SinCos, SameAsSineAndCosineOverTheAnglesDrawn) {
    // Called through pointers, so that the compiler cannot join the calls.
    void (*volatile sinCos)(double, double*, double*) = ::sincos;
    double (*volatile sine)(double) = ::sin;
    double (*volatile cosine)(double) = ::cos;
    auto check = [&](float u) {
        const double theta = u * TwoPi;
        double s = 0, c = 0;
        sinCos(theta, &s, &c);
        const double expectedSine = sine(theta), expectedCosine = cosine(theta);
        return std::memcmp(&s, &expectedSine, sizeof s) == 0 &&
               std::memcmp(&c, &expectedCosine, sizeof c) == 0;
    };
    if (EnvironmentNumber("VORLEX_SINCOS_ALL", 0) != 0) {
        for (float u = std::nextafter(0.0f, 1.0f); u <= 1.0f; u = std::nextafter(u, 2.0f))
            ASSERT_TRUE(check(u)) << u;
        return;
    }
    // The deviates the generator gives near the ends and at the quarter turns,
    // and a random sample of all the others.
    std::vector<float> deviates = {static_cast<float>(UniformScale), 1.0f};
    for (float quarter : {0.25f, 0.5f, 0.75f}) {
        float up = quarter, down = quarter;
        deviates.push_back(quarter);
        for (int i = 0; i < 100; ++i) {
            deviates.push_back(up = std::nextafter(up, 2.0f));
            deviates.push_back(down = std::nextafter(down, 0.0f));
        }
    }
    std::mt19937 rng(11);
    for (int i = 0; i < 300000; ++i)
        deviates.push_back(static_cast<float>(
            std::uniform_int_distribution<int32_t>(1, Modulus1 - 1)(rng) * UniformScale));
    for (float u : deviates) ASSERT_TRUE(check(u)) << u;
}
#endif

INSTANTIATE_TEST_SUITE_P(
    Kernels, BatchEquivalence,
    ::testing::Values(Variant{BatchKernel::Portable, NormalMathPath::Library, "Portable"},
                      Variant{BatchKernel::Avx2, NormalMathPath::Library, "Avx2LibraryMath"},
                      Variant{BatchKernel::Avx2, NormalMathPath::Vector, "Avx2"},
                      Variant{BatchKernel::Avx512, NormalMathPath::Library, "Avx512LibraryMath"},
                      Variant{BatchKernel::Avx512, NormalMathPath::Vector, "Avx512"},
                      Variant{BatchKernel::WasmSimd, NormalMathPath::Library, "WasmSimd"}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.Name); });
