#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Desktop.h"
#include "TilingIpc.h"

// sway, the Wayland desktop: headless (pixman renderer, no input devices) with its own runtime
// folder, run as an unprivileged user when the tests run as root, since sway refuses root. With
// the tests' configuration the program's window fills the one output, which grim reads back;
// with another (start names it with -c: Debian's own, as a user has it) the output is the
// monitor that start's sway command after "--" sets, and the picture is found in grim's shot,
// one pixel a block at a scale of 2. The program runs natively, or through sway's XWayland.
// swaymsg sends the close and tells the window's title.
class CSwayDesktop : public CDesktop {
  public:
    // start: sway's command line from the table of desktops, then "--" and the command for the
    // output; through: natively or through sway's XWayland.
    CSwayDesktop(const std::vector<std::string>& start, Through through);
    std::string Missing() const override {
        return FirstMissing({"sway", "swaymsg", "grim", "wtype", "python3"});
    }
    bool Start() override;
    bool Alive() override { return sway.Running(); }
    CProcess::Env Environment() const override;
    bool WaitForDrawn(const CProcess& program, double timeoutSeconds) override;
    bool Read(CImage& image) override;
    bool Close(double& sent) override;
    // wtype's keys, through sway's virtual keyboard, to the focused window: the program's.
    bool TypeKeys(int count) override;
    // The title of the program's window in sway's tree of windows, as its window lists show it.
    std::string ListedTitle() override;
    // Tiles the window, as a user toggles it, and sets the output's gaps on the right and at the
    // bottom so that its tile has that size in the output's top-left corner.
    bool Resize(int width, int height, CWindowPlace& placed) override;
    bool Tile(bool tiled, CWindowPlace& placed) override;
    bool WindowSize(int& width, int& height) override {
        return IpcWindowSize(Ipc(), width, height);
    }

  private:
    // Whether sway runs with a configuration of its user's rather than the tests' own.
    bool UserConfig() const { return start.size() > 1; }
    // Whether sway's bars have taken their place: where its configuration has any, each
    // workspace is shorter than its output. That holds for a docked bar, as Debian's
    // configuration has; a bar that keeps no room (hidden or overlaid) would never satisfy it.
    bool BarsPlaced() const;
    // The X display of sway's XWayland, which sway's lock file names; "" where there is none.
    std::string XWaylandDisplay() const;
    // The whole output, as grim reads it.
    bool Shot(CImage& image);
    // Sends command to sway; false when sway refused it.
    bool Swaymsg(const std::string& command);
    // The program's window as sway's IPC names it.
    STiledWindow Ipc() const;

    std::vector<std::string> start;
    std::string output;  // sway's command for the monitor, or ""
    int scale = 1;       // the output's scale
    const Through through;
    std::string xDisplay;
    CSessionDir session;
    CProcess sway;
    CPicturePlace place;
    std::string runtimeDir;
    std::string socket;     // the Wayland display, e.g. wayland-1
    std::string ipcSocket;  // sway's IPC socket, for swaymsg
    int programPid = -1;
    // Once tiled or floated back, the window is read where the screen shows it.
    bool screenRead = false;
};
