/*
 * Puts the emulator in front of the wrapped desktop's command line, and checks first for what that
 * needs, then for what the wrapped desktop needs.
 */
#include "QemuUserDesktop.h"

#include <unistd.h>

#include <cstdlib>

namespace {

std::string Variable(const char* name) {
    const char* value = getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::string CQemuUserDesktop::Missing() const {
    const std::string emulator = Variable("NEWTON_FOREIGN_EMULATOR");
    if (emulator.empty())
        return "an emulator (NEWTON_FOREIGN_EMULATOR)";
    // An unset variable arrives here as an empty path, which access() rejects, so unset and
    // unreadable roots get the same answer.
    if (access(Variable("NEWTON_FOREIGN_ROOT").c_str(), R_OK) != 0)
        return "the packages' root (NEWTON_FOREIGN_ROOT)";
    const std::string missing = FirstMissing({emulator});
    return missing.empty() ? desktop->Missing() : missing;
}

std::vector<std::string> CQemuUserDesktop::Command(const std::string& program) const {
    std::vector<std::string> command = desktop->Command(program);
    // With -L, qemu-user looks for the program's loader and libraries under the root first; a
    // wrapped {p} becomes {emulator, -L, root, p}.
    command.insert(command.begin(),
                   {Variable("NEWTON_FOREIGN_EMULATOR"), "-L", Variable("NEWTON_FOREIGN_ROOT")});
    return command;
}
