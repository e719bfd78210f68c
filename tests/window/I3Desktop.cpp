#include "I3Desktop.h"

#include <sstream>

namespace {

// The screen (xvfb.args).
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

}  // namespace

bool CI3Desktop::PrepareSession(const CSessionDir& session, std::vector<std::string>& command) {
    // i3 goes back to the folder it was started in, and cannot read its configuration when that
    // fails (the tests' own, under /root, where they run as root): it starts in its home, as a
    // session starts it.
    command.insert(command.end() - 1, {"sh", "-c", "cd \"$0\" && exec \"$@\"", session.Path()});
    // i3's first start asks, in a window of its own, which modifier key to use and writes the
    // user's configuration; one who takes Alt has Debian's own.
    return !session.Copy("/etc/i3/config", "config/i3/config").empty();
}

bool CI3Desktop::Read(CImage& image) {
    if (!tiled)
        return CWindowManagerDesktop::Read(image);
    int width = 0, height = 0;
    return Client().Size(ProgramWindow(), width, height) && Client().ReadScreen(image);
}

bool CI3Desktop::Resize(int width, int height, CWindowPlace& placed) {
    // Tiled, alone on the screen, the window gets what the gaps leave of it less i3's status bar,
    // the window's title bar and its border, which the second try leaves out of the gaps.
    int right = kScreenWidth - width, bottom = kScreenHeight - height;
    for (int attempt = 1; attempt <= 2; attempt++) {
        if (!I3Command("floating disable; gaps right all set " + std::to_string(right) +
                       "; gaps bottom all set " + std::to_string(bottom)) ||
            !WindowRect(placed)) {
            return false;
        }
        right -= width - placed.width;
        bottom -= height - placed.height;
    }
    tiled = true;
    return true;
}

bool CI3Desktop::WindowRect(CWindowPlace& placed) {
    // The window's own rectangle within its container's, which holds the border and title.
    std::istringstream rect(TreeNode(
        {"i3-msg", "-t", "get_tree"}, {{"DISPLAY", DisplayName()}}, "window",
        static_cast<long>(ProgramWindow()),
        "'%d %d %d %d' % (node['rect']['x'] + node['window_rect']['x'], node['rect']['y'] + "
        "node['window_rect']['y'], node['window_rect']['width'], node['window_rect']['height'])"));
    return static_cast<bool>(rect >> placed.left >> placed.top >> placed.width >> placed.height);
}

bool CI3Desktop::I3Command(const std::string& command) {
    CProcess i3msg;
    return i3msg.Start({"i3-msg", "[id=" + std::to_string(ProgramWindow()) + "] " + command},
                       {{"DISPLAY", DisplayName()}}) &&
           i3msg.Wait(10) && i3msg.Exited() && i3msg.ExitStatus() == 0;
}
