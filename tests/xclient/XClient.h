#pragma once

#include <X11/Xlib.h>

#include <string>

#include "harness/Image.h"

// A connection to an X server, used as a user's window manager would: it finds a window by its
// title, reads it back, and asks it to close. X errors (a window that went away) are counted,
// not fatal: a close request that meets one fails.
class CXClient {
  public:
    // Connects to the named display (":1") or, with an empty name, to $DISPLAY.
    explicit CXClient(const std::string& display = "");
    ~CXClient();
    CXClient(const CXClient&) = delete;
    CXClient& operator=(const CXClient&) = delete;

    bool IsOpen() const { return display != nullptr; }

    // A viewable window with this title, or 0. Window managers put a program's window inside a
    // frame of their own, so the whole tree is searched.
    Window Find(const std::string& title);
    // Polls for such a window for up to timeoutSeconds; 0 when none showed. Only a window whose
    // top row is the program's drawing counts: SDL may replace its first window when it makes
    // the renderer, and the one that shows a picture is the one that stays. Not just a row that
    // is not black: under mutter 48 the window's top row showed its frame's grey before the
    // program's first frame.
    Window WaitForDrawn(const std::string& title, double timeoutSeconds);

    std::string Title(Window window);
    // Whether a window manager has announced itself on the root window.
    bool HasWindowManager() { return RootWindowProperty("_NET_SUPPORTING_WM_CHECK") != 0; }
    // Whether a compositing manager holds the screen's _NET_WM_CM_S selection: it composites.
    bool HasCompositor();
    // The window's ancestor that is a child of the root: the frame a window manager made.
    Window TopLevel(Window window);
    // The part of the window's frame above it (its title bar); false when it has none.
    bool ReadFrameTop(Window window, CImage& image);
    bool Size(Window window, int& width, int& height);
    // The smallest and largest sizes the window asks a window manager to keep it between (its
    // WM_NORMAL_HINTS), 0 for a limit it does not set; false when it has no such hints.
    bool SizeLimits(Window window, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight);
    // Reads the window's pixels; false when the window is gone. Under a compositing window
    // manager these are the window's own, which no other window ever covers.
    bool Read(Window window, CImage& image);
    // Reads what the screen shows, in a rectangle or whole: under a compositing window manager
    // the composited picture, with whatever lies over the window.
    bool ReadScreen(int x, int y, int width, int height, CImage& image);
    bool ReadScreen(CImage& image);
    // Reads until the picture is complete, for up to timeoutSeconds.
    bool WaitComplete(Window window, CImage& image, double timeoutSeconds);

    // WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager sends when the user closes a window.
    // Both senders return whether the event went out to a window that is there.
    bool SendClose(Window window);
    // _NET_CLOSE_WINDOW to the root window: what a desktop's window list or overview asks of the
    // window manager when the user closes a window there; the window manager then sends
    // WM_DELETE_WINDOW.
    bool RequestClose(Window window);
    // Real pointer motion: moves the pointer to (x, y) inside the window.
    void MovePointer(Window window, int x, int y);
    // A synthetic key press and release.
    void SendKey(Window window);
    // Maps a white window of our own over window, with its top-left corner at (x, y) inside it,
    // as another program's window would lie over it; no window manager is needed. Returns it.
    Window MapOver(Window window, int x, int y, int width, int height);
    // Takes such a window away again, leaving what lay under it for its owner to repaint.
    void Unmap(Window cover);

  private:
    Window FindBelow(Window parent, const std::string& title);
    // Sends a 32-bit client message about window, with two data words, to target.
    bool SendMessage(Window target, Window window, const char* type, long first, long second,
                     long mask);
    // The window that a property of the root window names, or 0.
    Window RootWindowProperty(const char* name);
    // Reads a rectangle of drawable into image.
    bool ReadArea(Drawable drawable, int x, int y, int width, int height, CImage& image);

    Display* display;
};
