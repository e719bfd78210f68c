#include "SwayDesktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The grey that sway shows where no window is.
constexpr uint32_t kBackground = 0x3F3F3F;
}  // namespace

CSwayDesktop::CSwayDesktop(const std::vector<std::string>& command, Through through)
    : through(through) {
    const auto split = std::find(command.begin(), command.end(), "--");
    start.assign(command.begin(), split);
    for (auto word = split; word != command.end() && ++word != command.end();) {
        output += (output.empty() ? "" : " ") + *word;
        if (*word == "scale" && word + 1 != command.end())
            scale = std::max(1, atoi((word + 1)->c_str()));
    }
}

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
            break;
        Pause();
    }
    if (socket.empty() || ipcSocket.empty() || (!output.empty() && !Swaymsg(output)))
        return false;
    // A user opens the program once the desktop's bars are up: a floating window placed before
    // swaybar takes its place at the top moves down with the workspace when it does.
    while (UserConfig() && !BarsPlaced()) {
        if (Seconds() >= end || !sway.Running())
            return false;
        Pause();
    }
    if (through != Through::XWayland)
        return true;
    while (Seconds() < end && sway.Running()) {
        xDisplay = XWaylandDisplay();
        if (!xDisplay.empty())
            return LetTestsUserIn(xDisplay);
        Pause();
    }
    return false;
}

bool CSwayDesktop::BarsPlaced() const {
    // Each bar keeps its height off the workspaces of its output once it is up.
    static const char* const kPlaced = R"(
import json, subprocess, sys
def ask(kind):
    return json.loads(subprocess.run(["swaymsg", "-s", sys.argv[1], "-r", "-t", kind],
                                     capture_output=True, check=True).stdout)
heights = {output["name"]: output["rect"]["height"] for output in ask("get_outputs")}
workspaces = ask("get_workspaces")
placed = all(w["rect"]["height"] < heights[w["output"]] for w in workspaces)
sys.exit(0 if not ask("get_bar_config") or (workspaces and placed) else 1)
)";
    return RunTool({"python3", "-c", kPlaced, runtimeDir + "/" + ipcSocket});
}

std::string CSwayDesktop::XWaylandDisplay() const {
    // The lock file of the display that sway keeps for its XWayland holds sway's process id.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/tmp", error)) {
        const std::string name = entry.path().filename().string();
        int number = -1;
        if (sscanf(name.c_str(), ".X%d-lock", &number) != 1)
            continue;
        std::ifstream lock(entry.path());
        int pid = 0;
        if (lock >> pid && pid == sway.Pid())
            return ":" + std::to_string(number);
    }
    return "";
}

CProcess::Env CSwayDesktop::Environment() const {
    return ProgramEnvironment(through, {runtimeDir, socket, xDisplay, ""});
}

bool CSwayDesktop::WaitForDrawn(const CProcess& program, double timeoutSeconds) {
    programPid = program.Pid();
    screenRead = false;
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
    // grim reads the output in its own pixels, scale times the program's.
    if (!ReadPpmFrom({"grim", "-t", "ppm", "-"},
                     {{"XDG_RUNTIME_DIR", runtimeDir}, {"WAYLAND_DISPLAY", socket}}, 10, image)) {
        return false;
    }
    if (scale > 1)
        image = Downscaled(image, scale);
    return true;
}

bool CSwayDesktop::Read(CImage& image) {
    if (UserConfig() && !screenRead) {
        CImage shot;
        return Shot(shot) && place.Cut(shot, image);
    }
    if (screenRead)
        return Shot(image);
    // The program paints its top-left pixel in its first row; sway's grey background there
    // means that its window is gone.
    return Shot(image) && image.At(0, 0) != kBackground;
}

bool CSwayDesktop::Close(double& sent) {
    // swaymsg's request is its first step after its start, a few ms.
    sent = Seconds();
    return IpcCommand(Ipc(), "kill");
}

bool CSwayDesktop::Swaymsg(const std::string& command) {
    return RunTool({"swaymsg", "-s", runtimeDir + "/" + ipcSocket, command});
}

bool CSwayDesktop::TypeKeys(int count) {
    return RunTool({"wtype", std::string(count, 'a')},
                   {{"XDG_RUNTIME_DIR", runtimeDir}, {"WAYLAND_DISPLAY", socket}});
}

STiledWindow CSwayDesktop::Ipc() const {
    return {{"swaymsg", "-s", runtimeDir + "/" + ipcSocket, "-r"},
            {},
            "[pid=" + std::to_string(programPid) + "]",
            "pid",
            programPid};
}

std::string CSwayDesktop::ListedTitle() {
    return IpcNode(Ipc(), "node.get('name') or ''");
}

bool CSwayDesktop::Tile(bool tiled, CWindowPlace& placed) {
    screenRead = true;
    return IpcSetTiled(Ipc(), tiled, placed);
}

bool CSwayDesktop::Resize(int width, int height, CWindowPlace& placed) {
    return IpcTile(Ipc(), width, height, placed);
}
