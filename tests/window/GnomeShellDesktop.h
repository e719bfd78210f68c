#pragma once

#include "CompositorDesktop.h"

// GNOME on Wayland: GNOME Shell headless on a virtual monitor. It needs a system bus, and gets a
// private one on which nothing can be started. GNOME Shell's screenshot service reads the
// focused window back (the whole screen for its title bar and for X windows) and its introspection
// tells the title; the overview it starts in is left through its own property. A Wayland window
// is closed as Alt+F4 and the overview close it (Meta.Window.delete, through GNOME Shell's Eval in
// unsafe mode); an X window as the window list closes it.
class CGnomeShellDesktop : public CCompositorDesktop {
  public:
    using CCompositorDesktop::CCompositorDesktop;
    bool Close(double& sent) override;

  protected:
    std::vector<std::string> Tools() const override { return {"gnome-shell", "Xwayland"}; }
    CProcess::Env CompositorEnvironment() const override;
    bool Prepare() override;
    bool Ready(double timeoutSeconds) override;
    // GNOME Shell 43 crashed now and then when asked for an X window alone: unless the window
    // is surely a Wayland one, the screen is read.
    std::vector<std::string> WindowShot() const override {
        return through == Through::Wayland ? std::vector<std::string>{"gnome-shot"} : FramedShot();
    }
    std::vector<std::string> FramedShot() const override { return {"gnome-shot", "frame"}; }
    std::vector<std::string> TitlesCommand() const override { return {"gnome-titles"}; }
    std::vector<std::string> SizeCommand() const override { return {"gnome-size"}; }

  private:
    CProcess systemBus;
};
