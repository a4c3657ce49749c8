// The Compare Variation Statistics dialog: N, the variances of the data and
// of the averages with their ratio and 1/N, and the standard errors with
// their ratio and 1/sqrt(N), as they stand when the dialog opens.
#pragma once

#include "resource_ids.h" // the value fields of the SUMSTAT template (Stat...)
#include "winapi.h"

// Only "Continue..." (or Enter) closes it; Escape and Close leave it open so
// that the figures are not dismissed by accident.
BOOL SumStatDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
