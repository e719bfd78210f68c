/*
 * Keeps the table of desktops as rows compiled into the program, and answers lookups by name or
 * ability with a scan in table order.
 */
#include "DesktopTable.h"

#include <algorithm>
#include <functional>

bool SDesktopRow::Can(const std::string& ability) const {
    return ability.empty() ||
           std::find(abilities.begin(), abilities.end(), ability) != abilities.end();
}

// A static inside the function is built on the first call, so other files may call this while
// their own statics are being set up. The rows last until the program ends, which keeps
// FindDesktopRow's pointers valid.
const std::vector<SDesktopRow>& DesktopTable() {
    // Made from window/desktops.txt by its reader, window/desktops.sh, when CMake configures.
    static const std::vector<SDesktopRow> rows = {
#include "desktop_rows.inc"
    };
    return rows;
}

const SDesktopRow* FindDesktopRow(const std::string& name) {
    for (const SDesktopRow& row : DesktopTable()) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

namespace {

// The names of the rows that pass.
std::vector<std::string> DesktopsWhere(const std::function<bool(const SDesktopRow&)>& pass) {
    std::vector<std::string> names;
    for (const SDesktopRow& row : DesktopTable()) {
        if (pass(row))
            names.push_back(row.name);
    }
    return names;
}

}  // namespace

std::vector<std::string> DesktopsThatCan(const std::string& ability) {
    return DesktopsWhere([&](const SDesktopRow& row) { return row.Can(ability); });
}

std::vector<std::string> ReadableDesktops() {
    // "unread" marks something a desktop lacks, hence the negation.
    return DesktopsWhere([](const SDesktopRow& row) { return !row.Can("unread"); });
}
