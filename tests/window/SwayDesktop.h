#pragma once

#include <string>

#include "Desktop.h"

// sway, the Wayland desktop: headless (pixman renderer, no input devices) with its own runtime
// folder, run as an unprivileged user when the tests run as root, since sway refuses root. The
// program's window fills the one output, which grim reads back; swaymsg sends the close and
// tells the window's title.
class CSwayDesktop : public CDesktop {
  public:
    std::string Missing() const override {
        return FirstMissing({"sway", "swaymsg", "grim", "wtype"});
    }
    bool Start() override;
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

  private:
    // Sends command to sway for the program's window; false when sway refused it.
    bool SwayCommand(const std::string& command);
    // What the Python expression prints of the node of sway's tree that holds the program's
    // process (`node`), or "" where there is none.
    std::string ProgramNode(const std::string& expression);

    CSessionDir session;
    CProcess sway;
    std::string runtimeDir;
    std::string socket;     // the Wayland display, e.g. wayland-1
    std::string ipcSocket;  // sway's IPC socket, for swaymsg
    int programPid = -1;
};
