// A process that ends while the engine holds open databases, locked memory and unread tables:
// "exit" returns from main with the engine still started; "atexit" stops the engine from a
// handler registered before the engine's first call, so it runs after every static the engine
// made has been torn down. Either way the process must end with status 0.
#include "npendrel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void stopEngine() {
    if (EngInitStop() != NOERROR) std::_Exit(3);
}

bool fill(const std::string& folder) {
    const std::string file = folder + "/probe.qsf";
    DBHANDLE db = NULLHANDLE;
    if (EngDbCreate(file.c_str(), 0, FALSE, 0, 0, 0) != NOERROR || EngDbOpen(file.c_str(), &db) != NOERROR)
        return false;
    MEMHANDLE block = NULLHANDLE;
    if (EngMemAlloc(0, 64, &block) != NOERROR || !EngMemLock(block)) return false;
    DHANDLE unread = NULLHANDLE;
    return EngDbGetUnreadTable(db, "Probe", 5, TRUE, &unread) == NOERROR && unread != NULLHANDLE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "exit") != 0 && std::strcmp(argv[1], "atexit") != 0)) {
        std::fprintf(stderr, "usage: %s exit|atexit PENDREL.INI FOLDER\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "atexit") == 0) std::atexit(stopEngine);
    if (EngInitStartFromConfig(argv[2]) != NOERROR) return 4;
    return fill(argv[3]) ? 0 : 5;
}
