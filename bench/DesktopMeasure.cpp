// desktop_measure DESKTOP PROGRAM IDLE_SECONDS: runs PROGRAM once on a desktop of its own (x11,
// wayland, wine for the Windows executable, or foreign for another architecture's build under
// qemu-user) and prints four figures on one line:
//   complete  seconds from the process's start until the desktop shows the complete picture
//             (read back every ~20 ms, plus the time of one readback)
//   drawing   seconds from the first read that shows part of the picture to the first that shows
//             all of it, stretched to the whole 720 rows where the first showed some already:
//             the drawing's own pace, without start-up
//   peak_rss  the process's peak resident memory (VmHWM), in MiB (under qemu-user, the
//             emulator's with the program in it)
//   idle_cpu  CPU seconds it uses per second of wall time once the picture is complete
// then closes the window. Exits 1 when the program does not draw or end with status 0.
// desktop_measure DESKTOP --run COMMAND...: runs COMMAND on the desktop (a benchmark, with the
// environment the program would get there), passes on its output and ends with its status.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fractal/Newton.h"
#include "harness/Clock.h"
#include "window/Desktop.h"

namespace {

double PeakRssMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib / 1024;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// The first read of the window that shows part of the picture: when, from the program's
// start, and how many rows it showed.
struct SPartial {
    double seen = 0;
    int rows = 0;
};

// Reads the window until it shows some rows of the picture but not all.
bool WaitPartial(CDesktop& desktop, double start, CImage& image, SPartial& partial,
                 double timeoutSeconds) {
    const double end = Seconds() + timeoutSeconds;
    while (Seconds() < end && desktop.Read(image)) {
        int rows = 0;
        while (rows < image.height && !image.RowIsBlack(rows))
            rows++;
        if (rows == image.height && rows > 0) {
            fprintf(stderr, "desktop_measure: the first read showed the complete picture\n");
            return false;
        }
        if (rows > 0) {
            partial = {Seconds() - start, rows};
            return true;
        }
        Pause();
    }
    return false;
}

int RunOn(CDesktop& desktop, const std::vector<std::string>& command) {
    CProcess process;
    if (!process.Start(command, desktop.Environment()) || !process.ReadToEnd(1800))
        return 1;
    fputs(process.Output().c_str(), stdout);
    return process.Exited() ? process.ExitStatus() : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool run = argc > 3 && std::string(argv[2]) == "--run";
    if (argc != 4 && !run) {
        fprintf(stderr, "usage: %s DESKTOP PROGRAM IDLE_SECONDS | DESKTOP --run COMMAND...\n",
                argv[0]);
        return 2;
    }
    std::unique_ptr<CDesktop> desktop = StartedDesktop(argv[1]);
    if (!desktop) {
        fprintf(stderr, "desktop_measure: the %s desktop did not start\n", argv[1]);
        return 1;
    }
    if (run)
        return RunOn(*desktop, std::vector<std::string>(argv + 3, argv + argc));
    const double idleSeconds = atof(argv[3]);
    CProcess program;
    const double start = Seconds();
    CImage image;
    SPartial partial;
    if (!program.Start(desktop->Command(argv[2]), desktop->Environment()) ||
        !desktop->WaitForDrawn(program, 300) ||
        !WaitPartial(*desktop, start, image, partial, 900) || !desktop->WaitComplete(image, 900)) {
        fprintf(stderr, "desktop_measure: no complete picture on %s\n", argv[1]);
        return 1;
    }
    const double complete = Seconds() - start;
    const double drawing =
        (complete - partial.seen) * kPictureHeight / (kPictureHeight - partial.rows);
    const double before = program.CpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    const double after = program.CpuSeconds();
    const double rss = PeakRssMiB(program.Pid());
    double sent = 0;
    if (!desktop->Close(sent)) {
        fprintf(stderr, "desktop_measure: the desktop could not send its close request\n");
        return 1;
    }
    if (!program.Wait(30) || program.ExitStatus() != 0) {
        fprintf(stderr, "desktop_measure: the program did not end with status 0 on close\n");
        return 1;
    }
    printf("%.2f %.2f %.1f %.4f\n", complete, drawing, rss, (after - before) / idleSeconds);
    return 0;
}
