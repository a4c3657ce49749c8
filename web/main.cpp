// The page's main(): starts the layer on the web backend (paced when the page
// asks for the classroom pace) and runs the program's WinMain. The files need
// nothing here: the program syncs each file it writes, and under ASYNCIFY
// emscripten's sync of a file in the browser's storage (IDBFS) writes that
// storage out and waits until it is done.
#include "web_backend.h"
#include "winapi.h"

#include <emscripten.h>

// The page's classroom pace box, changed while the program runs.
extern "C" EMSCRIPTEN_KEEPALIVE void vorlex_set_pace(int paced) {
    platform::SetPresentPacing(paced != 0);
}

int main() {
    platform::WebBackend backend;
    platform::SetBackend(&backend);
    platform::ResetLayer();
    platform::SetPresentPacing(EM_ASM_INT({ return Module.pace ? 1 : 0; }) != 0);
    const int status = WinMain(1, 0, const_cast<char*>(""), SW_SHOWNORMAL);
    platform::ResetLayer();
    platform::SetBackend(nullptr);
    platform::ReportProgramEnded(status);
    return status;
}
