// wyidfile: makes a user's first ID file. The engine never makes an ID file in place of a
// missing one on its own; this is the explicit step.
//
//   wyidfile create --user "Alice Demo/Sales/Acme" --file alice.id (--password-from-env VAR | --no-password)
//
// The file (relative to the working folder) gets fresh keys, the user's canonical name and the
// password held by the environment variable VAR. A file without a password is made only when
// asked for with --no-password: an empty password is refused. An existing file is left alone.
// Exit status: 0 done, 1 the engine refused (the status and its message printed), 2 wrong usage.
#include "npendrel.h"
#include "toolargs.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char kUsage[] =
    "usage: wyidfile create --user NAME --file PATH (--password-from-env VARIABLE | --no-password)\n"
    "  makes a user's first ID file, protected by the password in the environment variable\n"
    "  VARIABLE, or unprotected with --no-password\n";

int wrong(const std::string& what) { return toolargs::wrong("wyidfile", what, kUsage); }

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
    if (toolargs::helpAsked(argc, argv)) return toolargs::help(kUsage);
    if (argc < 2) return wrong("no command given");
    if (std::strcmp(argv[1], "create") != 0) return wrong(std::string("unknown command ") + argv[1]);
    std::string user, file;
    const char* passwordVariable = nullptr;
    bool noPassword = false;
    for (int i = 2; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--no-password") {
            noPassword = true;
            continue;
        }
        if (option != "--user" && option != "--file" && option != "--password-from-env")
            return wrong("unknown argument " + option);
        if (i + 1 >= argc) return wrong(option + " needs a value");
        const char* value = argv[++i];
        if (option == "--user")
            user = value;
        else if (option == "--file")
            file = value;
        else
            passwordVariable = value;
    }
    if (user.empty()) return wrong("--user NAME is missing");
    if (file.empty()) return wrong("--file PATH is missing");
    if (noPassword == (passwordVariable != nullptr))
        return wrong(noPassword ? "--no-password and --password-from-env exclude each other"
                                : "give --password-from-env VARIABLE, or --no-password for an unprotected file");
    const char* password = nullptr;
    if (passwordVariable) {
        password = std::getenv(passwordVariable);
        if (!password) {
            std::fprintf(stderr, "wyidfile: the environment variable %s is not set\n", passwordVariable);
            return 2;
        }
        if (!*password) {
            std::fprintf(stderr, "wyidfile: the environment variable %s holds an empty password; "
                                 "use --no-password for an unprotected ID file\n", passwordVariable);
            return 2;
        }
    }
    const std::string path = absolute(file);
    STATUS st = EngSecCreateIdFile(path.c_str(), user.c_str(), password);
    if (st) {
        std::fprintf(stderr, "wyidfile: 0x%04X %s\n", static_cast<unsigned>(st), message(st).c_str());
        return 1;
    }
    char name[SEC_NAME_SIZE] = {};
    EngSecGetIdFileInfo(path.c_str(), IDFILE_USER_NAME, name, sizeof name, nullptr);
    std::printf("Created the ID file %s for %s%s\n", path.c_str(), name,
                password ? " (with a password)" : " (without a password: anyone with the file can use it)");
    return 0;
}
