#pragma once

#include <string>
#include <vector>

#include "Desktop.h"
#include "Process.h"

// The program's window as the IPC that i3 and sway share sees it (i3-msg, swaymsg): how to reach
// the desktop, and how its commands and its tree of windows name the window.
struct STiledWindow {
    std::vector<std::string> tool;  // i3-msg, or swaymsg -s SOCKET
    CProcess::Env env;              // the tool's environment
    std::string criterion;          // [id=X WINDOW] or [pid=PID]
    std::string key;                // the tree's field that holds the same: window or pid
    long value = 0;
};

// Sends command for the window; false when the desktop refused it.
bool IpcCommand(const STiledWindow& window, const std::string& command);
// What the Python expression prints of the window's node in the tree (`node`), or "".
std::string IpcNode(const STiledWindow& window, const std::string& expression);
// Where the desktop shows the window's own pixels and how large, as the tree tells.
bool IpcWindowRect(const STiledWindow& window, CWindowPlace& placed);
// The size of the window's own pixels, as the tree tells.
bool IpcWindowSize(const STiledWindow& window, int& width, int& height);
// Tiles the window (tiled) or floats it back, and tells where it then lies.
bool IpcSetTiled(const STiledWindow& window, bool tiled, CWindowPlace& placed);
// The size of the desktop's first active output, as it tells.
bool IpcOutputSize(const STiledWindow& window, int& width, int& height);
// Tiles the window, alone on its output, at width x height: gaps at the right and the bottom
// leave it that much, the second try taking out of them what the desktop adds (a status bar, the
// title bar, the border). placed is where it then lies.
bool IpcTile(const STiledWindow& window, int width, int height, CWindowPlace& placed);
