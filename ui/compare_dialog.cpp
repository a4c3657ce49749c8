// The Compare Variation Statistics dialog: the figures are filled in once, as
// the dialog opens, and stay as they were while it is open.
#include "compare_dialog.h"

#include <cstdio>
#include <cstring>

#include "sim_state.h"
#include "stats.h"

namespace {

// A value field holds at most 14 characters. No run produces a value that
// needs more in fixed notation; should one appear, it is shown in exponent
// notation with the same number of decimals, which always fits.
void ShowValue(HWND dialog, int id, double value, int decimals) {
    constexpr size_t FieldChars = 14;
    char text[400];
    std::snprintf(text, sizeof text, "%10.*f", decimals, value);
    if (std::strlen(text) > FieldChars) std::snprintf(text, sizeof text, "%10.*e", decimals, value);
    SetDlgItemText(dialog, id, text);
}

void FillFields(HWND dialog) {
    const VariationStats stats = ComputeVariationStats(SimState);
    char text[16];
    std::snprintf(text, sizeof text, "%6d", SimState.Params.SampleSize);
    SetDlgItemText(dialog, StatSampleSize, text);
    ShowValue(dialog, StatVarianceOfData, stats.VarianceOfData, 3);
    ShowValue(dialog, StatVarianceOfAverages, stats.VarianceOfAverages, 3);
    ShowValue(dialog, StatVarianceRatio, stats.VarianceRatio, 5);
    ShowValue(dialog, StatTheoreticalVarianceReduction, stats.TheoreticalVarianceReduction, 5);
    ShowValue(dialog, StatStdErrorOfData, stats.StdErrorOfData, 3);
    ShowValue(dialog, StatStdErrorOfAverages, stats.StdErrorOfAverages, 3);
    ShowValue(dialog, StatStdErrorRatio, stats.StdErrorRatio, 5);
    ShowValue(dialog, StatTheoreticalStdErrorReduction, stats.TheoreticalStdErrorReduction, 5);
}

} // namespace

BOOL SumStatDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        FillFields(dialog);
        return TRUE;
    }
    if (message == WM_COMMAND && wParam == IDOK) {
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}
