#include "Desktop.h"

#include <chrono>
#include <thread>

#include "WaylandDesktop.h"
#include "X11Desktop.h"

double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool CDesktop::WaitComplete(CImage& image, double timeoutSeconds) {
    const double end = Seconds() + timeoutSeconds;
    while (Read(image)) {
        if (image.IsComplete())
            return true;
        if (Seconds() > end)
            return false;
        Pause();
    }
    return false;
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
