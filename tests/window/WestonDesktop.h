#pragma once

#include <string>
#include <utility>
#include <vector>

#include "XvfbDesktop.h"

// Weston, the reference Wayland compositor, on its X11 backend: its output is a window on an
// Xvfb, and the Xvfb's pointer is Weston's seat (its headless backend has none, and SDL 2.26
// crashed without one). As its users have it, with XWayland; the program natively or through
// XWayland (SDL's driver named), or, in the session, with both displays and SDL choosing. The
// screen is read from the Xvfb and the picture cut out where its top row shows; the close is a
// click on the close button of the window's title bar, which SDL draws through libdecor for a
// Wayland window and Weston for an X one.
class CWestonDesktop : public CXvfbDesktop {
  public:
    explicit CWestonDesktop(Through through) : through(through) {}

    std::string Missing() const override {
        return FirstMissing({"weston", "Xwayland", "xdotool", "xhost"});
    }
    // The program is Weston's client (or its XWayland's), not the Xvfb's that Weston runs on.
    CXvfbDesktop* OwnXServer() override { return nullptr; }
    bool Start() override;
    bool Alive() override { return weston.Running() && CXvfbDesktop::Alive(); }
    CProcess::Env Environment() const override;
    bool WaitForDrawn(const CProcess& program, double timeoutSeconds) override;
    bool Read(CImage& image) override;
    bool Close(double& sent) override;
    // Weston's X11 backend takes the click through the Xvfb.
    double CloseBudget() const override { return 1.5; }

  private:
    // The X display that Weston's XWayland listens on, as its log tells.
    bool WaitForXWayland(double end);

    const Through through;
    CSessionDir sessionDir;
    CProcess weston;
    std::string runtimeDir;
    std::string log;
    std::string xDisplay;
    CPicturePlace place;
};
