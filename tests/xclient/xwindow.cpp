// xwindow TITLE TIMEOUT ACTION...: drives a window on $DISPLAY as a user would.
//   wait        wait until the window shows a complete picture (its bottom row has no black)
//   save FILE   write the window's pixels to a PNG file and print its path
//   close       send the close request (WM_DELETE_WINDOW)
// Exits 1 with a message on standard error when the window does not show or an action fails.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "XClient.h"

int main(int argc, char* argv[]) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s TITLE TIMEOUT_SECONDS wait|save FILE|close...\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const double timeout = atof(argv[2]);
    CXClient x;
    if (!x.IsOpen()) {
        fprintf(stderr, "xwindow: cannot open the display\n");
        return 1;
    }
    const Window window = x.WaitForDrawn(title, timeout);
    if (window == 0) {
        fprintf(stderr, "xwindow: no window titled \"%s\" drawn within %g s\n", title.c_str(),
                timeout);
        return 1;
    }
    CImage image;
    for (int i = 3; i < argc; i++) {
        const std::string action = argv[i];
        if (action == "wait") {
            if (!x.WaitComplete(window, image, timeout)) {
                fprintf(stderr, "xwindow: the picture was not complete within %g s\n", timeout);
                return 1;
            }
        } else if (action == "save" && i + 1 < argc) {
            const std::string path = argv[++i];
            if (!x.Read(window, image) || !SavePng(image, path)) {
                fprintf(stderr, "xwindow: cannot save the window to %s\n", path.c_str());
                return 1;
            }
            printf("%s\n", path.c_str());
        } else if (action == "close") {
            x.SendClose(window);
        } else {
            fprintf(stderr, "xwindow: unknown action %s\n", action.c_str());
            return 2;
        }
    }
    return 0;
}
