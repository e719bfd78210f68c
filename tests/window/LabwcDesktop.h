#pragma once

#include <string>

#include "Desktop.h"

// labwc, the Wayland compositor of Raspberry Pi OS's desktop: headless (pixman renderer, no input
// devices) with its own runtime folder, as the desktop's user. Windows float, with the title bar
// that labwc draws; grim reads the screen and the picture is cut out where its top row shows.
// The close is Alt+F4, labwc's own key for it, typed on a virtual keyboard (wtype); the title is
// what the window list (the foreign-toplevel protocol, through wlrctl) knows. In the session as
// users have it, the program gets labwc's XWayland display too and SDL chooses.
class CLabwcDesktop : public CDesktop {
  public:
    explicit CLabwcDesktop(Through through) : through(through) {}

    std::string Missing() const override {
        return FirstMissing({"labwc", "grim", "wtype", "wlrctl", "wlr-randr", "xhost"});
    }
    bool Start() override;
    bool Alive() override { return labwc.Running(); }
    CProcess::Env Environment() const override;
    bool WaitForDrawn(const CProcess& program, double timeoutSeconds) override;
    bool Read(CImage& image) override;
    bool Close(double& sent) override;
    // wtype's keys, through labwc's virtual keyboard, to the focused window: the program's.
    bool TypeKeys(int count) override { return Run({"wtype", std::string(count, 'a')}); }
    bool ReadTitleBar(std::string& title, CImage& bar) override;

  private:
    bool Shot(CImage& image);
    // Runs one of the Wayland tools on the desktop; true when it ends with status 0.
    bool Run(const std::vector<std::string>& command);
    CProcess::Env ClientEnvironment() const;
    // Waits for the X display that labwc gives its clients, and lets the tests' user reach it.
    bool WaitForXWayland(double end);

    const Through through;
    CSessionDir sessionDir;
    std::string xDisplay;
    CProcess labwc;
    std::string runtimeDir;
    std::string socket;  // the Wayland display, e.g. wayland-0
    CPicturePlace place;
};
