// The parameter file "vorlex.par": five value lines and a key to the shape
// codes, read once at start-up and rewritten by Save Parameter Settings.
#pragma once

#include <cstdio>

extern const char* const ParamFileName; // "vorlex.par", in the working directory

// Sets the five parameters of SimState from the file, each corrected by its
// range rule, or to the defaults when the file cannot be opened.
void ReadParamFile();

// The same reading from an open stream (the file's contents as they stand).
void ReadParamsFrom(FILE* file);

// Writes the five parameters and the key. Returns true only when the whole
// file reached the disk; on false the parameters saved before are kept.
bool WriteParamFile();
