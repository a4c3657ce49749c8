// The Compare Variation Statistics dialog: N, the variances of the data and
// of the averages with their ratio and 1/N, and the standard errors with
// their ratio and 1/sqrt(N), as they stand when the dialog opens.
#pragma once

#include "winapi.h"

// The value fields of the SUMSTAT template.
constexpr int StatSampleSize = 1016;
constexpr int StatTheoreticalVarianceReduction = 1017;
constexpr int StatVarianceOfData = 1018;
constexpr int StatVarianceOfAverages = 1019;
constexpr int StatStdErrorOfData = 1020;
constexpr int StatStdErrorOfAverages = 1021;
constexpr int StatTheoreticalStdErrorReduction = 1022;
constexpr int StatVarianceRatio = 1023;
constexpr int StatStdErrorRatio = 1025;

// Only "Continue..." (or Enter) closes it; Escape and Close leave it open so
// that the figures are not dismissed by accident.
BOOL SumStatDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
