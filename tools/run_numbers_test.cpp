// The numbers of a run as JSON and CSV: every real reads back to exactly
// the value in the state, and both formats carry the same names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "batch.h"
#include "run_numbers.h"
#include "test_support.h"

namespace {

// Checks the number writers against a real simulator state, using small text readers instead of a
// JSON or CSV library. The fixture runs a fixed short simulation, and its tests compare the JSON
// with SimState and the statistics, then the CSV with the JSON. Reals are compared by their bytes,
// which tells 0.0 from -0.0 where == would not. The time test needs no simulation, but it changes
// the process's time zone and puts it back at the end.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The number after `"name":` in a JSON line.
double JsonNumber(const std::string& json, const std::string& name) {
    // Quotes and colon are part of the search, so "Run" does not match "RunSeed".
    const size_t at = json.find("\"" + name + "\":");
    EXPECT_NE(at, std::string::npos) << name;
    // The 3 skips the two quotes and the colon; strtod then stops by itself at the comma or brace
    // after the number.
    return std::strtod(json.c_str() + at + name.size() + 3, nullptr);
}

// Reads the numbers of a flat array up to its closing bracket. Each entry must be a number, since
// the loop moves forward by what strtod consumes.
std::vector<double> JsonArray(const std::string& json, const std::string& name) {
    std::vector<double> values;
    size_t at = json.find("\"" + name + "\":[");
    EXPECT_NE(at, std::string::npos) << name;
    // One more than for a single number, because the opening bracket is skipped as well.
    const char* p = json.c_str() + at + name.size() + 4;
    while (*p != ']') {
        char* end = nullptr;
        values.push_back(std::strtod(p, &end));
        // After the last entry end already points at the bracket, which must stay in place to end
        // the loop.
        p = *end == ',' ? end + 1 : end;
    }
    return values;
}

std::vector<std::string> SplitBy(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    // getline yields no empty part after a final separator, so 20 rows that each end in a newline
    // give 20 parts, not 21.
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

// Gives each test a freshly started run with known totals.
class RunNumbers : public ::testing::Test {
  protected:
    void SetUp() override {
        StartRunForTest(Skewed, 5, 100, 17, 2);
        // Seven batches bring the run to 700 averages of 5 observations each, hence the 3500
        // observations expected below.
        for (int i = 0; i < 7; ++i) RunBatch();
        // Taken after the last batch, so that the statistics and SimState describe the same
        // moment.
        stats_ = ComputeVariationStats(SimState);
    }
    VariationStats stats_{};
};

TEST(ExactReal, ReadsBackToTheSameBits) {
    // Picked for the edges of the format: a fraction with no finite binary form, both zeros, the
    // smallest subnormal and the largest double. The last literal is 2^53 + 1, which no double can
    // hold, so the value tested is its rounded neighbour 9007199254740992.
    const double values[] = {0.1,
                             1.0 / 3.0,
                             -2.5,
                             0.0,
                             -0.0,
                             5e-324,
                             std::numeric_limits<double>::max(),
                             0.013333333656191826,
                             9007199254740993.0};
    for (double v : values) {
        const std::string text = ExactReal(v);
        EXPECT_TRUE(SameBits(std::strtod(text.c_str(), nullptr), v)) << text;
    }
    // Reading back is not enough: 0.10000000000000001 would pass the loop above, but it is not the
    // shortest text.
    EXPECT_EQ(ExactReal(0.1), "0.1");
    EXPECT_EQ(ExactReal(std::nan("")), "null");
    EXPECT_EQ(ExactReal(HUGE_VAL), "null");
}

TEST_F(RunNumbers, JsonIsOneLineHoldingTheStateBitForBit) {
    const std::string json = RunNumbersJson(4, stats_);
    ASSERT_FALSE(json.empty());
    // The first newline is also the last character, which proves in one check that the object is
    // one line and that the line is ended.
    EXPECT_EQ(json.find('\n'), json.size() - 1);
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json[json.size() - 2], '}');

    EXPECT_EQ(JsonNumber(json, "Run"), 4);
    EXPECT_EQ(JsonNumber(json, "ShapeCode"), Skewed);
    EXPECT_NE(json.find("\"Shape\":\"Skewed\""), std::string::npos);
    EXPECT_EQ(JsonNumber(json, "SampleSize"), 5);
    EXPECT_EQ(JsonNumber(json, "CellCount"), 20);
    EXPECT_EQ(JsonNumber(json, "RunSeed"), SimState.Generator.RunSeed);
    EXPECT_EQ(JsonNumber(json, "TotalAverages"), 700);
    EXPECT_EQ(JsonNumber(json, "TotalObservations"), 3500);
    EXPECT_EQ(JsonNumber(json, "ClockReading"), 1700000000);

    const std::pair<const char*, double> statistics[] = {
        {"MeanOfAverages", stats_.MeanOfAverages},
        {"MeanOfData", stats_.MeanOfData},
        {"VarianceOfAverages", stats_.VarianceOfAverages},
        {"VarianceOfData", stats_.VarianceOfData},
        {"VarianceRatio", stats_.VarianceRatio},
        {"TheoreticalVarianceReduction", stats_.TheoreticalVarianceReduction},
        {"StdErrorOfData", stats_.StdErrorOfData},
        {"StdErrorOfAverages", stats_.StdErrorOfAverages},
        {"StdErrorRatio", stats_.StdErrorRatio},
        {"TheoreticalStdErrorReduction", stats_.TheoreticalStdErrorReduction},
    };
    for (const auto& [name, value] : statistics)
        EXPECT_TRUE(SameBits(JsonNumber(json, name), value)) << name;

    const std::pair<const char*, const double*> tables[] = {
        {"CutVal", SimState.Display.CutVal},
        {"AvgFract", SimState.Cells.AvgFract},
        {"CumFract", SimState.Cells.CumFract},
        {"ObsFract", SimState.Cells.ObsFract},
    };
    for (const auto& [name, table] : tables) {
        const std::vector<double> values = JsonArray(json, name);
        // Stops the test before the loop indexes past a short array; 20 is the cell count of the
        // fixture's run.
        ASSERT_EQ(values.size(), 20u) << name;
        for (int i = 0; i < 20; ++i) EXPECT_TRUE(SameBits(values[i], table[i])) << name << i;
    }
    // Counts are integers, and ones this small are exact as doubles, so plain equality is enough.
    const std::vector<double> counts = JsonArray(json, "CumCount");
    ASSERT_EQ(counts.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(counts[i], SimState.Cells.CumCount[i]);
}

TEST_F(RunNumbers, CsvHasOneRowPerCellUnderTheJsonNames) {
    const std::string headerLine = RunNumbersCsvHeader();
    ASSERT_EQ(headerLine.back(), '\n');
    // The newline is cut off first, or it would become part of the last column's name.
    const std::vector<std::string> header =
        SplitBy(headerLine.substr(0, headerLine.size() - 1), ',');
    const std::vector<std::string> rows = SplitBy(RunNumbersCsvRows(2, stats_), '\n');
    ASSERT_EQ(rows.size(), 20u);
    const std::string json = RunNumbersJson(2, stats_);
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::vector<std::string> fields = SplitBy(rows[i], ',');
        // Must hold before fields[k] is read by the header's index; a comma inside a value would
        // also show up here.
        ASSERT_EQ(fields.size(), header.size());
        for (size_t k = 0; k < header.size(); ++k) {
            const std::string& name = header[k];
            const std::string key = "\"" + name + "\":";
            // The row number exists only in the CSV, as JSON gives a cell's place by its array
            // index.
            if (name == "Row") {
                EXPECT_EQ(fields[k], std::to_string(i + 1));
            } else if (json.find(key + "[") != std::string::npos) {
                // A per-cell column: the row's entry of the JSON array.
                const double v = std::strtod(fields[k].c_str(), nullptr);
                // Compared as numbers, bit for bit, since JsonArray hands back parsed values and
                // not the text.
                EXPECT_TRUE(SameBits(v, JsonArray(json, name)[i])) << name << i;
            } else {
                ASSERT_NE(json.find(key), std::string::npos) << name;
                const size_t at = json.find(key) + key.size();
                // A single value runs up to the next comma, or to the closing brace if nothing
                // follows it.
                std::string value = json.substr(at, json.find_first_of(",}", at) - at);
                // Strings are quoted in JSON but bare in CSV, so the quotes go before the texts
                // are compared.
                if (value.front() == '"') value = value.substr(1, value.size() - 2);
                EXPECT_EQ(fields[k], value) << name;
            }
        }
    }
}

TEST(LocalTimeText, IsIso8601WithTheOffset) {
    const char* previous = std::getenv("TZ");
    // Copied at once, because the setenv calls below may invalidate the pointer getenv returned.
    const std::string saved = previous ? previous : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(LocalTimeText(1893593109), "2030-01-02T14:05:09+00:00");
    ::setenv("TZ", "EST+5", 1);
    ::tzset();
    // In a POSIX TZ string a plus means west of Greenwich, so EST+5 is five hours behind UTC:
    // 14:05 becomes 09:05 and the printed sign is a minus.
    EXPECT_EQ(LocalTimeText(1893593109), "2030-01-02T09:05:09-05:00");
    ::setenv("TZ", "XYZ-5:30", 1);
    ::tzset();
    // The minus means east, and the half hour checks the minutes of the offset: 14:05 plus 5:30 is
    // 19:35.
    EXPECT_EQ(LocalTimeText(1893593109), "2030-01-02T19:35:09+05:30");
    // A variable that was not set is removed again, which is not the same as leaving it set to an
    // empty text.
    if (previous)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
