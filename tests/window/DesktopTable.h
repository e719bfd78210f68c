#pragma once

#include <string>
#include <vector>

// One row of the table of desktops (window/desktops.txt), which says what each desktop is, how
// it starts and what the tests can do there.
struct SDesktopRow {
    std::string name;
    std::string label;
    std::vector<std::string> releases;
    std::vector<std::string> abilities;
    std::string kind;
    std::string program;             // native, xwayland, session, windows or foreign
    std::vector<std::string> start;  // the command line

    bool Can(const std::string& ability) const;
};

// The rows of the table.
const std::vector<SDesktopRow>& DesktopTable();
// The row of that name, or null.
const SDesktopRow* FindDesktopRow(const std::string& name);
// The names of the desktops that have the ability ("" for every desktop).
std::vector<std::string> DesktopsThatCan(const std::string& ability);
// The names of the desktops whose program's window the tests can read back: all but the unread.
std::vector<std::string> ReadableDesktops();
