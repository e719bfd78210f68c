/*
 * Drives one window over the i3/sway IPC by running command-line tools and parsing the text they
 * print. Changes go out through IpcCommand, and geometry comes back through IpcNode and
 * IpcWindowRect, so the functions that move the window send first and read the tree afterwards. No
 * state is kept between calls.
 */
#include "TilingIpc.h"

#include <sstream>

bool IpcCommand(const STiledWindow& window, const std::string& command) {
    std::vector<std::string> argv = window.tool;
    // Criterion and command form one argument, so the tool gets them as a single message.
    argv.push_back(window.criterion + " " + command);
    return RunTool(argv, window.env);
}

std::string IpcNode(const STiledWindow& window, const std::string& expression) {
    std::vector<std::string> getTree = window.tool;
    getTree.insert(getTree.end(), {"-t", "get_tree"});
    return TreeNode(getTree, window.env, window.key, window.value, expression);
}

bool IpcWindowRect(const STiledWindow& window, CWindowPlace& placed) {
    // The window's own rectangle within its container's, which holds the border and title.
    std::istringstream rect(
        IpcNode(window,
                "'%d %d %d %d' % (node['rect']['x'] + node['window_rect']['x'], "
                "node['rect']['y'] + node['window_rect']['y'], node['window_rect']['width'], "
                "node['window_rect']['height'])"));
    // An empty or short answer fails the extraction and so gives false.
    return static_cast<bool>(rect >> placed.left >> placed.top >> placed.width >> placed.height);
}

bool IpcWindowSize(const STiledWindow& window, int& width, int& height) {
    // A local place leaves width and height untouched on failure.
    CWindowPlace placed;
    if (!IpcWindowRect(window, placed))
        return false;
    width = placed.width;
    height = placed.height;
    return true;
}

bool IpcSetTiled(const STiledWindow& window, bool tiled, CWindowPlace& placed) {
    return IpcCommand(window, tiled ? "floating disable" : "floating enable") &&
           IpcWindowRect(window, placed);
}

bool IpcOutputSize(const STiledWindow& window, int& width, int& height) {
    // The last "sh" becomes $0, so "$@" expands to exactly the tool's own words. With no active
    // output, [0] raises and Python's exit status, the pipeline's, is nonzero.
    std::vector<std::string> command = {
        "sh", "-c",
        "\"$@\" -t get_outputs | python3 -c \"import json, sys; "
        "output = [o for o in json.load(sys.stdin) if o.get('active')][0]; "
        "print(output['rect']['width'], output['rect']['height'])\"",
        "sh"};
    command.insert(command.end(), window.tool.begin(), window.tool.end());
    CProcess outputs;
    if (!outputs.Start(command, window.env) || !outputs.ReadToEnd(10) || !outputs.Exited() ||
        outputs.ExitStatus() != 0) {
        return false;
    }
    std::istringstream size(outputs.Output());
    return static_cast<bool>(size >> width >> height);
}

bool IpcTile(const STiledWindow& window, int width, int height, CWindowPlace& placed) {
    int outputWidth = 0, outputHeight = 0;
    if (!IpcOutputSize(window, outputWidth, outputHeight))
        return false;
    int right = outputWidth - width, bottom = outputHeight - height;
    for (int attempt = 1; attempt <= 2; attempt++) {
        if (!IpcCommand(window, "floating disable; gaps right all set " + std::to_string(right) +
                                    "; gaps bottom all set " + std::to_string(bottom)) ||
            !IpcWindowRect(window, placed)) {
            return false;
        }
        // With 1920 wanted as 1280, right starts at 640; a window shown 1270 wide makes it 630 for
        // the second try.
        right -= width - placed.width;
        bottom -= height - placed.height;
    }
    // True means that both tries were carried out; the size reached is in placed.
    return true;
}
