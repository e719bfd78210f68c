#include "X11Desktop.h"

bool CX11Desktop::Start() {
    // -displayfd picks a free display number and tells it on standard output. -noreset keeps the
    // server from resetting, and refusing connections, whenever its last client leaves.
    if (!xvfb.Start({"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                     "-noreset", "+extension", "GLX"})) {
        return false;
    }
    const std::optional<std::string> number = xvfb.ReadLine(30);
    if (!number)
        return false;
    display = ":" + *number;
    x = std::make_unique<CXClient>(display);
    return x->IsOpen();
}

CProcess::Env CX11Desktop::Environment() const {
    // Only this display: no Wayland and no driver from the caller's environment.
    return {
        {"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}};
}

bool CX11Desktop::WaitForDrawn(const CProcess&, double timeoutSeconds) {
    window = x->WaitForDrawn("Newton fractal", timeoutSeconds);
    return window != 0;
}

CProcess::Env CWineDesktop::Environment() const {
    CProcess::Env env = CX11Desktop::Environment();
    env["WINEDEBUG"] = "-all";
    return env;
}
