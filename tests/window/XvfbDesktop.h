#pragma once

#include "Desktop.h"
#include "xclient/XClient.h"

// An X11 desktop: Xvfb with GLX, so that Mesa gives SDL an accelerated OpenGL renderer, and no
// window manager; the window is found by its title and closed with WM_DELETE_WINDOW.
class CXvfbDesktop : public CDesktop {
  public:
    bool Start() override;
    bool Alive() override { return xvfb.Running(); }
    CProcess::Env Environment() const override;
    bool WaitForDrawn(const CProcess& program, double timeoutSeconds) override;
    bool Read(CImage& image) override { return x->Read(window, image); }
    bool Close(double& sent) override {
        sent = Seconds();
        return x->SendClose(window);
    }
    bool Cover(int left, int top, int width, int height) override {
        cover = x->MapOver(window, left, top, width, height);
        return cover != 0;
    }
    void Uncover() override { x->Unmap(cover); }
    bool TypeKeys(int count) override {
        for (int i = 0; i < count; i++)
            x->SendKey(window);
        return true;
    }

    CXvfbDesktop* OwnXServer() override { return this; }
    CXClient& Client() { return *x; }
    Window ProgramWindow() const { return window; }
    const std::string& DisplayName() const { return display; }

  protected:
    // Runs xdotool on this X server with these arguments; true when it ended with status 0.
    bool XDoTool(std::vector<std::string> arguments);

  private:
    CProcess xvfb;
    std::string display;
    std::unique_ptr<CXClient> x;
    Window window = 0;
    Window cover = 0;
};
