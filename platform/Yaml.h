#pragma once

#include <QString>
#include <nlohmann/json_fwd.hpp>

namespace platform {

// Turns a record into YAML text for people to read (the clipboard copy of an entry).
class Yaml {
public:
    // Block style at every level, two-space indentation, keys in the record's order,
    // ending with a line break. Strings stay strings for any YAML reader: a text that
    // would read as a number, boolean, null or date ("12", "yes", "null", "2024-01-05")
    // is double-quoted, as is one with line breaks, control characters or blanks at its
    // ends; plain otherwise. Empty maps and lists are written "{}" and "[]", null as
    // "null", numbers so that they read back as the same number (floats keep a ".").
    static QString render(const nlohmann::ordered_json& value);
};

} // namespace platform
