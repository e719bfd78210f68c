#include "harness/Image.h"

#include "harness/Clock.h"

bool CImage::RowIsBlack(int y) const {
    for (int x = 0; x < width; x++) {
        if (At(x, y) != 0)
            return false;
    }
    return true;
}

bool CImage::HasBlack(int y) const {
    for (int x = 0; x < width; x++) {
        if (At(x, y) == 0)
            return true;
    }
    return false;
}

bool WaitComplete(const std::function<bool(CImage&)>& read, CImage& image, double timeoutSeconds) {
    const double end = Seconds() + timeoutSeconds;
    while (read(image)) {
        if (image.IsComplete())
            return true;
        if (Seconds() > end)
            return false;
        Pause();
    }
    return false;
}
