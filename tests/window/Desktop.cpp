#include "Desktop.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "WaylandDesktop.h"
#include "X11Desktop.h"

bool CDesktop::WaitComplete(CImage& image, double timeoutSeconds) {
    return ::WaitComplete([this](CImage& read) { return Read(read); }, image, timeoutSeconds);
}

std::string FirstMissing(const std::vector<std::string>& tools) {
    const char* path = getenv("PATH");
    for (const std::string& tool : tools) {
        bool found = false;
        std::istringstream dirs(path != nullptr ? path : "");
        for (std::string dir; !found && std::getline(dirs, dir, ':');)
            found = access((dir + "/" + tool).c_str(), X_OK) == 0;
        if (!found)
            return tool;
    }
    return "";
}

std::unique_ptr<CDesktop> MakeDesktop(const std::string& name) {
    if (name == "x11")
        return std::make_unique<CX11Desktop>();
    if (name == "wayland")
        return std::make_unique<CWaylandDesktop>();
    if (name == "wine")
        return std::make_unique<CWineDesktop>();
    if (name == "foreign")
        return std::make_unique<CForeignDesktop>();
    return nullptr;
}
