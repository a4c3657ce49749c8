// The program's main(): lets the program answer the options that need no
// window, then starts the SDL backend and the layer (paced when the program
// is asked for its classroom pace), calls the program's WinMain and returns
// its result as the exit status.
#include "sdl_backend.h"
#include "winapi.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A standard stream the caller closed is given /dev/null, opened the wrong way
// round, so that it still behaves as closed (an answer to --help that cannot
// be written is reported) while no file or socket opened later, the results
// file or the display's connection, can take its number and receive the
// program's messages. False when /dev/null cannot be opened.
bool OccupyClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is taken, and the ones below fd are open.
        if (::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) != fd) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!OccupyClosedStandardStreams()) return 1;
    // Past a file size limit a write fails with EFBIG and the program says
    // the results were not saved, instead of the signal ending it mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const int answered = AnswerCommandLine(argc, argv); answered >= 0) return answered;
#if defined(__GLIBC__)
    // Buffers of a quarter megabyte and more (window surfaces, the
    // renderer's textures) are mapped from the system and given back when
    // freed. Left to itself, glibc raises this threshold to the size of the
    // first such buffer freed and carves later ones from the heap, which
    // then keeps the largest of them resident for the rest of the run.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    platform::SdlBackend backend;
    std::string error;
    if (!backend.Start(&error)) {
        std::fprintf(stderr, "%s: cannot open the display: %s\n", argc > 0 ? argv[0] : "program",
                     error.c_str());
        return 1;
    }
    platform::SetBackend(&backend);
    platform::ResetLayer();
    platform::SetPresentPacing(PaceAsked(argc, argv));
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    int status = WinMain(1, 0, commandLine.data(), SW_SHOWNORMAL);
    platform::ResetLayer();
    platform::SetBackend(nullptr);
    return status;
}
