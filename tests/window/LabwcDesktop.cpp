#include "LabwcDesktop.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fractal/Newton.h"
#include "harness/Clock.h"

namespace fs = std::filesystem;

bool CLabwcDesktop::Start() {
    if (!sessionDir.Make("labwc"))
        return false;
    runtimeDir = sessionDir.Path();
    // An empty configuration folder: labwc's own defaults, Alt+F4 among them.
    const std::string config = runtimeDir + "/config";
    std::error_code error;
    fs::create_directory(config, error);
    // Its start-up commands get its displays: the X one is written down for the tests.
    const std::string autostart = config + "/autostart";
    std::ofstream(autostart) << "echo \"$DISPLAY\" >" << runtimeDir << "/display\n";
    if (error || !sessionDir.Own(config) || !sessionDir.Own(autostart))
        return false;
    CProcess::Env environment = HeadlessWlrootsEnvironment(runtimeDir);
    environment["HOME"] = runtimeDir;
    if (!labwc.Start(AsDesktopUser({"labwc", "-C", config}), environment)) {
        return false;
    }
    const double end = Seconds() + 30;
    while (Seconds() < end && labwc.Running() && socket.empty()) {
        socket = FindInDir(runtimeDir, "wayland-", "", fs::file_type::socket);
        Pause();
    }
    // The headless output starts at 1280 x 720: room for the window and its title bar.
    while (Seconds() < end && labwc.Running()) {
        if (Run({"wlr-randr", "--output", "HEADLESS-1", "--custom-mode", "1920x1080"}))
            return through == Through::Wayland || WaitForXWayland(end);
        Pause();
    }
    return false;
}

bool CLabwcDesktop::WaitForXWayland(double end) {
    while (Seconds() < end && labwc.Running()) {
        std::ifstream file(runtimeDir + "/display");
        if (std::getline(file, xDisplay) && !xDisplay.empty())
            break;
        Pause();
    }
    return !xDisplay.empty() && LetTestsUserIn(xDisplay);
}

CProcess::Env CLabwcDesktop::ClientEnvironment() const {
    return {{"XDG_RUNTIME_DIR", runtimeDir}, {"WAYLAND_DISPLAY", socket}};
}

CProcess::Env CLabwcDesktop::Environment() const {
    return ProgramEnvironment(through, {runtimeDir, socket, xDisplay, ""});
}

bool CLabwcDesktop::Run(const std::vector<std::string>& command) {
    return RunTool(command, ClientEnvironment());
}

bool CLabwcDesktop::Shot(CImage& image) {
    return ReadPpmFrom({"grim", "-t", "ppm", "-"}, ClientEnvironment(), 10, image);
}

bool CLabwcDesktop::WaitForDrawn(const CProcess&, double timeoutSeconds) {
    // labwc may still be placing the window.
    return place.WaitUntilSteady([this](CImage& shot) { return Shot(shot); }, timeoutSeconds);
}

bool CLabwcDesktop::Read(CImage& image) {
    CImage shot;
    return Shot(shot) && place.Cut(shot, image);
}

bool CLabwcDesktop::Close(double& sent) {
    // Alt+F4 closes whatever window has the focus: the program's must be there, or a close
    // with no window of the program's would pass as sent. wtype's key is its first step after
    // it connects, a few ms.
    if (!Run({"wlrctl", "toplevel", "find", "title:Newton fractal"}))
        return false;
    sent = Seconds();
    return Run({"wtype", "-M", "alt", "-P", "F4", "-p", "F4", "-m", "alt"});
}

bool CLabwcDesktop::ReadTitleBar(std::string& title, CImage& bar) {
    CImage shot;
    if (!Shot(shot) || place.top == 0)
        return false;
    // The bar is what lies just above the picture, up to where the screen's background shows
    // (the colour of its top-left corner, where no window is).
    const uint32_t background = shot.At(0, 0);
    int top = place.top;
    while (top > 0 && shot.At(place.left + kPictureWidth / 2, top - 1) != background)
        top--;
    if (top == place.top)
        return false;
    bar.width = kPictureWidth;
    bar.height = place.top - top;
    bar.rgb.clear();
    for (int y = top; y < place.top; y++) {
        for (int x = 0; x < kPictureWidth; x++)
            bar.rgb.push_back(shot.At(place.left + x, y));
    }
    // The window list's title, matched whole: a window list that knows no such window, or only
    // a part of the title, gives none.
    title = Run({"wlrctl", "toplevel", "find", "title:Newton fractal"}) &&
                    !Run({"wlrctl", "toplevel", "find", "title:Newton"})
                ? "Newton fractal"
                : "";
    return true;
}
