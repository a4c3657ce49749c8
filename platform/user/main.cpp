// The program's main(): starts the SDL backend and the layer, calls the
// program's WinMain and returns its result as the exit status.
#include "sdl_backend.h"
#include "user/layer.h"
#include "winapi.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    platform::SdlBackend backend;
    std::string error;
    if (!backend.Start(&error)) {
        std::fprintf(stderr, "%s: cannot open the display: %s\n", argc > 0 ? argv[0] : "program",
                     error.c_str());
        return 1;
    }
    platform::SetBackend(&backend);
    platform::ResetLayerTables();
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    int status = WinMain(1, 0, commandLine.data(), SW_SHOWNORMAL);
    platform::ResetLayerTables();
    platform::SetBackend(nullptr);
    return status;
}
