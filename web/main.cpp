// The page's main(): starts the layer on the web backend and runs the
// program's WinMain. The files need nothing here: the program syncs each file
// it writes, and under ASYNCIFY emscripten's sync of a file in the browser's
// storage (IDBFS) writes that storage out and waits until it is done.
#include "web_backend.h"
#include "winapi.h"

int main() {
    platform::WebBackend backend;
    platform::SetBackend(&backend);
    platform::ResetLayer();
    const int status = WinMain(1, 0, const_cast<char*>(""), SW_SHOWNORMAL);
    platform::ResetLayer();
    platform::SetBackend(nullptr);
    platform::ReportProgramEnded(status);
    return status;
}
