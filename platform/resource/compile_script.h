// The resource compiler's work between reading a script and writing its
// table: reading the icon files the script names, and writing the C++
// source that defines the program's resource table, and the depfile that
// lets the build rerun the compiler when an icon changes.
#pragma once

#include "icon_reader.h"
#include "script_parser.h"

#include <string>
#include <vector>

struct CompiledResources {
    ResourceScript Script;
    std::vector<DecodedIcon> Icons;     // one per Script.Icons entry, same order
    std::vector<std::string> IconFiles; // the paths they were read from
};

// Reads and parses the script at `scriptPath`, then reads every icon file it
// names, relative to the script's folder. `#include "name"` is looked for
// beside the file that includes it, then in each of `includeDirs`. On
// failure returns false and sets `error` to "file:line: message" (for an
// icon, the line of its statement).
bool CompileResourceFile(const std::string& scriptPath, CompiledResources& out, std::string& error,
                         const std::vector<std::string>& includeDirs = {});

// The C++ source defining `const ResourceTable ProgramResources`.
std::string WriteResourceTable(const CompiledResources& resources, const std::string& scriptName);

// A make-style dependency line: `target` depends on the script and the other
// files it read (its includes and icons).
std::string WriteDepfile(const std::string& target, const std::string& scriptPath,
                         const std::vector<std::string>& files);
