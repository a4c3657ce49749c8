// How close the batch runs to the machine's limit.
//
// For each shape, at N 100 with RefreshDelay 10000, at N 2 with RefreshDelay
// 10 and at the defaults, N 2 with RefreshDelay 1000 (40 cells), it times
// side by side:
// - the floor: the three in-order add chains of a cycle (DataSum, DataSumSq
//   with its banking compare, CurrentAverage) over observations drawn
//   beforehand, and for the normal shape the log, sqrt, sin and cos calls
//   alone, which bound it instead;
// - the literal batch, one observation at a time;
// - the program's batch, in its portable, its 256-bit and its widest variant
//   ("fast": 512-bit where the processor has AVX-512);
// - the fractions and bars that end every batch, alone;
// and then prints every figure in ns per observation with the ratios, and
// the same job done by a typical numpy script (bench/numpy_batch.py).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "batch.h"
#include "generator.h"
#include "reference_batch.h"
#include "sim_state.h"

namespace {

struct Config {
    int16_t SampleSize;
    int16_t RefreshDelay;
    const char* Label;
};
const Config Configs[] = {{100, 10000, "N100"}, {2, 10, "N2"}, {2, 1000, "N2RD1000"}};

struct Shape {
    int16_t Code;
    const char* Name;
};
const Shape Shapes[] = {
    {Uniform, "uniform"}, {Skewed, "skewed"}, {Bimodal, "bimodal"}, {Normal, "normal"}};

// The state as start-up leaves it, 40 cells, with a fixed seed.
void StartRun(int16_t shape, const Config& c) {
    SimState = SimStateRecord{};
    SimState.Params = SimParams{shape, c.SampleSize, c.RefreshDelay, 2000000000, 1234};
    SetUpFirstRun(QuarterUnit);
}

// Observations drawn beforehand for the floors, reused in a ring that stays
// in the second-level cache.
constexpr size_t RingSize = 1 << 16;
double Ring[RingSize];
double UniformRing[RingSize];

void FillRings(int16_t shape) {
    StartRun(shape, Configs[0]);
    for (double& x : Ring) x = SampleValue();
    for (double& u : UniformRing) u = UniformDeviate(SimState.Generator.GeneratorSeed);
}

// The floor of the in-order additions, with the banking compare after every
// square (`group` 1) or once per eight squares (`group` 8).
template <int Group>
void AddChains(benchmark::State& state, int n, int cycles) {
    double sum = 0, sq = 0, bank = 0, averages = 0;
    size_t i = 0;
    for (auto _ : state) {
        for (int c = 0; c < cycles; ++c) {
            double avg = 0;
            for (int k = 0; k < n; k += Group) {
                double t = sq;
                for (int g = 0; g < Group && k + g < n; ++g) {
                    const double v = Ring[i++ & (RingSize - 1)];
                    sum = sum + v;
                    t = t + v * v;
                    if (Group == 1 && t > BankThreshold) {
                        bank = bank + t;
                        t = 0.0;
                    }
                    avg = avg + v;
                }
                if (Group > 1 && t > BankThreshold) {
                    bank = bank + t;
                    t = 0.0;
                }
                sq = t;
            }
            averages = averages + avg;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(sq);
        benchmark::DoNotOptimize(bank);
        benchmark::DoNotOptimize(averages);
    }
}

// The normal shape's floor: per pair of observations one log, sqrt, sin and
// cos, on deviates drawn beforehand.
void NormalMath(benchmark::State& state, int observations) {
    size_t i = 0;
    double total = 0;
    for (auto _ : state) {
        for (int k = 0; k < observations; k += 2) {
            const double r = std::sqrt(std::log(UniformRing[i & (RingSize - 1)]) * (-2.0));
            const double theta = UniformRing[(i + 1) & (RingSize - 1)] * TwoPi;
            i += 2;
            total = total + std::sin(theta) * r + std::cos(theta) * r;
        }
        benchmark::DoNotOptimize(total);
    }
}

void Batches(benchmark::State& state, void (*batch)()) {
    for (auto _ : state) batch();
}

void WidestBatch() {
    RunBatch();
}

void PortableBatch() {
    UseBatchKernel(BatchKernel::Portable);
    RunBatch();
}

void Avx2Batch() {
    UseBatchKernel(BatchKernel::Avx2);
    RunBatch();
}

void WidestBatchChosen() {
    UseBatchKernel(BatchKernel::Avx512) || UseBatchKernel(BatchKernel::Avx2) ||
        UseBatchKernel(BatchKernel::Portable);
}

// ns per observation of every benchmark, by name, filled in as they report.
// With repetitions the fastest is kept: other work on the machine only ever
// adds time.
std::map<std::string, double> NsPerObservation;
std::map<std::string, double> ObservationsPerIteration;

class TableReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name;
            const double ns = run.GetAdjustedRealTime() / ObservationsPerIteration[name];
            const auto known = NsPerObservation.find(name);
            if (known == NsPerObservation.end() || ns < known->second) NsPerObservation[name] = ns;
        }
    }
};

template <class Body>
void Register(const std::string& name, double observations, Body body) {
    ObservationsPerIteration[name] = observations;
    benchmark::RegisterBenchmark(name.c_str(), body)->Unit(benchmark::kNanosecond);
}

void RegisterAll() {
    for (const Shape& shape : Shapes)
        for (const Config& c : Configs) {
            const std::string at = std::string(shape.Name) + "/" + c.Label;
            const double observations = static_cast<double>(c.SampleSize) * c.RefreshDelay;
            const int16_t code = shape.Code;
            Register("floor/" + at, observations, [code, c](benchmark::State& s) {
                FillRings(code);
                AddChains<1>(s, c.SampleSize, c.RefreshDelay);
            });
            Register("floor8/" + at, observations, [code, c](benchmark::State& s) {
                FillRings(code);
                AddChains<8>(s, c.SampleSize, c.RefreshDelay);
            });
            if (code == Normal)
                Register("math/" + at, observations, [c](benchmark::State& s) {
                    FillRings(Normal);
                    NormalMath(s, c.SampleSize * c.RefreshDelay);
                });
            Register("literal/" + at, observations, [code, c](benchmark::State& s) {
                StartRun(code, c);
                Batches(s, ReferenceRunBatch);
            });
            Register("portable/" + at, observations, [code, c](benchmark::State& s) {
                StartRun(code, c);
                Batches(s, PortableBatch);
            });
            Register("avx2/" + at, observations, [code, c](benchmark::State& s) {
                StartRun(code, c);
                if (!UseBatchKernel(BatchKernel::Avx2)) return s.SkipWithError("no AVX2");
                Batches(s, Avx2Batch);
            });
            Register("fast/" + at, observations, [code, c](benchmark::State& s) {
                StartRun(code, c);
                WidestBatchChosen();
                Batches(s, WidestBatch);
            });
            Register("finish/" + at, observations, [code, c](benchmark::State& s) {
                StartRun(code, c);
                RunBatch();
                Batches(s, FinishBatch);
            });
        }
}

// The numpy script's figures, "shape/config ns-per-observation" per line.
std::map<std::string, double> RunNumpyScript() {
    std::map<std::string, double> figures;
    const std::string command = std::string(NUMPY_PYTHON) + " " + NUMPY_SCRIPT + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return figures;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        char key[64];
        double ns = 0;
        if (std::sscanf(line, "%63s %lf", key, &ns) == 2)
            figures[key] = ns;
        else
            std::fputs(line, stderr);
    }
    pclose(pipe);
    return figures;
}

double Figure(const std::string& name) {
    const auto it = NsPerObservation.find(name);
    return it == NsPerObservation.end() ? NAN : it->second;
}

void PrintTable(const std::map<std::string, double>& numpy) {
    std::printf("\nns per observation (ratios against the floor with the compare after every "
                "square; for the normal shape against its math floor)\n");
    std::printf("%-15s %7s %7s %7s %8s %8s %8s %8s %7s %7s %8s\n", "", "floor", "floor8", "math",
                "literal", "portable", "avx2", "fast", "ratio", "target", "numpy");
    const double targets[] = {1.25, 1.35, 1.45, 0.55};
    for (int i = 0; i < 4; ++i)
        for (const Config& c : Configs) {
            const std::string at = std::string(Shapes[i].Name) + "/" + c.Label;
            const bool normal = Shapes[i].Code == Normal;
            const double floor = Figure("floor/" + at), math = Figure("math/" + at);
            const double fast = Figure("fast/" + at);
            const double ratio = fast / (normal ? math : floor);
            const auto np = numpy.find(at);
            std::printf("%-15s %7.3f %7.3f %7.3f %8.3f %8.3f %8.3f %8.3f %6.2fx", at.c_str(), floor,
                        Figure("floor8/" + at), math, Figure("literal/" + at),
                        Figure("portable/" + at), Figure("avx2/" + at), fast, ratio);
            if (c.SampleSize == 100)
                std::printf(" %6.2fx", targets[i]);
            else
                std::printf(" %7s", "");
            if (np != numpy.end())
                std::printf(" %8.3f\n", np->second);
            else
                std::printf(" %8s\n", "n/a");
        }
    std::printf("\nFixed cost of a batch at N 2, RefreshDelay 10, in observations of the fast "
                "batch at N 100\n");
    std::printf("%-10s %12s %12s %14s %14s\n", "", "batch ns", "finish ns", "batch - 20 obs",
                "finish alone");
    for (const Shape& shape : Shapes) {
        const std::string name = shape.Name;
        const double perObs = Figure("fast/" + name + "/N100");
        const double batch = Figure("fast/" + name + "/N2") * 20;
        const double finish = Figure("finish/" + name + "/N2") * 20;
        std::printf("%-10s %12.1f %12.1f %14.1f %14.1f\n", shape.Name, batch, finish,
                    (batch - 20 * perObs) / perObs, finish / perObs);
    }
}

} // namespace

int main(int argc, char** argv) {
    // --no-numpy leaves out the script, for profiling the batch alone.
    bool numpy = true;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--no-numpy") {
            numpy = false;
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable(numpy ? RunNumpyScript() : std::map<std::string, double>{});
    return 0;
}
