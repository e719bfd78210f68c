#include "WineDesktop.h"

CProcess::Env CWineDesktop::Environment() const {
    // Under Wine, SDL's driver is the Windows one; a named x11 driver would fail.
    CProcess::Env env = CXvfbDesktop::Environment();
    env["SDL_VIDEODRIVER"] = std::nullopt;
    env["WINEDEBUG"] = "-all";
    return env;
}
