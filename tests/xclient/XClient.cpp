/*
 * Talks to an X server over one Xlib connection to find a program's window by title, read pixels
 * back from it or from the screen, and send it input or close requests. Callers usually start with
 * a search, which walks the window tree, and pass the window it returns to the other methods.
 * Pixel reads end in one routine that fills a CImage, and both close requests go through one
 * sender. That sender relies on a process-wide error counter, since X reports a failed request
 * later than the call that made it.
 */
#include "XClient.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "harness/Clock.h"

namespace {

// A window may disappear between our query and our request; that is an answer, not a crash.
// The errors are counted, for the requests that must know whether they reached their window.
int errors = 0;

// Xlib's default handler ends the process on a protocol error, so this one has to be installed
// before any request that may name a vanished window. Xlib ignores the value returned.
int CountErrors(Display*, XErrorEvent*) {
    errors++;
    return 0;
}

}  // namespace

CXClient::CXClient(const std::string& name)
    : display(XOpenDisplay(name.empty() ? nullptr : name.c_str())) {
    // The handler belongs to the process, not to this display, so every connection adds to the
    // same counter.
    XSetErrorHandler(CountErrors);
}

CXClient::~CXClient() {
    if (display != nullptr)
        XCloseDisplay(display);
}

std::string CXClient::Title(Window window) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

Window CXClient::Find(const std::string& title) {
    return FindBelow(DefaultRootWindow(display), title);
}

// Searches depth first and does not test parent itself. XQueryTree lists siblings from bottom to
// top, so among siblings with the same title the lowest in the stack wins.
Window CXClient::FindBelow(Window parent, const std::string& title) {
    Window root, above;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &above, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; i++) {
        XWindowAttributes attributes;
        // Skipping an unviewable child skips its whole subtree, and loses nothing: a window is
        // viewable only when all its ancestors are mapped.
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        // A window manager's frame may carry its window's title too (mutter 44 and later): the
        // program's window is then the one inside it.
        found = FindBelow(children[i], title);
        if (found == 0 && Title(children[i]) == title)
            found = children[i];
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// The title is looked up again in each round, so a window that is replaced meanwhile is still
// found. The deadline is checked after the attempt, so even a timeout of 0 makes one full try.
Window CXClient::WaitForDrawn(const std::string& title, double timeoutSeconds) {
    const double end = Seconds() + timeoutSeconds;
    CImage image;
    for (;;) {
        const Window window = Find(title);
        if (window != 0 && Read(window, image) && RowIsProgramDrawn(image, 0))
            return window;
        if (Seconds() > end)
            return 0;
        Pause();
    }
}

bool CXClient::Size(Window window, int& width, int& height) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool CXClient::SizeLimits(Window window, int& minWidth, int& minHeight, int& maxWidth,
                          int& maxHeight) {
    XSizeHints hints = {};
    long supplied = 0;
    if (!XGetWMNormalHints(display, window, &hints, &supplied))
        return false;
    // A hint field has meaning only when its flag is set, so an unset limit becomes 0 whatever the
    // field holds.
    minWidth = hints.flags & PMinSize ? hints.min_width : 0;
    minHeight = hints.flags & PMinSize ? hints.min_height : 0;
    maxWidth = hints.flags & PMaxSize ? hints.max_width : 0;
    maxHeight = hints.flags & PMaxSize ? hints.max_height : 0;
    return true;
}

// Size and pixels are two separate requests. If the window shrinks in between, the rectangle no
// longer fits inside it, XGetImage fails and the result is false.
bool CXClient::Read(Window window, CImage& image) {
    int width, height;
    return Size(window, width, height) && ReadArea(window, 0, 0, width, height, image);
}

bool CXClient::ReadScreen(int x, int y, int width, int height, CImage& image) {
    return ReadArea(DefaultRootWindow(display), x, y, width, height, image);
}

bool CXClient::ReadScreen(CImage& image) {
    const Screen* screen = DefaultScreenOfDisplay(display);
    return ReadScreen(0, 0, screen->width, screen->height, image);
}

// On failure image keeps its earlier contents, because it is resized only once the pixels have
// arrived.
bool CXClient::ReadArea(Drawable drawable, int x, int y, int width, int height, CImage& image) {
    XImage* read = XGetImage(display, drawable, x, y, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (read == nullptr)
        return false;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; row++) {
        for (int column = 0; column < width; column++) {
            // Pixels are stored row by row: at width 800, row 2 and column 5 land at index 1605.
            // The mask drops whatever lies above the low 24 bits, so 0xFF606060 becomes 0x606060.
            image.rgb[static_cast<size_t>(row) * width + column] =
                static_cast<uint32_t>(XGetPixel(read, column, row)) & 0xFFFFFF;
        }
    }
    XDestroyImage(read);
    return true;
}

// The selection's name ends in the screen number, so screen 0 gives _NET_WM_CM_S0.
bool CXClient::HasCompositor() {
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
}

Window CXClient::RootWindowProperty(const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = 0;
    // The length of 1 counts 32-bit units, enough for one window id. A property of another type
    // yields a count of 0. Xlib hands back format 32 data as an array of longs, hence the cast to
    // Window below.
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False),
                           0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        count == 1 && format == 32) {
        found = *reinterpret_cast<Window*>(data);
    }
    if (data != nullptr)
        XFree(data);
    return found;
}

// Climbs one parent at a time until the parent is the root. A window without a frame is its own
// top level, and 0 means that a window on the way has gone.
Window CXClient::TopLevel(Window window) {
    for (;;) {
        Window root, parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return 0;
        if (children != nullptr)
            XFree(children);
        if (parent == root)
            return window;
        window = parent;
    }
}

// The window's y offset within its frame is the height of the strip: a window 30 pixels down in a
// frame 800 wide gives an 800 x 30 image.
bool CXClient::ReadFrameTop(Window window, CImage& image) {
    const Window frame = TopLevel(window);
    int width = 0, height = 0, x = 0, y = 0;
    Window child;
    if (frame == 0 || frame == window || !Size(frame, width, height) ||
        !XTranslateCoordinates(display, window, frame, 0, 0, &x, &y, &child) || y <= 0) {
        return false;
    }
    return ReadArea(frame, 0, 0, width, y, image);
}

bool CXClient::WaitComplete(Window window, CImage& image, double timeoutSeconds) {
    // The leading :: picks the free function; without it the name would resolve to this member.
    return ::WaitComplete([&](CImage& read) { return Read(window, read); }, image, timeoutSeconds);
}

bool CXClient::SendMessage(Window target, Window window, const char* type, long first, long second,
                           long mask) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    // A window that has gone answers with an error, which only a round trip brings back.
    const int before = errors;
    const Status sent = XSendEvent(display, target, False, mask, &event);
    // XSync returns only after the server has handled the event and any error has passed through
    // the handler, so the counter can be compared right away.
    XSync(display, False);
    return sent != 0 && errors == before;
}

bool CXClient::SendClose(Window window) {
    return SendMessage(window, window, "WM_PROTOCOLS",
                       static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False)),
                       CurrentTime, NoEventMask);
}

bool CXClient::RequestClose(Window window) {
    // The request goes to the root window, which is always there: the window must be there too,
    // or the window manager ignores the request and nothing says so.
    int width = 0, height = 0;
    if (!Size(window, width, height))
        return false;
    // Source 2: from a pager, the user's own request.
    return SendMessage(DefaultRootWindow(display), window, "_NET_CLOSE_WINDOW", CurrentTime, 2,
                       SubstructureRedirectMask | SubstructureNotifyMask);
}

void CXClient::MovePointer(Window window, int x, int y) {
    // With no source window the pointer moves wherever it was, and x and y count from the window's
    // top-left corner.
    XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
    XFlush(display);
}

void CXClient::SendKey(Window window) {
    XEvent event = {};
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, XK_a);
    event.xkey.type = KeyPress;
    // One event structure serves both halves, with only its type changed between them. Nothing
    // here waits for an answer, so a vanished window goes unreported.
    XSendEvent(display, window, True, KeyPressMask, &event);
    event.xkey.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, &event);
    XFlush(display);
}

Window CXClient::MapOver(Window window, int x, int y, int width, int height) {
    int rootX = 0, rootY = 0;
    Window child;
    // The cover is a child of the root, so its position must be in root coordinates: (10, 20)
    // inside a window whose origin is at (100, 50) becomes (110, 70).
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY,
                          &child);
    XSetWindowAttributes attributes = {};
    // Override-redirect makes the server map the window directly, without handing the request to a
    // window manager that could frame or move it.
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    const Window cover = XCreateWindow(display, DefaultRootWindow(display), rootX, rootY,
                                       static_cast<unsigned>(width), static_cast<unsigned>(height),
                                       0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    return cover;
}

void CXClient::Unmap(Window cover) {
    // The cover is destroyed, not just hidden, so its id must not be used afterwards.
    XDestroyWindow(display, cover);
    XSync(display, False);
}
