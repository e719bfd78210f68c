#include "WaylandDesktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "harness/ExpectedImage.h"

namespace fs = std::filesystem;

namespace {

// The user sway runs as when the tests run as root: nobody.
constexpr uid_t kSwayUser = 65534;
// Each channel of the grey that sway shows where no window is.
constexpr unsigned char kBackground = 0x3F;

bool CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from);
    std::ofstream out(to);
    out << in.rdbuf();
    return in.good() && out.good();
}

// The names in dir that start with prefix and end with suffix; the first one, or "".
std::string FindSocket(const std::string& dir, const std::string& prefix,
                       const std::string& suffix) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.size() >= prefix.size() + suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            entry.is_socket()) {
            return name;
        }
    }
    return "";
}

// A row that only the program can have drawn: not all black, and only its four colours (sway's
// background is grey).
bool RowIsProgramDrawn(const CImage& image, int y) {
    if (image.RowIsBlack(y))
        return false;
    for (int x = 0; x < image.width; x++) {
        const uint32_t pixel = image.At(x, y);
        if (std::find(std::begin(kRgb), std::end(kRgb), pixel) == std::end(kRgb))
            return false;
    }
    return true;
}

}  // namespace

CWaylandDesktop::~CWaylandDesktop() {
    sway.Kill();
    if (!runtimeDir.empty()) {
        std::error_code error;
        fs::remove_all(runtimeDir, error);
    }
}

bool CWaylandDesktop::Start() {
    char dir[] = "/tmp/newton-wayland-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return false;
    runtimeDir = dir;
    const std::string config = runtimeDir + "/sway.conf";
    if (!CopyFile(NEWTON_SWAY_CONFIG, config))
        return false;
    std::vector<std::string> command = {"sway", "-c", config};
    if (geteuid() == 0) {
        // The runtime folder must belong to the compositor's user, mode 0700; root still reaches
        // its sockets.
        if (chown(runtimeDir.c_str(), kSwayUser, kSwayUser) != 0 ||
            chown(config.c_str(), kSwayUser, kSwayUser) != 0) {
            return false;
        }
        const std::string id = std::to_string(kSwayUser);
        command.insert(command.begin(), {"setpriv", "--reuid=" + id, "--regid=" + id,
                                         "--clear-groups", "--pdeathsig", "SIGKILL"});
    }
    chmod(runtimeDir.c_str(), 0700);
    // Fontconfig wants a cache folder that sway's user may write to.
    if (!sway.Start(command, {{"XDG_RUNTIME_DIR", runtimeDir},
                              {"XDG_CACHE_HOME", runtimeDir},
                              {"WLR_BACKENDS", std::string("headless")},
                              {"WLR_LIBINPUT_NO_DEVICES", std::string("1")},
                              {"WLR_RENDERER", std::string("pixman")},
                              {"WAYLAND_DISPLAY", std::nullopt},
                              {"DISPLAY", std::nullopt}})) {
        return false;
    }
    // The display socket is not always wayland-0: read it off the runtime folder.
    const double end = Seconds() + 30;
    while (Seconds() < end && sway.Running()) {
        socket = FindSocket(runtimeDir, "wayland-", "");
        ipcSocket = FindSocket(runtimeDir, "sway-ipc.", ".sock");
        if (!socket.empty() && !ipcSocket.empty())
            return true;
        Pause();
    }
    return false;
}

CProcess::Env CWaylandDesktop::Environment() const {
    // Wayland named outright, so that no fallback to another driver can pass.
    return {{"XDG_RUNTIME_DIR", runtimeDir},
            {"WAYLAND_DISPLAY", socket},
            {"SDL_VIDEODRIVER", std::string("wayland")},
            {"DISPLAY", std::nullopt}};
}

bool CWaylandDesktop::WaitForDrawn(const CProcess& program, double timeoutSeconds) {
    programPid = program.Pid();
    const double end = Seconds() + timeoutSeconds;
    CImage image;
    while (Seconds() < end) {
        if (Read(image) && image.height > 0 && RowIsProgramDrawn(image, 0))
            return true;
        Pause();
    }
    return false;
}

bool CWaylandDesktop::Read(CImage& image) {
    const std::string command = "XDG_RUNTIME_DIR=" + runtimeDir + " WAYLAND_DISPLAY=" + socket +
                                " grim -t ppm - 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    int width = 0, height = 0, maximum = 0;
    bool ok = fscanf(pipe, "P6 %d %d %d", &width, &height, &maximum) == 3 && maximum == 255 &&
              fgetc(pipe) != EOF && width > 0 && height > 0;
    std::vector<unsigned char> bytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(width) * height * 3);
        ok = fread(bytes.data(), 1, bytes.size(), pipe) == bytes.size();
    }
    ok = pclose(pipe) == 0 && ok;
    // The program paints its top-left pixel in its first row; sway's grey background there
    // means that its window is gone.
    if (!ok || (bytes[0] == kBackground && bytes[1] == kBackground && bytes[2] == kBackground))
        return false;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < image.rgb.size(); i++) {
        image.rgb[i] = static_cast<uint32_t>(bytes[3 * i]) << 16 |
                       static_cast<uint32_t>(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
    }
    return true;
}

void CWaylandDesktop::Close() {
    CProcess swaymsg;
    if (swaymsg.Start({"swaymsg", "-s", runtimeDir + "/" + ipcSocket,
                       "[pid=" + std::to_string(programPid) + "] kill"}))
        swaymsg.Wait(10);
}
