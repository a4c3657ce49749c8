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
    bool Unseeded;     // GeneratorReady 0, with the seed word below
    int16_t SeedWord;  // used when Unseeded
    bool SparePending; // a normal spare is waiting when the first batch starts
    double StartSumSq; // DataSumSq and AvgSumSq when the first batch starts
    bool StaleCells;   // the cell width changed without new cut values
    bool AsAtLoad;     // no start-up at all: no cells, no run reset
    int16_t ColorCursor;
    int64_t Clock;
    std::vector<Step> Steps;
    std::vector<int16_t> Values; // one per step: the new shape, view, N or delay

    std::string Describe() const {
        std::ostringstream out;
        out << "shape " << Shape << " N " << SampleSize << " delay " << RefreshDelay << " cells "
            << 40 / CellWidthCode << " view " << View << " seed " << InitialSeed
            << (Unseeded ? " unseeded word " + std::to_string(SeedWord) : "")
            << (SparePending ? " spare" : "") << " sumsq " << StartSumSq
            << (StaleCells ? " stale-cells" : "") << (AsAtLoad ? " as-at-load" : "") << " cursor "
            << ColorCursor << " steps";
        for (size_t i = 0; i < Steps.size(); ++i)
            out << " " << static_cast<int>(Steps[i]) << ":" << Values[i];
        return out.str();
    }
};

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
        SimState.Generator.NormalSpare = -1.3125;
    }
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
    sc.SampleSize = chance(0.05) ? int16_t{1} : pick(2, 100);
    sc.RefreshDelay = delay();
    sc.CellWidthCode = codes[pick(0, 2)];
    sc.View = pick(0, 4); // below 1 and above 3 act as the nearest view
    const int seedKind = pick(0, 2);
    sc.InitialSeed = seedKind == 0 ? int16_t{0} : seedKind == 1 ? pick(1, 32767) : pick(-32768, -1);
    sc.Unseeded = chance(0.1);
    sc.SeedWord = pick(-32768, 32767);
    sc.SparePending = chance(0.3);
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

TEST(BatchEquivalence, ChosenRuns) {
    std::vector<Scenario> chosen;
    // The largest batch of every shape, with the partial sums banked many times.
    for (int16_t shape : {int16_t{Uniform}, int16_t{Skewed}, int16_t{Bimodal}, int16_t{Normal}})
        chosen.push_back(Batches(shape, 100, 10000, 1, 1, 7, 1));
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

TEST(BatchEquivalence, RandomRuns) {
    const long count = EnvironmentNumber("VORLEX_EQUIVALENCE_SCENARIOS", 200);
    std::mt19937_64 rng(static_cast<uint64_t>(EnvironmentNumber("VORLEX_EQUIVALENCE_SEED", 5)));
    for (long i = 0; i < count; ++i) {
        Scenario sc = RandomScenario(rng);
        while (ObservationsOf(sc) > ObservationBudget) sc = RandomScenario(rng);
        RunScenario(sc);
        if (HasFatalFailure()) return;
    }
}
