// The windowed program's own command-line options: --help and --version,
// answered before the layer opens the display so that they work anywhere
// (over a remote shell, in a package check), and --pace, which the desktop
// main() gives the layer. Any other argument goes on to WinMain, which
// takes none.
#include "vorlex_version.h"
#include "winapi.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* Usage =
    "usage: vorlex [--pace] [--help] [--version]\n"
    "The Central Limit Theorem simulator in a window. It works in the current\n"
    "directory: reads the parameters from vorlex.par (File > Save Parameter\n"
    "Settings writes it) and appends a report of each finished run to vorlex.sav.\n"
    "  --pace       a classroom pace: the chart of every batch is shown, one\n"
    "               per frame of the display, so that Samples Between Refreshes\n"
    "               is the number of averages added per frame (10 at 60 Hz: 600\n"
    "               a second); runs, reports and menus are as without it\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n"
    "Environment: VORLEX_SCALE=N draws each of the program's pixels as N x N\n"
    "screen pixels (by default from the desktop's GDK_SCALE or Xft.dpi, or the\n"
    "display's density); DISPLAY names the X display the window opens on.\n"
    "Exit status: 0 when the window is closed, 1 when no display can be opened\n"
    "or this text cannot be written.\n"
    "vorlex-run runs the same simulation without a window (vorlex-run --help).\n";

// Writes the answer to standard output; 1 with a message when it cannot.
int Answer(const char* text) {
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "vorlex: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace

bool PaceAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--pace") == 0) return true;
    return false;
}

int AnswerCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return Answer(Usage);
        if (std::strcmp(argv[i], "--version") == 0) return Answer("vorlex " VORLEX_VERSION "\n");
    }
    return -1;
}
