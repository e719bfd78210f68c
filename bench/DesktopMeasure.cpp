// desktop_measure DESKTOP PROGRAM IDLE_SECONDS: runs PROGRAM once on a desktop of its own (x11,
// wayland, wine for the Windows executable, or foreign for another architecture's build under
// qemu-user) and prints three figures on one line:
//   complete  seconds from the process's start until the desktop shows the complete picture
//             (read back every ~20 ms, plus the time of one readback)
//   peak_rss  the process's peak resident memory (VmHWM), in MiB (under qemu-user, the
//             emulator's with the program in it)
//   idle_cpu  CPU seconds it uses per second of wall time once the picture is complete
// then closes the window. Exits 1 when the program does not draw or end with status 0.
// desktop_measure DESKTOP --run COMMAND...: runs COMMAND on the desktop (a benchmark, with the
// environment the program would get there), passes on its output and ends with its status.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "window/Desktop.h"

namespace {

// User plus system CPU ticks of a process.
long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; i++) {
        if (i >= 14)
            ticks += std::stol(field);
    }
    return ticks;
}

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
    if (!program.Start(desktop->Command(argv[2]), desktop->Environment()) ||
        !desktop->WaitForDrawn(program, 300) || !desktop->WaitComplete(image, 900)) {
        fprintf(stderr, "desktop_measure: no complete picture on %s\n", argv[1]);
        return 1;
    }
    const double complete = Seconds() - start;
    const long before = CpuTicks(program.Pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    const long after = CpuTicks(program.Pid());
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
    printf("%.2f %.1f %.4f\n", complete, rss,
           static_cast<double>(after - before) / sysconf(_SC_CLK_TCK) / idleSeconds);
    return 0;
}
