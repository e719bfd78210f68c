#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// A child process for the real-window tests: default signal dispositions (so SIGINT reaches it
// even from a background job), standard output captured, killed with its parent, and killed
// with its whole process group when this object goes, so that no test leaves a process behind,
// failing or not.
class CProcess {
  public:
    // Environment changes: a value sets the variable, nullopt removes it.
    using Env = std::map<std::string, std::optional<std::string>>;

    CProcess() = default;
    ~CProcess() { Kill(); }
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // With input, the process reads a pipe that Write writes to; else its standard input is the
    // tests' own.
    bool Start(const std::vector<std::string>& argv, const Env& env = {}, bool input = false);
    // Writes text to its standard input; false when it cannot take it.
    bool Write(const std::string& text);
    // Reads one line of standard output, waiting up to timeoutSeconds.
    std::optional<std::string> ReadLine(double timeoutSeconds);
    // Reads exactly size bytes of standard output, waiting up to timeoutSeconds.
    std::optional<std::string> ReadBytes(size_t size, double timeoutSeconds);
    // Waits up to timeoutSeconds for the process to end; true when it did.
    bool Wait(double timeoutSeconds);
    // Reads standard output to its end while the process writes it, then waits; for output
    // larger than a pipe holds. True when it ended within timeoutSeconds.
    bool ReadToEnd(double timeoutSeconds);
    bool Running();
    // The process id while it runs, or -1.
    pid_t Pid() const { return pid; }
    // The processor time it has used so far, user and system, in seconds; -1 once it is gone.
    double CpuSeconds() const;
    void Signal(int signal);
    void Kill();

    // After Wait: how and when (Seconds()) it ended, and all it wrote to standard output.
    bool Exited() const { return exited; }
    double EndedAt() const { return endedAt; }
    int ExitStatus() const { return status; }
    const std::string& Output() const { return output; }

  private:
    // Reads standard output until its end or the time end (Seconds()).
    void ReadUntil(double end);
    // Reads the rest of standard output, up to its end or for a second at most.
    void Drain();

    pid_t pid = -1;
    pid_t group = -1;  // its process group, killed even after the process itself has ended
    int out = -1;
    int in = -1;
    bool exited = false;
    double endedAt = 0;
    int status = -1;
    std::string output;
};

// A process's line of /proc/PID/stat: its name (the parentheses taken off; it may hold spaces)
// and the fields that follow the name, the state (the third field) first.
struct SProcStat {
    std::string name;
    std::vector<std::string> fields;
};
// Reads the line of process pid; false once the process is gone.
bool ReadProcStat(pid_t pid, SProcStat& stat);

// Runs a tool to its end: true when it started and ended with status 0 within the time limit.
bool RunTool(const std::vector<std::string>& argv, const CProcess::Env& env = {},
             double timeoutSeconds = 10);
