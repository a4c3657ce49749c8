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
    if (p.ShapeCode < 1 || p.ShapeCode > 4) std::abort();
    if (p.SampleSize < 2 || p.SampleSize > 100) std::abort();
    if (p.RefreshDelay < 10 || p.RefreshDelay > 10000) std::abort();
    if (p.MaxReplications < 1000 || p.MaxReplications > 2000000000) std::abort();
    return 0;
}
