/*
 * Loads the table of desktops once, on first use, and answers lookups from the rows kept in
 * memory. ReadTable turns lines into rows, DesktopTable holds them for the rest of the process,
 * and the finder and the name lists walk them in file order. A table that failed to load therefore
 * gives null and empty lists.
 */
#include "DesktopTable.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Drops empty parts and a lone "-": "a,-,,b" gives a and b, and "-" gives an empty list while
// still filling its column in the blank-separated row.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) {
        if (!part.empty() && part != "-")
            parts.push_back(part);
    }
    return parts;
}

std::vector<SDesktopRow> ReadTable(const char* path) {
    std::vector<SDesktopRow> rows;
    std::ifstream in(path);
    if (!in)
        fprintf(stderr, "cannot read the table of desktops %s\n", path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        SDesktopRow row;
        std::string releases, abilities;
        fields >> row.name >> row.label >> releases >> abilities >> row.kind >> row.program;
        for (std::string word; fields >> word;)
            row.start.push_back(word);
        // The start command takes all words after the sixth, so a row needs at least seven. One
        // short row, even a line of blanks, discards the whole table.
        if (row.start.empty()) {
            fprintf(stderr, "%s: a row with too few columns: %s\n", path, line.c_str());
            return {};
        }
        row.releases = Split(releases, ',');
        row.abilities = Split(abilities, ',');
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

bool SDesktopRow::Can(const std::string& ability) const {
    return ability.empty() ||
           std::find(abilities.begin(), abilities.end(), ability) != abilities.end();
}

const std::vector<SDesktopRow>& DesktopTable() {
    static const std::vector<SDesktopRow> rows = ReadTable(NEWTON_DESKTOP_TABLE);
    return rows;
}

const SDesktopRow* FindDesktopRow(const std::string& name) {
    for (const SDesktopRow& row : DesktopTable()) {
        // The first row wins if a name occurs twice; the pointer stays valid because the rows are
        // never changed after loading.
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
    // "unread" stands among the abilities but marks a lack, hence the negation.
    return DesktopsWhere([](const SDesktopRow& row) { return !row.Can("unread"); });
}

std::vector<std::string> NativeX11Desktops() {
    return DesktopsWhere([](const SDesktopRow& row) {
        return (row.kind == "xvfb" || row.kind == "window-manager" || row.kind == "i3") &&
               row.program == "native";
    });
}
