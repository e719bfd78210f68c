#pragma once

#include <string>
#include <vector>

#include "Desktop.h"
#include "X11Desktop.h"

// GNOME or KDE Plasma on X11: an Xvfb with the desktop's own window manager (mutter, kwin_x11),
// on a session bus of its own and as the desktop's user. The window manager puts the program's
// window in a frame with a title bar and composites it, so the window is read as the screen
// shows it. The close request is the user's: a click on the title bar's close button, or a close
// from the desktop's window list.
class CWindowManagerDesktop : public CX11Desktop {
  public:
    enum class CloseBy { Button, WindowList };
    // The window manager's command, started with the display named, and how a user closes.
    CWindowManagerDesktop(std::vector<std::string> manager, CloseBy closeBy)
        : manager(std::move(manager)), closeBy(closeBy) {}

    std::string Missing() const override {
        return FirstMissing({manager.front(), "dbus-run-session", "xdotool"});
    }
    bool Start() override;
    bool Read(CImage& image) override { return Client().ReadOnScreen(ProgramWindow(), image); }
    bool Close(double& sent) override;
    bool ReadTitleBar(std::string& title, CImage& bar) override;

  private:
    bool XDoTool(std::vector<std::string> arguments);

    std::vector<std::string> manager;
    CloseBy closeBy;
    CSessionDir session;
    CProcess wm;
};
