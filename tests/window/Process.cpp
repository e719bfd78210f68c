/*
 * Runs a child process with its standard output on a pipe, and its standard input too on request.
 * Start forks and records the pid, the process group and the pipe ends. ReadLine and ReadBytes
 * hand output straight to the caller, while ReadUntil gathers it in the output member. Wait alone
 * reaps the child: it then sets pid to -1, so that later calls cannot touch a number the system
 * may have given to another process. Kill ends the whole group.
 */
#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness/Clock.h"

extern char** environ;

namespace {

// Starts from the tests' own environment and applies the changes: a value sets or replaces a
// variable, and nullopt removes it. The map keeps one entry per name.
std::vector<std::string> MakeEnvironment(const CProcess::Env& changes) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; entry++) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables)
        result.push_back(name + "=" + value);
    return result;
}

}  // namespace

bool CProcess::Start(const std::vector<std::string>& argv, const Env& env, bool input) {
    int pipeFds[2];
    int inputFds[2] = {-1, -1};
    if (pipe(pipeFds) != 0)
        return false;
    // A helper that died must not take the tests with it: a write to it fails instead.
    if (input)
        signal(SIGPIPE, SIG_IGN);
    if (input && pipe(inputFds) != 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    // Strings and pointer arrays are made before the fork, so the child need not allocate memory.
    // The arrays point into argv and environment, which must stay unchanged until the exec.
    std::vector<std::string> environment = MakeEnvironment(env);
    std::vector<char*> args, envp;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, its death signal would not come. A changed
        // parent pid shows that case.
        if (getppid() != parent)
            _exit(127);
        // A group of its own, so that Kill takes whatever it started too (a session bus, a
        // compositor's Xwayland).
        setpgid(0, 0);
        // Ignored signals and the signal mask survive an exec, and SIGPIPE may have been ignored
        // just above, so both are reset.
        for (int signal = 1; signal < NSIG; signal++)
            ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        if (input) {
            dup2(inputFds[0], STDIN_FILENO);
            close(inputFds[0]);
            close(inputFds[1]);
        } else if (fcntl(STDIN_FILENO, F_GETFD) == -1) {
            // The tests' own input is closed (CI gives them none): with no standard input, the
            // first file the process opens takes its number, and Debian 12's SDL then crashed at
            // sway's first key. A desktop starts programs with an input, /dev/null at least.
            const int none = open("/dev/null", O_RDONLY);
            if (none > STDIN_FILENO) {
                dup2(none, STDIN_FILENO);
                close(none);
            }
        }
        // The program is looked up on the PATH of the tests, not on one set in env. The call
        // returns only on failure, which the parent sees as exit status 127 although Start
        // returned true.
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    // While the parent held this write end open, reading could not reach the end of the output.
    close(pipeFds[1]);
    out = pipeFds[0];
    if (input) {
        close(inputFds[0]);
        in = inputFds[1];
    }
    if (pid > 0) {
        // Parent and child both set the group, so it exists whichever runs first, before Kill can
        // need it.
        setpgid(pid, pid);
        group = pid;
    }
    return pid > 0;
}

std::optional<std::string> CProcess::ReadLine(double timeoutSeconds) {
    const double end = Seconds() + timeoutSeconds;
    std::string line;
    while (Seconds() < end) {
        pollfd p = {out, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        char c;
        // One byte at a time, so that whatever follows the newline stays in the pipe for the next
        // read.
        if (read(out, &c, 1) != 1)
            return std::nullopt;
        if (c == '\n')
            return line;
        line += c;
    }
    return std::nullopt;
}

bool CProcess::Write(const std::string& text) {
    size_t done = 0;
    while (in >= 0 && done < text.size()) {
        // A pipe may take only part of the text, so the rest is offered again.
        const ssize_t n = write(in, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return in >= 0;
}

std::optional<std::string> CProcess::ReadBytes(size_t size, double timeoutSeconds) {
    const double end = Seconds() + timeoutSeconds;
    std::string bytes;
    char chunk[65536];
    while (bytes.size() < size && Seconds() < end) {
        pollfd p = {out, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        // Asks for no more than is still missing: for 100000 bytes, a full first chunk of 65536
        // leaves 34464 to ask for. Later output stays in the pipe.
        const ssize_t n = read(out, chunk, std::min(sizeof chunk, size - bytes.size()));
        if (n <= 0)
            return std::nullopt;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    if (bytes.size() < size)
        return std::nullopt;
    return bytes;
}

void CProcess::ReadUntil(double end) {
    char chunk[65536];
    while (out >= 0 && Seconds() < end) {
        pollfd p = {out, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = read(out, chunk, sizeof chunk);
        if (n <= 0)
            return;
        output.append(chunk, static_cast<size_t>(n));
    }
}

void CProcess::Drain() {
    // What the process wrote is in the pipe already; only a child of its own that keeps the pipe
    // open (Wine's helpers do) would hold back the end, so reading stops after a second.
    ReadUntil(Seconds() + 1);
}

bool CProcess::Wait(double timeoutSeconds) {
    if (pid <= 0)
        return exited;
    const double end = Seconds() + timeoutSeconds;
    for (;;) {
        int wstatus = 0;
        const pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) {
            endedAt = Seconds();
            exited = WIFEXITED(wstatus);
            // An exit code is kept as it is and a signal as its negative, so SIGKILL gives -9.
            status = exited ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
            pid = -1;
            Drain();
            close(out);
            out = -1;
            return true;
        }
        // Checked after waitpid, so even a timeout of 0 looks once at the process, which Running
        // relies on.
        if (Seconds() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Reads while the process still runs, so one that writes more than the pipe holds is not blocked.
// Wait by itself reads only after the end.
bool CProcess::ReadToEnd(double timeoutSeconds) {
    const double end = Seconds() + timeoutSeconds;
    ReadUntil(end);
    return Wait(std::max(0.0, end - Seconds()));
}

bool CProcess::Running() {
    return pid > 0 && !Wait(0);
}

double CProcess::CpuSeconds() const {
    SProcStat stat;
    // User and system time are the 14th and 15th fields, in clock ticks.
    if (pid <= 0 || !ReadProcStat(pid, stat) || stat.fields.size() < 13)
        return -1;
    // The fields start after the name, with the 3rd of the line at index 0, so the 14th is at 11
    // and the 15th at 12.
    const unsigned long long user = std::stoull(stat.fields[11]);
    const unsigned long long system = std::stoull(stat.fields[12]);
    return static_cast<double>(user + system) / sysconf(_SC_CLK_TCK);
}

bool ReadProcStat(pid_t pid, SProcStat& stat) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return false;
    // The name stands in parentheses and may itself contain spaces or parentheses, so it runs from
    // the first "(" to the last ")": "42 (a) b) S 1" gives the name "a) b" and the fields S and 1.
    const size_t first = line.find('('), last = line.rfind(')');
    if (first == std::string::npos || last == std::string::npos || last < first)
        return false;
    stat.name = line.substr(first + 1, last - first - 1);
    stat.fields.clear();
    std::istringstream fields(line.substr(last + 1));
    for (std::string field; fields >> field;)
        stat.fields.push_back(field);
    return true;
}

void CProcess::Signal(int signal) {
    if (pid > 0)
        kill(pid, signal);
}

void CProcess::Kill() {
    // A negative pid addresses the group. It outlives pid, so helpers left behind are killed even
    // when Wait has already reaped the process itself.
    if (group > 0)
        kill(-group, SIGKILL);
    group = -1;
    if (pid > 0) {
        kill(pid, SIGKILL);
        Wait(10);
    }
    // Wait has closed this end if it reaped the process; otherwise it is still open here.
    if (out >= 0) {
        close(out);
        out = -1;
    }
    if (in >= 0) {
        close(in);
        in = -1;
    }
}

bool RunTool(const std::vector<std::string>& argv, const CProcess::Env& env,
             double timeoutSeconds) {
    CProcess tool;
    // Exited rules out a death by signal. A tool that cannot be started ends with 127 and so gives
    // false too.
    return tool.Start(argv, env) && tool.Wait(timeoutSeconds) && tool.Exited() &&
           tool.ExitStatus() == 0;
}
