#include "Desktop.h"

#include "WaylandDesktop.h"
#include "X11Desktop.h"

bool CDesktop::WaitComplete(CImage& image, double timeoutSeconds) {
    return ::WaitComplete([this](CImage& read) { return Read(read); }, image, timeoutSeconds);
}

std::unique_ptr<CDesktop> MakeDesktop(const std::string& name) {
    if (name == "x11")
        return std::make_unique<CX11Desktop>();
    if (name == "wayland")
        return std::make_unique<CWaylandDesktop>();
    if (name == "wine")
        return std::make_unique<CWineDesktop>();
    return nullptr;
}
