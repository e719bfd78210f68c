/*
 * Runs a callable in a forked child and collects what it printed, which fake SDL calls it logged
 * and how it ended. Two pipes bring the text and the log back. A child whose body returns leaves
 * with a reserved status, which tells returning from exiting.
 */
#include "ForkRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "fake/FakeSDL.h"

namespace {

constexpr int kReturnedStatus = 77;

std::string ReadAll(int fd) {
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}

}  // namespace

ForkResult ForkRun(const std::function<void()>& body) {
    int out[2];
    int log[2];
    ForkResult result;
    if (pipe(out) != 0 || pipe(log) != 0) {
        return result;
    }
    // Text still buffered here would be copied into the child and show up in its captured output.
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        close(log[0]);
        dup2(out[1], STDOUT_FILENO);
        close(out[1]);
        fake::SetLogFd(log[1]);
        body();
        fflush(stdout);
        _exit(kReturnedStatus);
    }
    // While the parent held a write end open, ReadAll would never see the end of the pipe.
    close(out[1]);
    close(log[1]);
    result.output = ReadAll(out[0]);
    std::istringstream lines(ReadAll(log[0]));
    for (std::string line; std::getline(lines, line);) {
        result.calls.push_back(line);
    }
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    result.exited = WIFEXITED(wstatus);
    result.status = result.exited ? WEXITSTATUS(wstatus) : -1;
    result.returned = result.exited && result.status == kReturnedStatus;
    return result;
}
