// A build without the cairo library writes no PNG pictures; vorlex-run then
// refuses a .png chart file when it reads its options.
#include "run_chart.h"

bool PngChartsAvailable() {
    return false;
}

bool ChartPng(const ChartPicture&, std::string& bytes) {
    bytes.clear();
    return false;
}
