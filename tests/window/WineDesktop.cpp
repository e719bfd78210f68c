#include "WineDesktop.h"

bool CWineDesktop::Start() {
    if (!CXvfbDesktop::Start())
        return false;
    // Each wine run would otherwise start a wineserver that ends 3 s after its last client, and
    // a run that started as it ended could not reach it ("wine client error:0: recvmsg:
    // Connection reset by peer", no window). This one stays 30 s after each run, ending by
    // itself once the tests are done.
    return RunTool({"wineserver", "--persistent=30"}, Environment(), 30);
}

CProcess::Env CWineDesktop::Environment() const {
    // Under Wine, SDL's driver is the Windows one; a named x11 driver would fail.
    CProcess::Env env = CXvfbDesktop::Environment();
    env["SDL_VIDEODRIVER"] = std::nullopt;
    env["WINEDEBUG"] = "-all";
    return env;
}
