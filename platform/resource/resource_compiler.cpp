// The resource compiler: turns the program's resource script into a C++
// source file defining its resource table, at build time.
//
//   resource-compiler <script.rc> <output.cpp> [--depfile <output.d>]
//                     [--include-dir <folder>]...
//
// An #include is looked for beside the file that includes it, then in each
// --include-dir in the order given.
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
#include <vector>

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

struct Arguments {
    std::string Script, Output, Depfile;
    std::vector<std::string> IncludeDirs;
};

bool ReadArguments(int argc, char** argv, Arguments& args) {
    if (argc < 3) return false;
    args.Script = argv[1];
    args.Output = argv[2];
    for (int i = 3; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return false;
        if (option == "--depfile")
            args.Depfile = argv[i + 1];
        else if (option == "--include-dir")
            args.IncludeDirs.push_back(argv[i + 1]);
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!ReadArguments(argc, argv, args)) {
        std::cerr << "usage: resource-compiler <script.rc> <output.cpp> [--depfile <file.d>]"
                     " [--include-dir <folder>]...\n";
        return 2;
    }
    const std::string& output = args.Output;
    const std::string& depfile = args.Depfile;

    CompiledResources resources;
    std::string error;
    if (!CompileResourceFile(args.Script, resources, error, args.IncludeDirs))
        return Fail(error, output, depfile);
    std::string name = std::filesystem::path(args.Script).filename().string();
    if (!ReplaceFile(output, WriteResourceTable(resources, name), error))
        return Fail(error, output, depfile);
    std::vector<std::string> read = resources.Script.IncludedFiles;
    read.insert(read.end(), resources.IconFiles.begin(), resources.IconFiles.end());
    if (!depfile.empty() && !ReplaceFile(depfile, WriteDepfile(output, args.Script, read), error))
        return Fail(error, output, depfile);
    return 0;
}
