#pragma once

#include <chrono>
#include <thread>

// Monotonic seconds, for the timeouts and timings of the real-window code.
inline double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The pause between two looks at a window or a process that is not ready yet.
inline void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
