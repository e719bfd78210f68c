#include "CompositorDesktop.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "fractal/Newton.h"
#include "harness/Clock.h"

namespace fs = std::filesystem;

namespace {

// Start-up of a compositor with XWayland and its services: a few seconds, more on a busy machine.
constexpr double kStartSeconds = 60;
// The longest a desktop service may take to answer the helper (a screenshot: 1-2 s).
constexpr double kAnswerSeconds = 30;
// The longest a desktop may leave a window that it shows out of its list.
constexpr double kListSeconds = 30;

// The arguments of the process called name in process group, or none.
std::vector<std::string> ArgumentsOf(const std::string& name, pid_t group) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        SProcStat stat;
        // The process group is the fifth field.
        if (pid.find_first_not_of("0123456789") != std::string::npos ||
            !ReadProcStat(std::stoi(pid), stat) || stat.name != name || stat.fields.size() < 3 ||
            stat.fields[2] != std::to_string(group)) {
            continue;
        }
        std::ifstream cmdline(entry.path() / "cmdline");
        std::vector<std::string> arguments;
        for (std::string argument; std::getline(cmdline, argument, '\0');)
            arguments.push_back(argument);
        return arguments;
    }
    return {};
}

}  // namespace

std::string OptionValue(const std::vector<std::string>& arguments, const std::string& option) {
    for (size_t i = 0; i + 1 < arguments.size(); i++) {
        if (arguments[i] == option)
            return arguments[i + 1];
    }
    return "";
}

std::vector<std::string> CCompositorDesktop::ArgumentsOfProcess(const std::string& name) const {
    return ArgumentsOf(name, compositor.Pid());
}

bool CCompositorDesktop::NameXWayland(std::string& display, std::string& authority) const {
    const std::vector<std::string> xwayland = ArgumentsOfProcess("Xwayland");
    for (const std::string& argument : xwayland) {
        if (argument.rfind(':', 0) == 0)
            display = argument;
    }
    authority = OptionValue(xwayland, "-auth");
    return !display.empty() && !authority.empty();
}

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
    if (!compositor.Start(AsDesktopUser(command), env) || !Ready(kStartSeconds))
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
    // The compositor picks XWayland's display and writes its cookie, and names them.
    const double end = Seconds() + timeoutSeconds;
    while (Seconds() < end && compositor.Running()) {
        if (NameXWayland(xDisplay, xAuthority) && XWaylandClient()->IsOpen())
            return true;
        Pause();
    }
    return false;
}

std::unique_ptr<CXClient> CCompositorDesktop::XWaylandClient() const {
    // Xlib takes the cookie's file from the environment only.
    const char* before = getenv("XAUTHORITY");
    const std::string saved = before != nullptr ? before : "";
    setenv("XAUTHORITY", xAuthority.c_str(), 1);
    auto client = std::make_unique<CXClient>(xDisplay);
    if (before != nullptr) {
        setenv("XAUTHORITY", saved.c_str(), 1);
    } else {
        unsetenv("XAUTHORITY");
    }
    return client;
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
    // Both displays, as in a user's session; the driver named picks one, except in the session.
    return ProgramEnvironment(through, {Dir(), "wayland-0", xDisplay, xAuthority}, true);
}

bool CCompositorDesktop::WaitForDrawn(const CProcess&, double timeoutSeconds) {
    return place.WaitUntilSteady([this](CImage& image) { return Shot(image); }, timeoutSeconds);
}

bool CCompositorDesktop::Read(CImage& image) {
    CImage shot;
    return Shot(shot) && place.Cut(shot, image);
}

bool CCompositorDesktop::Shot(CImage& image) {
    return BusShot(WindowShot(), image);
}

bool CCompositorDesktop::ReadTitleBar(std::string& title, CImage& bar) {
    CImage window, framed;
    if (!Read(window) || !BusShot(FramedShot(), framed))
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
                title = ListedTitleWithin(kListSeconds);
                return true;
            }
        }
    }
    return false;
}

bool CCompositorDesktop::Ask(const std::vector<std::string>& command, std::string* answer) {
    // One helper a desktop, as the desktop's user, started at the first question and again after
    // one that it failed to answer in time.
    if (!helper.Running()) {
        helper.Kill();
        if (!helper.Start(AsDesktopUser({"/usr/bin/python3", "-B", Dir() + "/desktop_bus.py"}),
                          SessionEnvironment(), true)) {
            return false;
        }
    }
    std::string line;
    for (const std::string& word : command)
        line += (line.empty() ? "" : " ") + word;
    std::optional<std::string> header;
    const double asked = Seconds();
    if (!helper.Write(line + "\n") || !(header = helper.ReadLine(kAnswerSeconds))) {
        helper.Kill();
        return false;
    }
    if (Seconds() - asked > slowest) {
        slowest = Seconds() - asked;
        slowestQuestion = command.empty() ? "" : command.front();
    }
    if (header->rfind("ok ", 0) != 0) {
        fprintf(stderr, "desktop_bus.py %s: %s\n", line.c_str(), header->c_str());
        return false;
    }
    const std::optional<std::string> bytes =
        helper.ReadBytes(std::stoul(header->substr(3)), kAnswerSeconds);
    if (!bytes) {
        helper.Kill();
        return false;
    }
    if (answer != nullptr)
        *answer = *bytes;
    return true;
}

std::string CCompositorDesktop::ListedTitle() {
    std::string titles;
    if (!Ask(TitlesCommand(), &titles))
        return "";
    return titles.substr(0, titles.find('\n'));
}

bool CCompositorDesktop::WindowSize(int& width, int& height) {
    std::string size;
    if (!Ask(SizeCommand(), &size))
        return false;
    if (size == "x11") {
        // An X window, whose frame the desktop draws around it: XWayland tells its own size.
        const std::unique_ptr<CXClient> client = XWaylandClient();
        const Window window = client->Find("Newton fractal");
        return window != 0 && client->Size(window, width, height);
    }
    std::istringstream words(size);
    return static_cast<bool>(words >> width >> height);
}

bool CCompositorDesktop::WaitForNames(const std::vector<std::string>& names,
                                      double timeoutSeconds) {
    std::vector<std::string> arguments = {"owned"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    const double end = Seconds() + timeoutSeconds;
    std::string owned;
    while (Seconds() < end && compositor.Running()) {
        if (Ask(arguments, &owned) && owned == "yes")
            return true;
        Pause();
    }
    return false;
}

bool CCompositorDesktop::BusShot(const std::vector<std::string>& arguments, CImage& image) {
    std::string ppm;
    return Ask(arguments, &ppm) && ParsePpm(ppm, image);
}
