// rescomp SCRIPT OUTPUT.cpp [--depfile FILE.d] [--preview DIR]
// Compiles a resource script into a C++ source holding the program's resource table.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "emit.h"
#include "png_preview.h"
#include "script.h"

namespace {

std::string depEscape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == ' ' || c == '#') o += '\\';
        if (c == '$') o += '$';
        o += c;
    }
    return o;
}

// Leaves a file with the same content untouched, so its modification time stays and a build does
// not recompile what depends on it. A file that is missing or cannot be read is simply written.
// Returns false if the output stream has failed.
bool writeIfChanged(const std::filesystem::path& p, const std::string& text) {
    std::ifstream in(p, std::ios::binary);
    if (in) {
        std::ostringstream s;
        s << in.rdbuf();
        if (s.str() == text) return true;
    }
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::string script, output, depfile, preview;
    // Options may stand anywhere among the arguments. The first other word is the script, the
    // second the output, and a third is an error.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--depfile" && i + 1 < argc) depfile = argv[++i];
        else if (a == "--preview" && i + 1 < argc) preview = argv[++i];
        else if (script.empty()) script = a;
        else if (output.empty()) output = a;
        else {
            std::fprintf(stderr, "rescomp: unexpected argument '%s'\n", a.c_str());
            return 2;
        }
    }
    if (script.empty() || output.empty()) {
        std::fprintf(stderr, "usage: rescomp SCRIPT OUTPUT.cpp [--depfile FILE.d] [--preview DIR]\n");
        return 2;
    }
    // Failures in reading, compiling or writing arrive here as exceptions and end with status 1,
    // while mistakes in the arguments return 2.
    try {
        std::ifstream in(script, std::ios::binary);
        if (!in) throw rescomp::Error("cannot read '" + script + "'");
        std::ostringstream text;
        text << in.rdbuf();
        rescomp::Compiled c = rescomp::compileScript(text.str(), script);
        std::filesystem::path scriptPath(script);
        // A bare name such as "table.cpp" has an empty parent path, which is no directory to
        // create.
        if (std::filesystem::path(output).has_parent_path())
            std::filesystem::create_directories(std::filesystem::path(output).parent_path());
        if (!writeIfChanged(output, rescomp::emitTable(c.resources, scriptPath.filename().string())))
            throw rescomp::Error("cannot write '" + output + "'");
        if (!depfile.empty()) {
            // The target keeps the output path as it was given, so that it matches the build's own
            // name for it, while the script and its inputs are made absolute. Each input goes on a
            // continuation line of its own.
            std::string d = depEscape(output) + ":";
            d += " " + depEscape(std::filesystem::absolute(scriptPath).string());
            for (const auto& p : c.inputs) d += " \\\n  " + depEscape(std::filesystem::absolute(p).string());
            d += "\n";
            if (!writeIfChanged(depfile, d)) throw rescomp::Error("cannot write '" + depfile + "'");
        }
        if (!preview.empty()) {
            std::filesystem::create_directories(preview);
            // Previews come last, after the table is written, so a failure here still returns 1
            // but leaves the new output in place. Labels become file names, so two images with the
            // same label would share one preview.
            for (const auto& [label, img] : c.images) {
                rescomp::writePreview(img, 1, std::filesystem::path(preview) / (label + "-1x.png"));
                rescomp::writePreview(img, 4, std::filesystem::path(preview) / (label + "-4x.png"));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rescomp: %s\n", e.what());
        return 1;
    }
    return 0;
}
