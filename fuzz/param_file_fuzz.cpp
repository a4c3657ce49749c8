// Fuzz target: the parameter-file reader on any bytes. Whatever the file
// holds, every parameter ends within its range rule.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "param_file.h"
#include "report.h"
#include "sim_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = ::fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!file) return 0; // fmemopen refuses an empty buffer
    ResetFilesState();
    ReadParamsFrom(file);
    std::fclose(file);
    const SimParams& p = SimState.Params;
    if (!InRange(p.ShapeCode, ParamRanges.ShapeCode)) std::abort();
    if (!InRange(p.SampleSize, ParamRanges.SampleSize)) std::abort();
    if (!InRange(p.RefreshDelay, ParamRanges.RefreshDelay)) std::abort();
    if (!InRange(p.MaxReplications, ParamRanges.MaxReplications)) std::abort();
    return 0;
}
