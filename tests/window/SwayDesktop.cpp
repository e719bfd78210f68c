#include "SwayDesktop.h"

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The grey that sway shows where no window is.
constexpr uint32_t kBackground = 0x3F3F3F;
// The one output's size (sway.conf).
constexpr int kOutputWidth = 1280;
constexpr int kOutputHeight = 720;
// A user's monitor, where sway runs with its user's configuration: headless outputs start at
// 1280 x 720.
const char* const kMonitorMode = "output HEADLESS-1 mode 1920x1080";

}  // namespace

bool CSwayDesktop::Start() {
    if (!session.Make("wayland"))
        return false;
    runtimeDir = session.Path();
    std::vector<std::string> command = start;
    if (!UserConfig()) {
        const std::string config = session.Copy(NEWTON_SWAY_CONFIG, "sway.conf");
        if (config.empty())
            return false;
        command = {"sway", "-c", config};
    }
    if (!sway.Start(AsDesktopUser(command), HeadlessWlrootsEnvironment(runtimeDir)))
        return false;
    // The display socket is not always wayland-0: read it off the runtime folder.
    const double end = Seconds() + 30;
    while (Seconds() < end && sway.Running()) {
        socket = FindInDir(runtimeDir, "wayland-", "", fs::file_type::socket);
        ipcSocket = FindInDir(runtimeDir, "sway-ipc.", ".sock", fs::file_type::socket);
        if (!socket.empty() && !ipcSocket.empty())
            return !UserConfig() || Swaymsg(kMonitorMode);
        Pause();
    }
    return false;
}

CProcess::Env CSwayDesktop::Environment() const {
    // Wayland named outright, so that no fallback to another driver can pass.
    return {{"XDG_RUNTIME_DIR", runtimeDir},
            {"WAYLAND_DISPLAY", socket},
            {"SDL_VIDEODRIVER", std::string("wayland")},
            {"DISPLAY", std::nullopt}};
}

bool CSwayDesktop::WaitForDrawn(const CProcess& program, double timeoutSeconds) {
    programPid = program.Pid();
    // Where sway placed the window on the monitor; a window stretched to a tile is not found.
    if (UserConfig())
        return place.WaitUntilSteady([this](CImage& shot) { return Shot(shot); }, timeoutSeconds);
    const double end = Seconds() + timeoutSeconds;
    CImage image;
    while (Seconds() < end) {
        if (Read(image) && image.height > 0 && RowIsProgramDrawn(image, 0))
            return true;
        Pause();
    }
    return false;
}

bool CSwayDesktop::Shot(CImage& image) {
    return ReadPpmFrom({"grim", "-t", "ppm", "-"},
                       {{"XDG_RUNTIME_DIR", runtimeDir}, {"WAYLAND_DISPLAY", socket}}, 10, image);
}

bool CSwayDesktop::Read(CImage& image) {
    if (UserConfig()) {
        CImage shot;
        return Shot(shot) && place.Cut(shot, image);
    }
    // The program paints its top-left pixel in its first row; sway's grey background there
    // means that its window is gone.
    return Shot(image) && image.At(0, 0) != kBackground;
}

bool CSwayDesktop::Close(double& sent) {
    // swaymsg's request is its first step after its start, a few ms.
    sent = Seconds();
    return SwayCommand("kill");
}

bool CSwayDesktop::Swaymsg(const std::string& command) {
    CProcess swaymsg;
    return swaymsg.Start({"swaymsg", "-s", runtimeDir + "/" + ipcSocket, command}) &&
           swaymsg.Wait(10) && swaymsg.Exited() && swaymsg.ExitStatus() == 0;
}

bool CSwayDesktop::SwayCommand(const std::string& command) {
    return Swaymsg("[pid=" + std::to_string(programPid) + "] " + command);
}

bool CSwayDesktop::TypeKeys(int count) {
    CProcess wtype;
    return wtype.Start({"wtype", std::string(count, 'a')},
                       {{"XDG_RUNTIME_DIR", runtimeDir}, {"WAYLAND_DISPLAY", socket}}) &&
           wtype.Wait(10) && wtype.Exited() && wtype.ExitStatus() == 0;
}

std::string CSwayDesktop::ProgramNode(const std::string& expression) {
    return TreeNode({"swaymsg", "-s", runtimeDir + "/" + ipcSocket, "-t", "get_tree", "-r"}, {},
                    "pid", programPid, expression);
}

std::string CSwayDesktop::ListedTitle() {
    return ProgramNode("node.get('name') or ''");
}

bool CSwayDesktop::Resize(int width, int height, CWindowPlace& placed) {
    // Tiled, alone on the output, the window gets what the output's gaps leave of it.
    if (!SwayCommand("floating disable; gaps right all set " +
                     std::to_string(kOutputWidth - width) + "; gaps bottom all set " +
                     std::to_string(kOutputHeight - height))) {
        return false;
    }
    // The window's own rectangle within its container's, which holds the border and title.
    std::istringstream rect(
        ProgramNode("'%d %d %d %d' % (node['rect']['x'] + node['window_rect']['x'], "
                    "node['rect']['y'] + node['window_rect']['y'], node['window_rect']['width'], "
                    "node['window_rect']['height'])"));
    return static_cast<bool>(rect >> placed.left >> placed.top >> placed.width >> placed.height);
}
