/*
 * Turns a name from the table of desktops into a running desktop, and holds the helpers that the
 * desktop classes share. StartedDesktop asks MakeDesktop for an object, which finds the name's row
 * and lets the row's kind pick the class through kKinds, then calls Start on it. The helpers
 * prepare a session (a private folder, a command run as an unprivileged user, the program's
 * environment) and read results back. For pixels, a shot is parsed from PPM, CPicturePlace finds
 * where the picture lies in it, and Cut takes the picture out; WaitUntilSteady has to succeed
 * before Cut's place means anything.
 */
#include "Desktop.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DesktopTable.h"
#include "GnomeShellDesktop.h"
#include "I3Desktop.h"
#include "KWinWaylandDesktop.h"
#include "LabwcDesktop.h"
#include "SwayDesktop.h"
#include "WestonDesktop.h"
#include "WindowManagerDesktop.h"
#include "WineDesktop.h"
#include "XvfbDesktop.h"
#include "fractal/Newton.h"
#include "harness/Clock.h"
#include "harness/ExpectedImage.h"

// The leading :: picks the free function; without it the name would find this member. Read is
// virtual, so each poll goes to the concrete desktop.
bool CDesktop::WaitComplete(CImage& image, double timeoutSeconds) {
    return ::WaitComplete([this](CImage& read) { return Read(read); }, image, timeoutSeconds);
}

// Asks at least once, even with a timeout of zero. The time is checked only between questions, so
// a slow last answer can run past the end.
std::string CDesktop::ListedTitleWithin(double timeoutSeconds) {
    const double end = Seconds() + timeoutSeconds;
    std::string title = ListedTitle();
    while (title.empty() && Seconds() < end) {
        Pause();
        title = ListedTitle();
    }
    return title;
}

// Example: XWayland without bothDisplays gives wayland false and x true, so WAYLAND_DISPLAY is
// nullopt, DISPLAY and XAUTHORITY are passed on and the driver is "x11". Session makes both true
// and leaves the driver nullopt.
CProcess::Env ProgramEnvironment(Through through, const SDisplays& displays, bool bothDisplays) {
    // An empty field means the compositor has no such thing, so it becomes nullopt rather than a
    // variable set to "".
    const auto value = [](const std::string& text) {
        return text.empty() ? std::nullopt : std::optional<std::string>(text);
    };
    const bool wayland = through != Through::XWayland || bothDisplays;
    const bool x = through != Through::Wayland || bothDisplays;
    std::optional<std::string> driver;
    if (through != Through::Session)
        driver = through == Through::XWayland ? "x11" : "wayland";
    return {{"XDG_RUNTIME_DIR", value(displays.runtimeDir)},
            {"WAYLAND_DISPLAY", wayland ? value(displays.wayland) : std::nullopt},
            {"DISPLAY", x ? value(displays.x) : std::nullopt},
            {"XAUTHORITY", x ? value(displays.xAuthority) : std::nullopt},
            {"SDL_VIDEODRIVER", driver}};
}

// Without a PATH there is no folder to search, so the first tool counts as missing; an empty list
// of tools gives "".
std::string FirstMissing(const std::vector<std::string>& tools) {
    const char* path = getenv("PATH");
    for (const std::string& tool : tools) {
        bool found = false;
        std::istringstream dirs(path != nullptr ? path : "");
        for (std::string dir; !found && std::getline(dirs, dir, ':');)
            found = access((dir + "/" + tool).c_str(), X_OK) == 0;
        if (!found)
            return tool;
    }
    return "";
}

namespace {

// The user desktops run as when the tests run as root: nobody.
constexpr uid_t kDesktopUser = 65534;

}  // namespace

// path is empty unless Make created a folder, so nothing else is removed. The error_code overload
// keeps a failed removal from throwing out of the destructor.
CSessionDir::~CSessionDir() {
    if (!path.empty()) {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
}

bool CSessionDir::Make(const std::string& name) {
    std::string dir = "/tmp/newton-" + name + "-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr)
        return false;
    // Set before the mode and owner are changed, so that the destructor removes the folder even
    // when one of those steps fails. mkdtemp has by now replaced the X's in dir with the real
    // name.
    path = dir;
    return chmod(path.c_str(), 0700) == 0 && Own(path);
}

// Only root has to hand files over: otherwise the desktop runs as the tests' own user, who owns
// them already.
bool CSessionDir::Own(const std::string& file) const {
    return geteuid() != 0 || chown(file.c_str(), kDesktopUser, kDesktopUser) == 0;
}

// For to = "a/b/c.conf" this makes path/a, then path/a/b, giving each to the desktop's user, and
// then writes the file. A folder that already exists is no error, so several files can share one.
std::string CSessionDir::Copy(const std::string& from, const std::string& to) const {
    std::string made = path;
    for (const auto& part : std::filesystem::path(to).parent_path()) {
        made += "/" + part.string();
        std::error_code error;
        std::filesystem::create_directory(made, error);
        if (error || !Own(made))
            return "";
    }
    const std::string copy = path + "/" + to;
    {
        std::ifstream in(from);
        std::ofstream out(copy);
        // Inserting a stream buffer that yields no characters sets failbit on out, so an empty
        // source file ends in "" like an unreadable one. The block closes both streams before the
        // copy changes owner.
        out << in.rdbuf();
        if (!in.good() || !out.good())
            return "";
    }
    return Own(copy) ? copy : "";
}

std::vector<std::string> AsDesktopUser(std::vector<std::string> command) {
    if (geteuid() != 0)
        return command;
    // A changed user loses the parent-death signal: setpriv sets it again.
    const std::string id = std::to_string(kDesktopUser);
    // The prefix goes in front of the whole command, which setpriv then executes. Root's
    // supplementary groups have to be cleared too, since changing the user and group ids alone
    // would leave them in place.
    command.insert(command.begin(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups",
                                     "--pdeathsig", "SIGKILL"});
    return command;
}

// A folder that cannot be opened yields no entries, hence "". Directory order is unspecified, so
// prefix, suffix and type should single out one entry.
std::string FindInDir(const std::string& dir, const std::string& prefix, const std::string& suffix,
                      std::filesystem::file_type type) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        // The length test keeps prefix and suffix from overlapping: with "ab" and "bc", the name
        // "abc" has 3 characters, fewer than 4, and does not match.
        if (name.rfind(prefix, 0) == 0 && name.size() >= prefix.size() + suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            entry.status(error).type() == type) {
            return name;
        }
    }
    return "";
}

// The name looked up is that of the tests' user, while xhost itself runs as the desktop's user,
// the one the display already admits.
bool LetTestsUserIn(const std::string& display) {
    const passwd* user = getpwuid(geteuid());
    if (user == nullptr)
        return false;
    return RunTool(AsDesktopUser({"xhost", "+si:localuser:" + std::string(user->pw_name)}),
                   {{"DISPLAY", display}}, 30);
}

std::string TreeNode(const std::vector<std::string>& getTree, const CProcess::Env& env,
                     const std::string& key, long value, const std::string& expression) {
    static const char* const kWalk = R"(
import json, sys
def walk(node):
    if node.get(sys.argv[1]) == int(sys.argv[2]):
        print(eval(sys.argv[3]))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
)";
    // The inputs travel as positional parameters, so none needs shell quoting. The second "sh" is
    // $0; after shift 4, "$@" is exactly getTree. The pipeline's status is python3's, but a
    // getTree that prints nothing still fails, because json.load rejects empty input.
    std::vector<std::string> command = {
        "sh",
        "-c",
        "walk=$1 key=$2 value=$3 expression=$4; shift 4; "
        "\"$@\" | python3 -c \"$walk\" \"$key\" \"$value\" \"$expression\"",
        "sh",
        kWalk,
        key,
        std::to_string(value),
        expression};
    command.insert(command.end(), getTree.begin(), getTree.end());
    CProcess tree;
    if (!tree.Start(command, env) || !tree.ReadToEnd(10) || !tree.Exited() ||
        tree.ExitStatus() != 0) {
        return "";
    }
    const std::string& output = tree.Output();
    // Several nodes may match; the first line belongs to the first in the walk, which visits a
    // parent before its children and "nodes" before "floating_nodes".
    return output.substr(0, output.find('\n'));
}

// Searches from the top, left to right, and only where the whole picture would fit, so a shot
// smaller than the picture finds nothing. left and top keep their values on failure.
bool FindPictureTop(const CImage& shot, int& left, int& top) {
    const uint32_t* first = Expected().rgb.data();
    for (int y = 0; y + kPictureHeight <= shot.height; y++) {
        for (int x = 0; x + kPictureWidth <= shot.width; x++) {
            const uint32_t* row = &shot.rgb[static_cast<size_t>(y) * shot.width + x];
            if (std::equal(first, first + kPictureWidth, row)) {
                left = x;
                top = y;
                return true;
            }
        }
    }
    return false;
}

bool CPicturePlace::WaitUntilSteady(const std::function<bool(CImage&)>& shot,
                                    double timeoutSeconds) {
    const double end = Seconds() + timeoutSeconds;
    CImage image;
    int seen = 0;
    while (Seconds() < end) {
        int x = 0, y = 0;
        if (shot(image) && FindPictureTop(image, x, y)) {
            // Finds at (10, 20), (12, 20), (12, 20) count 1, 1, 2 and succeed on the third. A
            // failed shot or a missing row in between starts the count again.
            seen = seen > 0 && x == left && y == top ? seen + 1 : 1;
            left = x;
            top = y;
            if (seen == 2)
                return true;
        } else {
            seen = 0;
        }
        Pause();
    }
    return false;
}

// image is already overwritten when the last check fails, so its contents count only when this
// returns true.
bool CPicturePlace::Cut(const CImage& shot, CImage& image) const {
    if (shot.width < left + kPictureWidth || shot.height < top + kPictureHeight)
        return false;
    image.width = kPictureWidth;
    image.height = kPictureHeight;
    image.rgb.clear();
    for (int y = 0; y < kPictureHeight; y++) {
        // Pixels are stored row after row: with a shot 100 wide, left 10 and top 20, row y = 3
        // starts at 23 * 100 + 10 = 2310.
        const auto row = shot.rgb.begin() + (top + y) * shot.width + left;
        image.rgb.insert(image.rgb.end(), row, row + kPictureWidth);
    }
    return RowIsProgramDrawn(image, 0);
}

CProcess::Env HeadlessWlrootsEnvironment(const std::string& runtimeDir) {
    // Fontconfig wants a cache folder that the compositor's user may write to.
    return {{"XDG_RUNTIME_DIR", runtimeDir},
            {"XDG_CACHE_HOME", runtimeDir},
            {"WLR_BACKENDS", std::string("headless")},
            {"WLR_LIBINPUT_NO_DEVICES", std::string("1")},
            {"WLR_RENDERER", std::string("pixman")},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"DISPLAY", std::nullopt}};
}

// The exit status is checked before parsing, so output from a command that failed is not taken for
// a picture.
bool ReadPpmFrom(const std::vector<std::string>& command, const CProcess::Env& env,
                 double timeoutSeconds, CImage& image) {
    CProcess reader;
    return reader.Start(command, env) && reader.ReadToEnd(timeoutSeconds) && reader.Exited() &&
           reader.ExitStatus() == 0 && ParsePpm(reader.Output(), image);
}

bool ParsePpm(const std::string& ppm, CImage& image) {
    int width = 0, height = 0, maximum = 0, header = 0;
    // %n stores how many characters were read and is not counted in the result, hence 3. For "P6 2
    // 1 255" header is 10, and with one whitespace byte and 2 * 3 colour bytes the whole must be
    // 17 bytes. Both truncated and overlong data are rejected, and image stays untouched.
    if (sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &header) != 3 ||
        maximum != 255 || width <= 0 || height <= 0) {
        return false;
    }
    const size_t pixels = static_cast<size_t>(width) * height;
    // One whitespace byte ends the header.
    if (ppm.size() != static_cast<size_t>(header) + 1 + 3 * pixels)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(ppm.data()) + header + 1;
    image.width = width;
    image.height = height;
    image.rgb.resize(pixels);
    for (size_t i = 0; i < pixels; i++) {
        // Packs as 0xRRGGBB: the bytes 255, 128, 0 become 0xFF8000.
        image.rgb[i] = static_cast<uint32_t>(bytes[3 * i]) << 16 |
                       static_cast<uint32_t>(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
    }
    return true;
}

namespace {

std::string ForeignVariable(const char* name) {
    const char* value = getenv(name);
    return value != nullptr ? value : "";
}

// Every other value of the column means native Wayland, "foreign" included.
Through ThroughOf(const SDesktopRow& row) {
    return row.program == "xwayland"  ? Through::XWayland
           : row.program == "session" ? Through::Session
                                      : Through::Wayland;
}

// The kinds of the table's kind column: each makes its class for a row.
using MakeOfKind = std::function<std::unique_ptr<CDesktop>(const SDesktopRow&)>;
// Built during static initialisation, so no other file's static initialiser may rely on
// MakeDesktop.
const std::map<std::string, MakeOfKind> kKinds = {
    {"xvfb", [](const SDesktopRow&) { return std::make_unique<CXvfbDesktop>(); }},
    {"sway",
     [](const SDesktopRow& row) {
         return std::make_unique<CSwayDesktop>(row.start, ThroughOf(row));
     }},
    {"labwc",
     [](const SDesktopRow& row) { return std::make_unique<CLabwcDesktop>(ThroughOf(row)); }},
    {"wine", [](const SDesktopRow&) { return std::make_unique<CWineDesktop>(); }},
    {"weston",
     [](const SDesktopRow& row) { return std::make_unique<CWestonDesktop>(ThroughOf(row)); }},
    {"i3", [](const SDesktopRow&) { return std::make_unique<CI3Desktop>(); }},
    // The window list's close is sent (mutter lost clicks on its close button now and then while
    // a window was new), or, on KDE Plasma, its close button is clicked. Where a cover is laid,
    // the screen is read.
    {"window-manager",
     [](const SDesktopRow& row) {
         return std::make_unique<CWindowManagerDesktop>(
             row.start, CWindowManagerDesktop::CloseBy::WindowList, row.Can("cover"));
     }},
    // KWin suspends its compositing while the program's window is there, as SDL asks it to. On
    // testing, a window that came while KWin's compositor was still starting, up to 0.75 s after
    // KWin had announced itself, stayed composited: the frame rounded its bottom corners, and
    // reads showed half-updated frames. A user opens the program once the desktop is up.
    {"kwin-x11",
     [](const SDesktopRow& row) {
         return std::make_unique<CWindowManagerDesktop>(
             row.start, CWindowManagerDesktop::CloseBy::Button, row.Can("cover"),
             CWindowManagerDesktop::UpWhen::Composited);
     }},
    {"gnome-shell",
     [](const SDesktopRow& row) {
         return std::make_unique<CGnomeShellDesktop>(ThroughOf(row), row.start);
     }},
    {"kwin-wayland",
     [](const SDesktopRow& row) {
         return std::make_unique<CKWinWaylandDesktop>(ThroughOf(row), row.start,
                                                      !row.Can("unread"));
     }},
};

// A row whose kind is not in the map gives null, which MakeDesktop passes on as it does for an
// unknown name.
std::unique_ptr<CDesktop> MakeDesktopOfKind(const SDesktopRow& row) {
    const auto kind = kKinds.find(row.kind);
    return kind != kKinds.end() ? kind->second(row) : nullptr;
}

}  // namespace

std::vector<std::string> CDesktop::Command(const std::string& program) const {
    std::vector<std::string> command = emulator;
    command.push_back(program);
    return command;
}

std::unique_ptr<CDesktop> MakeDesktop(const std::string& name) {
    const SDesktopRow* row = FindDesktopRow(name);
    if (row == nullptr)
        return nullptr;
    std::unique_ptr<CDesktop> desktop = MakeDesktopOfKind(*row);
    // Another architecture's build runs under qemu-user on its desktop, with that
    // architecture's libraries installed beside the machine's own.
    if (desktop && row->program == "foreign")
        desktop->EmulateWith({ForeignVariable("NEWTON_FOREIGN_EMULATOR")});
    return desktop;
}

// desktop is local to the loop's body, so a failed one is destroyed before the next is made. A
// name that gives no desktop returns at once, as a second try could not help. Missing is not
// consulted here.
std::unique_ptr<CDesktop> StartedDesktop(const std::string& name) {
    for (int attempt = 1; attempt <= 2; attempt++) {
        std::unique_ptr<CDesktop> desktop = MakeDesktop(name);
        if (!desktop)
            return nullptr;
        if (desktop->Start())
            return desktop;
        fprintf(stderr, "the %s desktop did not start (attempt %d of 2)\n", name.c_str(), attempt);
    }
    return nullptr;
}
