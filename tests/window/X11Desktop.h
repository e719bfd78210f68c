#pragma once

#include "Desktop.h"
#include "xclient/XClient.h"

// An X11 desktop: Xvfb with GLX, so that Mesa gives SDL an accelerated OpenGL renderer, and no
// window manager; the window is found by its title and closed with WM_DELETE_WINDOW.
class CX11Desktop : public CDesktop {
  public:
    bool Start() override;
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

    // For what only X11 offers the tests: the window's properties and real pointer motion.
    CXClient& Client() { return *x; }
    Window ProgramWindow() const { return window; }
    const std::string& DisplayName() const { return display; }

  private:
    CProcess xvfb;
    std::string display;
    std::unique_ptr<CXClient> x;
    Window window = 0;
    Window cover = 0;
};

// The Windows executable under Wine, on an Xvfb: Wine makes the program's window an X window.
class CWineDesktop : public CX11Desktop {
  public:
    std::string Missing() const override { return FirstMissing({"wine"}); }
    bool Emulated() const override { return true; }
    std::vector<std::string> Command(const std::string& program) const override {
        return {"wine", program};
    }
    CProcess::Env Environment() const override;
    // Wine's own shutdown of a Windows process takes seconds after the program has returned.
    double CloseBudget() const override { return 5.0; }
};

// A build for another architecture (arm64), on an Xvfb, run under qemu-user with that
// architecture's packages as its root: NEWTON_FOREIGN_EMULATOR (qemu-aarch64) and
// NEWTON_FOREIGN_ROOT name them. Its SDL loads that architecture's Mesa, all of it emulated.
class CForeignDesktop : public CX11Desktop {
  public:
    std::string Missing() const override;
    bool Emulated() const override { return true; }
    std::vector<std::string> Command(const std::string& program) const override;
};
