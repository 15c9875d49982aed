// wyidfile: makes a user's first ID file. The engine never makes an ID file in place of a
// missing one on its own; this is the explicit step.
//
//   wyidfile create --user "Alice Demo/Sales/Acme" --file alice.id [--password-from-env VAR]
//
// The file (relative to the working folder) gets fresh keys, the user's canonical name and,
// with --password-from-env, the password held by that environment variable. An existing file
// is left alone. Exit status: 0 done, 1 the engine refused, 2 wrong usage.
#include "npendrel.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

int usage() {
    std::fprintf(stderr, "usage: wyidfile create --user NAME --file PATH [--password-from-env VARIABLE]\n");
    return 2;
}

// The message of a failed engine call: the one naming its file when there is one.
std::string message(STATUS status) {
    char text[512];
    if (EngMiscGetLastError(text, sizeof text) == status) return text;
    if (EngMiscLoadString(0, ERR(status), text, sizeof text) > 0) return text;
    return "engine status " + std::to_string(ERR(status));
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "create") != 0) return usage();
    std::string user, file;
    const char* passwordVariable = nullptr;
    for (int i = 2; i < argc; ++i) {
        std::string option = argv[i];
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        if (option == "--user")
            user = value;
        else if (option == "--file")
            file = value;
        else if (option == "--password-from-env")
            passwordVariable = value;
        else
            return usage();
    }
    if (user.empty() || file.empty()) return usage();
    const char* password = nullptr;
    if (passwordVariable) {
        password = std::getenv(passwordVariable);
        if (!password) {
            std::fprintf(stderr, "wyidfile: the environment variable %s is not set\n", passwordVariable);
            return 2;
        }
    }
    const std::string path = absolute(file);
    STATUS st = EngSecCreateIdFile(path.c_str(), user.c_str(), password);
    if (st) {
        std::fprintf(stderr, "wyidfile: %s\n", message(st).c_str());
        return 1;
    }
    char name[SEC_NAME_SIZE] = {};
    EngSecGetIdFileInfo(path.c_str(), IDFILE_USER_NAME, name, sizeof name, nullptr);
    std::printf("Created the ID file %s for %s%s\n", path.c_str(), name, password && *password ? " (with a password)" : "");
    return 0;
}
