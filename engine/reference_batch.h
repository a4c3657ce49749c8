// The batch written step by step, one observation at a time, exactly as the
// program defines it. The program runs a faster batch; this one is the
// yardstick that the tests compare it with, bit for bit, and that the
// benchmarks time it against. It is built only into tests and benchmarks.
#pragma once

// RefreshDelay cycles of SampleSize observations, then the fractions and bars,
// each step in the order the program defines.
void ReferenceRunBatch();
