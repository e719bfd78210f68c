#include "I3Desktop.h"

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
    if (!screenRead)
        return CWindowManagerDesktop::Read(image);
    int width = 0, height = 0;
    return Client().Size(ProgramWindow(), width, height) && Client().ReadScreen(image);
}

bool CI3Desktop::Resize(int width, int height, CWindowPlace& placed) {
    screenRead = true;
    return IpcTile(Ipc(), width, height, placed);
}

STiledWindow CI3Desktop::Ipc() {
    const long window = static_cast<long>(ProgramWindow());
    return {{"i3-msg"},
            {{"DISPLAY", DisplayName()}},
            "[id=" + std::to_string(window) + "]",
            "window",
            window};
}
