// The page's main(): starts the layer on the web backend, keeps the browser's
// storage up to date whenever the program has synced a file, and runs the
// program's WinMain.
#include "safe_write.h"
#include "user/layer.h"
#include "web_backend.h"
#include "winapi.h"

int main() {
    platform::WebBackend backend;
    platform::SetBackend(&backend);
    platform::ResetLayerTables();
    FileSyncedHook = platform::PersistPageFiles;
    const int status = WinMain(1, 0, const_cast<char*>(""), SW_SHOWNORMAL);
    platform::ResetLayerTables();
    platform::SetBackend(nullptr);
    platform::ReportProgramEnded(status);
    return status;
}
