#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Process.h"
#include "harness/Clock.h"
#include "harness/Image.h"

// Where a desktop placed the program's window on its screen, and how large it made it.
struct CWindowPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// How the program meets a Wayland compositor (the table's program column): natively on Wayland,
// through its XWayland, or as in a user's session, both displays set and the driver left to SDL.
enum class Through { Wayland, XWayland, Session };

// What a compositor offers its clients: its runtime folder, its Wayland socket, its XWayland's
// display and that display's cookie ("" where there is none).
struct SDisplays {
    std::string runtimeDir;
    std::string wayland;
    std::string x;
    std::string xAuthority;
};

// The program's environment on a compositor: natively or through XWayland, that display alone
// and its driver named, so that no fallback to the other can pass; in the session, both displays
// and no driver, SDL choosing as in a user's session. With bothDisplays, the other display stays
// set beside the named driver too, as in a user's session (GNOME Shell, KWin).
CProcess::Env ProgramEnvironment(Through through, const SDisplays& displays,
                                 bool bothDisplays = false);

// A desktop that the real program runs on, as its user would meet it: a display server started
// for the tests and killed with them, a way to see the program's window drawn, to read its
// pixels back and to send the desktop's own close request. The tests are written once against
// this interface; the table of desktops (window/desktops.txt) says which run where.
class CXvfbDesktop;

class CDesktop {
  public:
    virtual ~CDesktop() = default;

    // The X server of the tests' own whose client the program is, for what only X11 offers the
    // tests (the window's properties, real pointer motion); null where the program is not one.
    virtual CXvfbDesktop* OwnXServer() { return nullptr; }

    // The tool this desktop needs that the machine lacks, or "" when it has them all; a test on
    // a desktop with something missing is skipped with that reason.
    virtual std::string Missing() const { return ""; }
    // Starts the display server; false when it did not come up.
    virtual bool Start() = 0;
    // Whether the display server and the desktop's own processes started with it still run: a
    // window that does not show may be a desktop's crash, not the program's fault.
    virtual bool Alive() { return true; }
    // Runs the program under an emulator: the command line that comes before its own (Wine's,
    // or qemu-user's for another architecture's build).
    void EmulateWith(std::vector<std::string> prefix) { emulator = std::move(prefix); }
    // Whether the program runs under an emulator here: nothing of the host's may then be
    // preloaded into it.
    bool Emulated() const { return !emulator.empty(); }
    // The command line that runs program here.
    std::vector<std::string> Command(const std::string& program) const;
    // The environment the program gets here, on top of the tests' own.
    virtual CProcess::Env Environment() const = 0;
    // Waits until the program's window shows its top row drawn, and takes it as the window that
    // Read and Close act on; where the window cannot be read back, until the desktop lists it.
    virtual bool WaitForDrawn(const CProcess& program, double timeoutSeconds) = 0;
    // The window's pixels; false when it is gone.
    virtual bool Read(CImage& image) = 0;
    // Sends the desktop's own close request, as its user would (a key, the title bar's button,
    // the window list); sent is then when the request left, from which the program's end is
    // timed. False when the desktop could not send it.
    virtual bool Close(double& sent) = 0;
    // How long the program may take to end after the request left: it answers within a row
    // (a few ms), then its process ends.
    virtual double CloseBudget() const { return 1.0; }
    // Lays a window of the tests' own over the rectangle of the program's window at (x, y), and
    // takes it away again; false where the desktop offers no means to. Read then shows what the
    // screen shows: the cover while it lies there, and afterwards whatever the program
    // repainted.
    virtual bool Cover(int, int, int, int) { return false; }
    virtual void Uncover() {}
    // Types count keys into the program's window, as its user at the keyboard would; false where
    // the desktop offers no means to.
    virtual bool TypeKeys(int) { return false; }
    // Gives the program's window another size, as a tiling desktop or its user at the mouse
    // would, and tells where and how large the desktop then made it (it may keep a fixed size);
    // false where the desktop offers no means to. Read then shows the screen.
    virtual bool Resize(int, int, CWindowPlace&) { return false; }
    // Tiles the program's window beside the others (tiled) or floats it back (not), as a tiling
    // desktop's user toggles it, and tells where and how large the desktop then shows it; false
    // where the desktop offers no means to. Read then shows the screen.
    virtual bool Tile(bool, CWindowPlace&) { return false; }
    // The title the window's title bar shows and the bar as it appears on the screen; false
    // where the desktop draws none.
    virtual bool ReadTitleBar(std::string&, CImage&) { return false; }
    // Whether the bar draws the title at its left end (i3) rather than in its middle.
    virtual bool TitleAtLeft() const { return false; }
    // The title that the desktop lists for the program's window (in its window list or search),
    // or "" where it lists none.
    virtual std::string ListedTitle() { return ""; }
    // The listed title, asked again until the desktop lists one, for up to timeoutSeconds: a
    // desktop may drop the window from its list for a moment (SDL maps a new X window as it
    // makes its renderer, and KWin listed neither for up to 0.3 s under load), or be too slow to
    // answer one question. "" when it listed none all that time; a title listed is never waited
    // past, so that another title fails at once.
    std::string ListedTitleWithin(double timeoutSeconds);
    // The size of the program's window (its own pixels, no frame) as the desktop tells it; false
    // where it cannot tell.
    virtual bool WindowSize(int&, int&) { return false; }

    // Reads until the picture is complete, for up to timeoutSeconds.
    bool WaitComplete(CImage& image, double timeoutSeconds);

    // The longest that the desktop's services took to answer one question so far, in seconds,
    // and the question; 0 where the tests ask it none. The machine's load shows here first.
    virtual double SlowestAnswer(std::string&) const { return 0; }

    // The title of the window that WaitForDrawn looks for, on desktops that find it by its
    // title: the program's, or that of a window of the tests' own.
    virtual void LookFor(const std::string& title) { lookFor = title; }

  protected:
    std::string lookFor = "Newton fractal";

  private:
    std::vector<std::string> emulator;
};

// The first of tools that is not an executable on PATH, or "".
std::string FirstMissing(const std::vector<std::string>& tools);

// A private folder for a desktop's session (runtime files, home, caches), mode 0700 and owned by
// the user the desktop runs as; removed with it.
class CSessionDir {
  public:
    ~CSessionDir();
    bool Make(const std::string& name);
    // Gives a file made in it to the desktop's user.
    bool Own(const std::string& file) const;
    // Copies the file from into it at the relative path to, with the folders on the way: all the
    // desktop user's. Returns the copy's path, or "" when it could not be made.
    std::string Copy(const std::string& from, const std::string& to) const;
    const std::string& Path() const { return path; }

  private:
    std::string path;
};

// The command as the desktop's user runs it: unchanged, or, when the tests run as root, as the
// unprivileged user nobody (compositors refuse root or need not have it); root still reaches
// their sockets.
std::vector<std::string> AsDesktopUser(std::vector<std::string> command);

// The name of the first entry of dir of that type whose name starts with prefix and ends with
// suffix, or "": what a compositor made in its runtime folder (sockets, X authority files).
std::string FindInDir(const std::string& dir, const std::string& prefix, const std::string& suffix,
                      std::filesystem::file_type type);

// Lets the tests' user into the X display of a compositor's XWayland, which takes no cookie and
// lets in only the desktop's user (labwc's, Weston's); true when xhost could.
bool LetTestsUserIn(const std::string& display);

// What the Python expression prints of the node of an i3-style tree of windows (i3's or sway's,
// as the command getTree prints it) whose field key holds value (`node` in the expression), or
// "" where there is none.
std::string TreeNode(const std::vector<std::string>& getTree, const CProcess::Env& env,
                     const std::string& key, long value, const std::string& expression);

// Finds where the picture's top row, as the program draws it first, lies in a shot of the screen
// or of a framed window; false when it is nowhere. Only that row, not any row of the picture's
// colours, places it: black is one of them.
bool FindPictureTop(const CImage& shot, int& left, int& top);
// Where the picture lies in a desktop's shots of its screen or window, which a desktop reads back
// from: found once two shots in a row show its top row in the same place (a desktop may still be
// placing the window, fading it in, or showing the last run's window as it fades out).
struct CPicturePlace {
    int left = 0;
    int top = 0;

    // Takes shots until the picture is placed, for up to timeoutSeconds; false when it is not.
    bool WaitUntilSteady(const std::function<bool(CImage&)>& shot, double timeoutSeconds);
    // The picture as shot shows it there; false where the shot does not reach it, or where its
    // first row, drawn before the window was found, is not the program's: the window is gone.
    bool Cut(const CImage& shot, CImage& image) const;
};

// The environment of a headless wlroots compositor (sway, labwc) with its runtime folder: no
// GPU (pixman), no input devices, and no display of the tests' own.
CProcess::Env HeadlessWlrootsEnvironment(const std::string& runtimeDir);

// Reads a binary PPM into image; false when it is none.
bool ParsePpm(const std::string& ppm, CImage& image);
// Runs command, waits up to timeoutSeconds, and reads the binary PPM it writes on standard output
// into image; false when it fails or writes none.
bool ReadPpmFrom(const std::vector<std::string>& command, const CProcess::Env& env,
                 double timeoutSeconds, CImage& image);

// Makes the desktop of that name in the table of desktops (window/desktops.txt); null for a
// name that it lacks.
std::unique_ptr<CDesktop> MakeDesktop(const std::string& name);
// Makes that desktop and starts it; null when it lacks the name or the desktop did not start
// twice. A desktop that did not start goes, with all its processes, and a new one starts once
// more: GNOME Shell 43 stalled now and then before its start-up was complete (no overview, no
// "GNOME Shell started" line for 20 s), once in the tests and once in the benchmarks.
std::unique_ptr<CDesktop> StartedDesktop(const std::string& name);
