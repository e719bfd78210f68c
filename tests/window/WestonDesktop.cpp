#include "WestonDesktop.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fractal/Newton.h"
#include "harness/Clock.h"

namespace {

// The Wayland display that Weston makes in its runtime folder.
const char* const kSocket = "wayland-weston";
// Where the close button's middle lies from the picture's top-right corner: on the bar just
// above it, this far in from the window's right edge and up from the picture (libdecor's bar and
// Weston's frame alike).
constexpr int kCloseFromRight = 15;
constexpr int kCloseAbove = 12;

// Removes the X sockets that no server listens on any more (a killed server leaves its own): an
// XWayland that Weston 10 started on such a display number could not bind it, and Weston then
// crashed.
void RemoveDeadXSockets() {
    std::ifstream table("/proc/net/unix");
    std::string listened((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp/.X11-unix", error)) {
        const std::string path = entry.path().string();
        if (listened.find(" " + path + "\n") == std::string::npos)
            std::filesystem::remove(path, error);
    }
}

}  // namespace

bool CWestonDesktop::Start() {
    if (!CXvfbDesktop::Start() || !sessionDir.Make("weston"))
        return false;
    RemoveDeadXSockets();
    runtimeDir = sessionDir.Path();
    log = runtimeDir + "/weston.log";
    // A 1920 x 1080 output, drawn without a GPU; no screen blanking while the tests wait.
    std::vector<std::string> command = {"weston",        "--backend=x11-backend.so",
                                        "--use-pixman",  "--width=1920",
                                        "--height=1080", "--idle-time=0",
                                        "--xwayland",    std::string("--socket=") + kSocket,
                                        "--log=" + log};
    if (!weston.Start(AsDesktopUser(command), {{"DISPLAY", DisplayName()},
                                               {"XDG_RUNTIME_DIR", runtimeDir},
                                               {"XDG_CACHE_HOME", runtimeDir},
                                               {"XDG_CONFIG_HOME", runtimeDir},
                                               {"WAYLAND_DISPLAY", std::nullopt}})) {
        return false;
    }
    const double end = Seconds() + 30;
    while (Seconds() < end && weston.Running()) {
        // Weston draws the pointer into its output: out of the way, in the screen's corner.
        if (std::filesystem::exists(runtimeDir + "/" + kSocket))
            return WaitForXWayland(end) && XDoTool({"mousemove", "0", "0"});
        Pause();
    }
    return false;
}

bool CWestonDesktop::WaitForXWayland(double end) {
    const std::string listening = "xserver listening on display ";
    while (Seconds() < end && weston.Running()) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        const std::string logged = text.str();
        const size_t at = logged.find(listening);
        if (at != std::string::npos) {
            std::istringstream(logged.substr(at + listening.size())) >> xDisplay;
            return !xDisplay.empty() && xDisplay[0] == ':' && LetTestsUserIn(xDisplay);
        }
        Pause();
    }
    return false;
}

CProcess::Env CWestonDesktop::Environment() const {
    return ProgramEnvironment(through, {runtimeDir, kSocket, xDisplay, ""});
}

bool CWestonDesktop::WaitForDrawn(const CProcess&, double timeoutSeconds) {
    // Weston places a new window where it likes, and may still be placing it.
    return place.WaitUntilSteady([this](CImage& screen) { return Client().ReadScreen(screen); },
                                 timeoutSeconds);
}

bool CWestonDesktop::Read(CImage& image) {
    CImage screen;
    return Client().ReadScreen(screen) && place.Cut(screen, image);
}

bool CWestonDesktop::Close(double& sent) {
    // The picture's top row must still show where the window was found: a click with no window
    // of the program's there would pass as sent.
    CImage screen;
    int left = 0, top = 0;
    if (!Client().ReadScreen(screen) || !FindPictureTop(screen, left, top) || left != place.left ||
        top != place.top) {
        return false;
    }
    const std::string x = std::to_string(place.left + kPictureWidth - kCloseFromRight);
    const std::string y = std::to_string(place.top - kCloseAbove);
    // As a hand at the mouse: over the bar, onto the button, pressed. A jump from elsewhere
    // straight onto the button and a click at once closed nothing on Weston 14. The release
    // closes; the pointer then leaves, not at once (a release away from the button is no click).
    if (!XDoTool({"mousemove", std::to_string(place.left + kPictureWidth / 2), y, "sleep", "0.3",
                  "mousemove", x, y, "sleep", "0.3", "mousedown", "1", "sleep", "0.2"})) {
        return false;
    }
    sent = Seconds();
    return XDoTool({"mouseup", "1", "sleep", "0.5", "mousemove", "0", "0"});
}
