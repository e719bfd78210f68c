#include "CompositorDesktop.h"

#include <filesystem>
#include <fstream>

#include "fractal/Newton.h"
#include "harness/Clock.h"
#include "xclient/XClient.h"

namespace fs = std::filesystem;

namespace {

// Start-up of a compositor with XWayland and its services: a few seconds, more on a busy machine.
constexpr double kStartSeconds = 60;

// The display number in an X authority file's first entry (family, address, number, name, data,
// each but the family a length-prefixed string); "" when there is none.
std::string DisplayNumber(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string fields[3];
    unsigned char bytes[2];
    if (!file.read(reinterpret_cast<char*>(bytes), 2))
        return "";
    for (std::string& field : fields) {
        if (!file.read(reinterpret_cast<char*>(bytes), 2))
            return "";
        field.resize(bytes[0] << 8 | bytes[1]);
        if (!file.read(field.data(), static_cast<std::streamsize>(field.size())))
            return "";
    }
    return fields[1];
}

}  // namespace

std::string CCompositorDesktop::Missing() const {
    std::vector<std::string> tools = Tools();
    tools.insert(tools.end(), {"dbus-daemon", "setpriv"});
    const std::string missing = FirstMissing(tools);
    if (!missing.empty())
        return missing;
    // The bus helper needs Debian's Python with its D-Bus module.
    CProcess python;
    if (!python.Start({"/usr/bin/python3", "-c", "import dbus"}) || !python.Wait(30) ||
        python.ExitStatus() != 0) {
        return "Python's D-Bus module (python3-dbus)";
    }
    return "";
}

bool CCompositorDesktop::Start() {
    if (!session.Make("compositor") || !StartBus())
        return false;
    // The helper is run as the desktop's user, who may not read the source tree.
    const std::string helper = Dir() + "/desktop_bus.py";
    if (!fs::copy_file(NEWTON_DESKTOP_BUS, helper) || !session.Own(helper) || !Prepare())
        return false;
    CProcess::Env env = SessionEnvironment();
    for (const auto& [name, value] : CompositorEnvironment())
        env[name] = value;
    if (!compositor.Start(AsDesktopUser(Compositor()), env) || !Ready(kStartSeconds))
        return false;
    return WaitForXWayland(kStartSeconds);
}

bool CCompositorDesktop::StartBus() {
    // A bus of the session's own, so that the tests know its address and can reach the
    // compositor's services on it.
    busAddress = "unix:path=" + Dir() + "/bus";
    if (!bus.Start(AsDesktopUser({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                  "--print-address=1", "--address=" + busAddress}),
                   SessionEnvironment())) {
        return false;
    }
    return bus.ReadLine(30).has_value();
}

bool CCompositorDesktop::WaitForXWayland(double timeoutSeconds) {
    const double end = Seconds() + timeoutSeconds;
    while (Seconds() < end && compositor.Running()) {
        const std::string file = FindInDir(Dir(), XAuthorityPrefix(), "", fs::file_type::regular);
        if (!file.empty()) {
            xAuthority = Dir() + "/" + file;
            const std::string number = DisplayNumber(xAuthority);
            setenv("XAUTHORITY", xAuthority.c_str(), 1);
            if (!number.empty() && CXClient(":" + number).IsOpen()) {
                xDisplay = ":" + number;
                return true;
            }
        }
        Pause();
    }
    return false;
}

CProcess::Env CCompositorDesktop::SessionEnvironment() const {
    const std::string& dir = Dir();
    return {{"HOME", dir},
            {"XDG_RUNTIME_DIR", dir},
            {"XDG_CONFIG_HOME", dir + "/config"},
            {"XDG_CACHE_HOME", dir + "/cache"},
            {"XDG_DATA_HOME", dir + "/data"},
            {"DBUS_SESSION_BUS_ADDRESS", busAddress},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"DISPLAY", std::nullopt}};
}

CProcess::Env CCompositorDesktop::Environment() const {
    // Both displays, as in a user's session; the driver named picks one, so that no fallback to
    // the other can pass.
    return {{"XDG_RUNTIME_DIR", Dir()},
            {"WAYLAND_DISPLAY", std::string("wayland-0")},
            {"DISPLAY", xDisplay},
            {"XAUTHORITY", xAuthority},
            {"SDL_VIDEODRIVER", std::string(xwayland ? "x11" : "wayland")}};
}

bool CCompositorDesktop::WaitForDrawn(const CProcess&, double timeoutSeconds) {
    const double end = Seconds() + timeoutSeconds;
    CImage image;
    while (Seconds() < end) {
        if (Read(image) && image.width == kPictureWidth && RowIsProgramDrawn(image, 0))
            return true;
        Pause();
    }
    return false;
}

bool CCompositorDesktop::Read(CImage& image) {
    return BusShot({ShotCommand()}, image);
}

bool CCompositorDesktop::ReadTitleBar(std::string& title, CImage& bar) {
    CImage window, framed;
    if (!Read(window) || !BusShot({ShotCommand(), "frame"}, framed))
        return false;
    // The window's picture lies inside the framed shot, below the title bar and inside whatever
    // shadow the desktop draws: find where its top row is.
    for (int top = 0; top + window.height <= framed.height; top++) {
        for (int left = 0; left + window.width <= framed.width; left++) {
            bool match = true;
            for (int x = 0; x < window.width && match; x += 7)
                match = framed.At(left + x, top) == window.At(x, 0);
            if (match && top > 0) {
                bar.width = window.width;
                bar.height = top;
                bar.rgb.clear();
                for (int y = 0; y < top; y++) {
                    for (int x = 0; x < window.width; x++)
                        bar.rgb.push_back(framed.At(left + x, y));
                }
                title = FocusedTitle().value_or("");
                return true;
            }
        }
    }
    return false;
}

bool CCompositorDesktop::Bus(const std::vector<std::string>& arguments, std::string* output) {
    std::vector<std::string> command = {"/usr/bin/python3", Dir() + "/desktop_bus.py"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    CProcess helper;
    if (!helper.Start(AsDesktopUser(command), SessionEnvironment()) || !helper.ReadToEnd(30))
        return false;
    if (output != nullptr)
        *output = helper.Output();
    return helper.Exited() && helper.ExitStatus() == 0;
}

bool CCompositorDesktop::WaitForNames(const std::vector<std::string>& names,
                                      double timeoutSeconds) {
    std::vector<std::string> arguments = {"owned"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    const double end = Seconds() + timeoutSeconds;
    while (Seconds() < end && compositor.Running()) {
        if (Bus(arguments))
            return true;
        Pause();
    }
    return false;
}

bool CCompositorDesktop::BusShot(const std::vector<std::string>& arguments, CImage& image) {
    std::vector<std::string> command = {"/usr/bin/python3", Dir() + "/desktop_bus.py"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return ReadPpmFrom(AsDesktopUser(command), SessionEnvironment(), 30, image);
}
