#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Process.h"
#include "harness/Clock.h"
#include "harness/Image.h"

// A desktop that the real program runs on, as its user would meet it: a display server started
// for the tests and killed with them, a way to see the program's window drawn, to read its
// pixels back and to send the desktop's own close request. The tests are written once against
// this interface and run on every desktop.
class CDesktop {
  public:
    virtual ~CDesktop() = default;

    // The tool this desktop needs that the machine lacks, or "" when it has them all; a test on
    // a desktop with something missing is skipped with that reason.
    virtual std::string Missing() const { return ""; }
    // Starts the display server; false when it did not come up.
    virtual bool Start() = 0;
    // Whether the program runs under an emulator here (Wine, qemu-user): nothing of the host's
    // may then be preloaded into it.
    virtual bool Emulated() const { return false; }
    // The command line that runs program here.
    virtual std::vector<std::string> Command(const std::string& program) const { return {program}; }
    // The environment the program gets here, on top of the tests' own.
    virtual CProcess::Env Environment() const = 0;
    // Waits until the program's window shows its top row drawn, and takes it as the window that
    // Read and Close act on.
    virtual bool WaitForDrawn(const CProcess& program, double timeoutSeconds) = 0;
    // The window's pixels; false when it is gone.
    virtual bool Read(CImage& image) = 0;
    // The desktop's close request, as a user's click on the close button sends it.
    virtual void Close() = 0;
    // Lays a window of the tests' own over the rectangle of the program's window at (x, y), and
    // takes it away again; false where the desktop offers no means to.
    virtual bool Cover(int, int, int, int) { return false; }
    virtual void Uncover() {}

    // Reads until the picture is complete, for up to timeoutSeconds.
    bool WaitComplete(CImage& image, double timeoutSeconds);
};

// The first of tools that is not an executable on PATH, or "".
std::string FirstMissing(const std::vector<std::string>& tools);

// Makes the desktop named "x11" (Xvfb), "wayland" (a headless sway), "wine" (the Windows
// executable under Wine on an Xvfb) or "foreign" (another architecture's build under qemu-user
// on an Xvfb); null for any other name.
std::unique_ptr<CDesktop> MakeDesktop(const std::string& name);
