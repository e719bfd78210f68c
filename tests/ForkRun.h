#pragma once

#include <functional>
#include <string>
#include <vector>

// What a piece of code did when run to its end in a child process.
struct ForkResult {
    bool returned = false;           // the code returned instead of ending the process
    bool exited = false;             // the process ended through exit, not a signal
    int status = -1;                 // its exit status
    std::string output;              // everything it wrote to standard output
    std::vector<std::string> calls;  // the fake SDL calls it made, in order
};

// Runs body in a forked child with standard output and the fake SDL's call log captured.
ForkResult ForkRun(const std::function<void()>& body);
