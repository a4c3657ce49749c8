// The fast batch's cycles in their instruction-set variants: everything of a
// batch but the fractions and bars, which RunBatch adds once the cycles end.
#pragma once

// Plain code for any processor.
void RunBatchCyclesPortable();

#if defined(VORLEX_WASM_SIMD_KERNEL)
// WebAssembly's 128-bit vectors; only in the web build made with SIMD.
void RunBatchCyclesWasmSimd();
#endif

#if defined(VORLEX_AVX2_KERNEL)
// Whether the vector variants take the normal shape's math from the vector
// path of normal_math.h rather than the library's calls; set by RunBatch's
// choice of variant.
extern bool VectorNormalMath;

// 256-bit vectors; only for a processor that has AVX2 and FMA.
void RunBatchCyclesAvx2();
bool ProcessorHasAvx2AndFma();

// 512-bit vectors; only for a processor that has AVX-512 (ProcessorHasAvx512
// in normal_math.h).
void RunBatchCyclesAvx512();
#endif
