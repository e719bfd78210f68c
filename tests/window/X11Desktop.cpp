#include "X11Desktop.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

bool CX11Desktop::Start() {
    // -displayfd picks a free display number and tells it on standard output; -noreset keeps the
    // server from resetting, and refusing connections, whenever its last client leaves. The
    // arguments live in window/xvfb.args, which the scripts read too.
    std::vector<std::string> command{"Xvfb"};
    std::istringstream args(NEWTON_XVFB_ARGS);
    for (std::string arg; args >> arg;)
        command.push_back(arg);
    if (!xvfb.Start(command))
        return false;
    const std::optional<std::string> number = xvfb.ReadLine(30);
    if (!number)
        return false;
    display = ":" + *number;
    x = std::make_unique<CXClient>(display);
    return x->IsOpen();
}

CProcess::Env CX11Desktop::Environment() const {
    // Only this display, and SDL's X11 driver named: SDL3 would otherwise probe for Wayland
    // first, and libwayland complains on standard error when there is no session around it.
    return {{"DISPLAY", display},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"SDL_VIDEODRIVER", std::string("x11")}};
}

bool CX11Desktop::WaitForDrawn(const CProcess&, double timeoutSeconds) {
    window = x->WaitForDrawn("Newton fractal", timeoutSeconds);
    return window != 0;
}

CProcess::Env CWineDesktop::Environment() const {
    // Under Wine, SDL's driver is the Windows one; a named x11 driver would fail.
    CProcess::Env env = CX11Desktop::Environment();
    env["SDL_VIDEODRIVER"] = std::nullopt;
    env["WINEDEBUG"] = "-all";
    return env;
}

namespace {

std::string Variable(const char* name) {
    const char* value = getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::string CForeignDesktop::Missing() const {
    const std::string emulator = Variable("NEWTON_FOREIGN_EMULATOR");
    if (emulator.empty())
        return "an emulator (NEWTON_FOREIGN_EMULATOR)";
    if (access(Variable("NEWTON_FOREIGN_ROOT").c_str(), R_OK) != 0)
        return "the packages' root (NEWTON_FOREIGN_ROOT)";
    return FirstMissing({emulator});
}

std::vector<std::string> CForeignDesktop::Command(const std::string& program) const {
    return {Variable("NEWTON_FOREIGN_EMULATOR"), "-L", Variable("NEWTON_FOREIGN_ROOT"), program};
}
