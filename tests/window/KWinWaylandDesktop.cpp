#include "KWinWaylandDesktop.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>


namespace fs = std::filesystem;

bool CKWinWaylandDesktop::Prepare() {
    // Debian's kwin_wayland carries a file capability (cap_sys_resource) that a container may
    // not grant, and then cannot start at all; a copy has none. The wrapper finds it on PATH.
    const fs::path bin = fs::path(Dir()) / "bin";
    std::error_code error;
    fs::create_directory(bin, error);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    std::istringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (fs::exists(fs::path(dir) / "kwin_wayland", error)) {
            fs::copy_file(fs::path(dir) / "kwin_wayland", bin / "kwin_wayland", error);
            break;
        }
    }
    return !error && fs::exists(bin / "kwin_wayland") && SessionOwn(bin.string()) &&
           SessionOwn((bin / "kwin_wayland").string());
}

CProcess::Env CKWinWaylandDesktop::CompositorEnvironment() const {
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // Its screenshot service otherwise answers only programs that KWin itself started.
    return {{"PATH", Dir() + "/bin:" + path}, {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1"}};
}

bool CKWinWaylandDesktop::NameXWayland(std::string& display, std::string& authority) const {
    if (CCompositorDesktop::NameXWayland(display, authority))
        return true;
    const std::vector<std::string> kwin = ArgumentsOfProcess("kwin_wayland");
    display = OptionValue(kwin, "--xwayland-display");
    authority = OptionValue(kwin, "--xwayland-xauthority");
    return !display.empty() && !authority.empty();
}

bool CKWinWaylandDesktop::Ready(double timeoutSeconds) {
    // KWin registers its shortcuts, Alt+F4 among them, with the shortcut service as it starts.
    return WaitForNames({"org.kde.KWin", "org.kde.kglobalaccel"}, timeoutSeconds);
}

bool CKWinWaylandDesktop::WaitForDrawn(const CProcess& program, double timeoutSeconds) {
    if (readable)
        return CCompositorDesktop::WaitForDrawn(program, timeoutSeconds);
    return !ListedTitleWithin(timeoutSeconds).empty();
}
