#pragma once

#include "CompositorDesktop.h"

// KDE Plasma on Wayland: KWin's virtual backend with its Breeze title bars. KWin's screenshot
// service reads the active window back, its "Window Close" shortcut (Alt+F4) closes it, and
// KRunner's window search tells its title. Without a GPU, Plasma 6 has no screenshot service:
// there the window counts as shown once the search finds it, and is not read.
class CKWinWaylandDesktop : public CCompositorDesktop {
  public:
    CKWinWaylandDesktop(Through through, std::vector<std::string> command, bool readable)
        : CCompositorDesktop(through, std::move(command)), readable(readable) {}
    bool WaitForDrawn(const CProcess& program, double timeoutSeconds) override;
    bool Read(CImage& image) override { return readable && CCompositorDesktop::Read(image); }
    bool Close(double& sent) override {
        sent = Seconds();
        return Ask({"kwin-close"});
    }

  protected:
    std::vector<std::string> Tools() const override {
        return {"kwin_wayland", "kwin_wayland_wrapper", "Xwayland"};
    }
    CProcess::Env CompositorEnvironment() const override;
    bool Prepare() override;
    bool Ready(double timeoutSeconds) override;
    std::vector<std::string> WindowShot() const override { return {"kwin-shot"}; }
    std::vector<std::string> FramedShot() const override { return {"kwin-shot", "frame"}; }
    // KRunner's search for a word of the title, as a user would type it; it answers with the
    // whole title of each window that it finds.
    std::vector<std::string> TitlesCommand() const override { return {"kwin-titles", "Newton"}; }
    std::vector<std::string> SizeCommand() const override { return {"kwin-size"}; }
    // KWin 6 starts XWayland only when the first X client connects, and names its display and
    // cookie on its own command line.
    bool NameXWayland(std::string& display, std::string& authority) const override;

  private:
    const bool readable;
};
