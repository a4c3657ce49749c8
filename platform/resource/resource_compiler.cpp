// The resource compiler: turns the program's resource script into a C++
// source file defining its resource table, at build time.
//
//   resource-compiler <script.rc> <output.cpp> [--depfile <output.d>]
//
// The output is written to a temporary file and renamed into place, and a
// failed run removes any earlier output, so a build can never pick up a half
// or stale table.
#include "compile_script.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Writes `contents` beside `path` and renames it over `path`.
bool ReplaceFile(const std::string& path, const std::string& contents, std::string& error) {
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << contents;
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            error = path + ": cannot write the file";
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = path + ": cannot write the file";
        return false;
    }
    return true;
}

int Fail(const std::string& message, const std::string& output, const std::string& depfile) {
    std::cerr << message << "\n";
    std::remove(output.c_str());
    if (!depfile.empty()) std::remove(depfile.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string depfile;
    if (argc == 5 && std::string(argv[3]) == "--depfile") depfile = argv[4];
    if (argc != 3 && depfile.empty()) {
        std::cerr << "usage: resource-compiler <script.rc> <output.cpp> [--depfile <file.d>]\n";
        return 2;
    }
    std::string script = argv[1];
    std::string output = argv[2];

    CompiledResources resources;
    std::string error;
    if (!CompileResourceFile(script, resources, error)) return Fail(error, output, depfile);
    std::string name = std::filesystem::path(script).filename().string();
    if (!ReplaceFile(output, WriteResourceTable(resources, name), error))
        return Fail(error, output, depfile);
    if (!depfile.empty() &&
        !ReplaceFile(depfile, WriteDepfile(output, script, resources.IconFiles), error))
        return Fail(error, output, depfile);
    return 0;
}
