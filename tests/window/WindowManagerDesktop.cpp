#include "WindowManagerDesktop.h"

#include "fractal/Newton.h"
#include "harness/Clock.h"

namespace {

// Where KDE Plasma draws the close button's middle: this far left of the title bar's end.
constexpr int kCloseButtonFromRight = 20;

}  // namespace

bool CWindowManagerDesktop::Start() {
    if (!CXvfbDesktop::Start() || !session.Make("window-manager"))
        return false;
    // Its settings, caches and session files stay in the session folder.
    const std::string& dir = session.Path();
    std::vector<std::string> command = {"dbus-run-session", "--"};
    command.insert(command.end(), manager.begin(), manager.end());
    if (!PrepareSession(session, command))
        return false;
    if (!wm.Start(AsDesktopUser(command), {{"DISPLAY", DisplayName()},
                                           {"HOME", dir},
                                           {"XDG_RUNTIME_DIR", dir},
                                           {"XDG_CONFIG_HOME", dir + "/config"},
                                           {"XDG_CACHE_HOME", dir + "/cache"},
                                           {"XDG_DATA_HOME", dir + "/data"},
                                           {"WAYLAND_DISPLAY", std::nullopt},
                                           {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}})) {
        return false;
    }
    // A window manager announces itself on the root window once it manages the screen, and a
    // compositor takes its selection once it composites.
    const double end = Seconds() + 30;
    while (Seconds() < end && wm.Running()) {
        if (Client().HasWindowManager() &&
            (upWhen == UpWhen::Managed || Client().HasCompositor())) {
            return true;
        }
        Pause();
    }
    return false;
}

bool CWindowManagerDesktop::WaitForDrawn(const CProcess& program, double timeoutSeconds) {
    const double end = Seconds() + timeoutSeconds;
    if (!CXvfbDesktop::WaitForDrawn(program, timeoutSeconds))
        return false;
    if (!screen)
        return true;
    // The compositor shows the window where it draws it, which may lie a pixel off the window's
    // X position, and fades it in; the window manager may still move it into place (kwin_x11 6
    // does, after the first frames).
    return place.WaitUntilSteady([this](CImage& screen) { return Client().ReadScreen(screen); },
                                 end - Seconds());
}

bool CWindowManagerDesktop::Read(CImage& image) {
    if (!screen)
        return CXvfbDesktop::Read(image);
    // What the screen shows there, while the program's window is still there to be shown.
    int width = 0, height = 0;
    return Client().Size(ProgramWindow(), width, height) &&
           Client().ReadScreen(place.left, place.top, kPictureWidth, kPictureHeight, image);
}

bool CWindowManagerDesktop::Close(double& sent) {
    const Window window = ProgramWindow();
    if (closeBy == CloseBy::WindowList) {
        // _NET_CLOSE_WINDOW, the close that a taskbar or window list sends: mutter handles it as
        // its own close button and sends WM_DELETE_WINDOW. (Clicks on mutter's close button, and
        // once Alt+F4, were lost now and then while the window or mutter was new.)
        sent = Seconds();
        return Client().RequestClose(window);
    }
    // The close button, at the right end of the title bar, clicked with xdotool's XTest input, as
    // from the mouse; the window manager answers with WM_DELETE_WINDOW. (KWin's Alt+F4 needs its
    // shortcut daemon, which starts with a delay.) The pointer then leaves, taking the button's
    // tooltip with it, which would lie over the next window placed there; not at once, for a busy
    // window manager may look at the pointer only when it handles the release, and a release
    // away from the button is no click.
    CImage bar;
    if (!Client().ReadFrameTop(window, bar))
        return false;
    // The click is xdotool's first step after its start, a few ms.
    sent = Seconds();
    return XDoTool({"mousemove", "--window", std::to_string(Client().TopLevel(window)),
                    std::to_string(bar.width - kCloseButtonFromRight),
                    std::to_string(bar.height / 2), "click", "1", "sleep", "0.5", "mousemove", "0",
                    "0"});
}

bool CWindowManagerDesktop::ReadTitleBar(std::string& title, CImage& bar) {
    title = Client().Title(ProgramWindow());
    return Client().ReadFrameTop(ProgramWindow(), bar);
}
