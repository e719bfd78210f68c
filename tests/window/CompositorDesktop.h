#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Desktop.h"
#include "xclient/XClient.h"

// The value that follows option in arguments, or "".
std::string OptionValue(const std::vector<std::string>& arguments, const std::string& option);

// A full desktop's Wayland compositor (GNOME Shell, KWin), headless, with XWayland beside it,
// as the desktop's user, on a session bus of its own. The program runs natively on Wayland or,
// as an X11 program, through XWayland. The desktop's own services read the program's window
// back and close it; the tests reach them over the session bus through desktop_bus.py.
class CCompositorDesktop : public CDesktop {
  public:
    // command starts the compositor.
    CCompositorDesktop(Through through, std::vector<std::string> command)
        : through(through), command(std::move(command)) {}

    std::string Missing() const override;
    bool Start() override;
    bool Alive() override { return compositor.Running(); }
    CProcess::Env Environment() const override;
    bool WaitForDrawn(const CProcess& program, double timeoutSeconds) override;
    bool Read(CImage& image) override;
    bool ReadTitleBar(std::string& title, CImage& bar) override;
    // The first title that the desktop's window search finds for the program's, or "".
    std::string ListedTitle() override;
    // The size of the program's window without its frame, as the desktop's scripting tells it.
    bool WindowSize(int& width, int& height) override;
    // The close passes through the compositor's services: 0.1-0.3 s here, 1.26 s once while a
    // compiler held both cores.
    double CloseBudget() const override { return 2.0; }
    double SlowestAnswer(std::string& question) const override {
        question = slowestQuestion;
        return slowest;
    }

  protected:
    // The tools the compositor needs.
    virtual std::vector<std::string> Tools() const = 0;
    // What the compositor's environment adds to the session's.
    virtual CProcess::Env CompositorEnvironment() const { return {}; }
    // Prepares the session folder before the compositor starts; false on failure.
    virtual bool Prepare() { return true; }
    // Waits until the compositor answers on the bus and shows its desktop; false when it does not.
    virtual bool Ready(double timeoutSeconds) = 0;
    // The desktop_bus.py commands that read the focused window, and the window with its title
    // bar or the screen around it.
    virtual std::vector<std::string> WindowShot() const = 0;
    virtual std::vector<std::string> FramedShot() const = 0;
    // The desktop_bus.py command that lists the titles of the program's windows, one a line.
    virtual std::vector<std::string> TitlesCommand() const = 0;
    // The desktop_bus.py command that tells the program's window's width and height, or "x11"
    // for an X window whose size XWayland tells.
    virtual std::vector<std::string> SizeCommand() const = 0;

    // Asks the desktop's desktop_bus.py helper to carry out command; true when it did, with its
    // answer in answer.
    bool Ask(const std::vector<std::string>& command, std::string* answer = nullptr);
    bool BusShot(const std::vector<std::string>& arguments, CImage& image);
    CProcess::Env SessionEnvironment() const;
    const std::string& Dir() const { return session.Path(); }
    bool SessionOwn(const std::string& file) const { return session.Own(file); }
    // Waits until each of these names has an owner on the session bus.
    bool WaitForNames(const std::vector<std::string>& names, double timeoutSeconds);

  private:
    bool StartBus();
    bool WaitForXWayland(double timeoutSeconds);
    // The focused window as the desktop reads it, frame and all where it gives that.
    bool Shot(CImage& image);

  protected:
    // A connection to XWayland with its cookie.
    std::unique_ptr<CXClient> XWaylandClient() const;
    // The display and the cookie of the compositor's XWayland where the compositor names them,
    // on XWayland's command line; false while it names neither.
    virtual bool NameXWayland(std::string& display, std::string& authority) const;
    // The command line of the compositor's process of that name (in its process group), or none.
    std::vector<std::string> ArgumentsOfProcess(const std::string& name) const;

    const Through through;

  private:
    const std::vector<std::string> command;
    CSessionDir session;
    CProcess bus;
    CProcess compositor;
    CProcess helper;
    double slowest = 0;
    std::string slowestQuestion;
    std::string busAddress;
    std::string xDisplay;
    std::string xAuthority;
    CPicturePlace place;
};
