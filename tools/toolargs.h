// What every tool does with its arguments: --help (or -h) prints the usage on standard output
// and ends with 0; a wrong argument is named, with the usage, on standard error and ends with 2.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

namespace toolargs {

// Whether any argument asks for help.
inline bool helpAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

inline int help(const char* usage) {
    std::fputs(usage, stdout);
    return 0;
}

// Names what is wrong (an argument, a missing one) and shows the usage: exit status 2.
inline int wrong(const char* program, const std::string& what, const char* usage) {
    std::fprintf(stderr, "%s: %s\n%s", program, what.c_str(), usage);
    return 2;
}

// The first argument from `first` on that looks like an option (a leading '-'), or null: for
// tools that take none, so that "--verbose" is not taken for a file name.
inline const char* optionAmong(int argc, char** argv, int first) {
    for (int i = first; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1] != 0) return argv[i];
    return nullptr;
}

}  // namespace toolargs
