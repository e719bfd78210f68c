#include "XvfbDesktop.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

bool CXvfbDesktop::Start() {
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

CProcess::Env CXvfbDesktop::Environment() const {
    // Only this display, and SDL's X11 driver named: SDL3 would otherwise probe for Wayland
    // first, and libwayland complains on standard error when there is no session around it.
    return {{"DISPLAY", display},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"SDL_VIDEODRIVER", std::string("x11")}};
}

bool CXvfbDesktop::WaitForDrawn(const CProcess&, double timeoutSeconds) {
    window = x->WaitForDrawn(lookFor, timeoutSeconds);
    return window != 0;
}

bool CXvfbDesktop::XDoTool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    return RunTool(arguments, {{"DISPLAY", DisplayName()}});
}
