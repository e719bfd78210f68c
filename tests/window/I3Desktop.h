#pragma once

#include <string>
#include <vector>

#include "TilingIpc.h"
#include "WindowManagerDesktop.h"

// i3, the tiling window manager, on an Xvfb with Debian's own configuration: it floats the
// program's window, whose size is fixed, with a title bar that has the title at its left end.
// i3-msg tiles the window into other sizes, as its user would.
class CI3Desktop : public CWindowManagerDesktop {
  public:
    CI3Desktop() : CWindowManagerDesktop({"i3"}, CloseBy::WindowList, true) {}

    std::string Missing() const override {
        const std::string missing = CWindowManagerDesktop::Missing();
        return missing.empty() ? FirstMissing({"i3-msg", "python3"}) : missing;
    }
    // A new program's window floats, whatever the last one's was.
    bool WaitForDrawn(const CProcess& program, double timeoutSeconds) override {
        screenRead = false;
        return CWindowManagerDesktop::WaitForDrawn(program, timeoutSeconds);
    }
    bool Read(CImage& image) override;
    bool Resize(int width, int height, CWindowPlace& placed) override;
    bool Tile(bool tiled, CWindowPlace& placed) override {
        screenRead = true;
        return IpcSetTiled(Ipc(), tiled, placed);
    }
    bool WindowSize(int& width, int& height) override {
        return IpcWindowSize(Ipc(), width, height);
    }
    bool TitleAtLeft() const override { return true; }

  protected:
    bool PrepareSession(const CSessionDir& session, std::vector<std::string>& command) override;

  private:
    // The program's window as i3's IPC names it.
    STiledWindow Ipc();

    // Once tiled (or floated back), the window is read where the screen shows it, whatever its
    // size. The desktop serves the tests one after another, so this is the last window's.
    bool screenRead = false;
};
