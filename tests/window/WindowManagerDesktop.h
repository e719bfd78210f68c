#pragma once

#include <string>
#include <vector>

#include "Desktop.h"
#include "XvfbDesktop.h"

// GNOME, KDE Plasma, Cinnamon or Xfce on X11, or i3 (I3Desktop.h): an Xvfb with the desktop's
// own window manager (mutter, kwin_x11, muffin, xfwm4, i3), on a session bus of its own and as
// the desktop's user. The window manager puts the program's window in a frame with a title bar (and
// the compositing ones composite it). The close request is the user's: a click on the title bar's
// close button, or a close from the desktop's window list.
class CWindowManagerDesktop : public CXvfbDesktop {
  public:
    enum class CloseBy { Button, WindowList };
    // Whether the desktop is up once the window manager has announced itself, or only once its
    // compositor composites too, as in a user's session before the user opens a program.
    enum class UpWhen { Managed, Composited };
    // The window manager's command, started with the display named, how a user closes, whether
    // the window is read as the screen shows it (for a cover to show) or as its own pixels, and
    // when the desktop is up.
    CWindowManagerDesktop(std::vector<std::string> manager, CloseBy closeBy, bool screen,
                          UpWhen upWhen = UpWhen::Managed)
        : manager(std::move(manager)), closeBy(closeBy), screen(screen), upWhen(upWhen) {}

    std::string Missing() const override {
        return FirstMissing({manager.front(), "dbus-run-session", "xdotool"});
    }
    bool Start() override;
    bool Alive() override { return wm.Running() && CXvfbDesktop::Alive(); }
    bool WaitForDrawn(const CProcess& program, double timeoutSeconds) override;
    bool Read(CImage& image) override;
    bool Close(double& sent) override;
    // KWin ended the program 0.6 s after the click on its close button in every run here.
    double CloseBudget() const override { return closeBy == CloseBy::Button ? 1.5 : 1.0; }
    bool ReadTitleBar(std::string& title, CImage& bar) override;

  protected:
    // Puts what the window manager's user has into the session folder before it starts, and
    // may change the command that starts it.
    virtual bool PrepareSession(const CSessionDir&, std::vector<std::string>&) { return true; }

  private:
    std::vector<std::string> manager;
    CloseBy closeBy;
    bool screen;
    UpWhen upWhen;
    CSessionDir session;
    CProcess wm;
    // Where the screen shows the picture's top-left pixel.
    CPicturePlace place;
};
