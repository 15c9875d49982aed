// Engine start and stop: the first start reads the configuration file and checks the user's ID
// file; the last stop runs the modules' shutdown hooks and forgets every handle.
#include "engine.h"
#include "files.h"
#include "security.h"
#include "storage.h"

#include <cerrno>
#include <cstdlib>

namespace eng {
namespace {

// The data directory must be there: every database is made and found below it. A missing one
// is named at the start, with the entry that names it, rather than at the first database call.
STATUS checkDataDirectory() {
    const State& s = state();
    struct stat sb {};
    const int error = fs::stat(s.dataDir, &sb);
    if (error == 0 && S_ISDIR(sb.st_mode)) return NOERROR;
    const STATUS st = error == 0 || error == ENOENT || error == ENOTDIR ? ERR_NO_FOLDER : fs::statusOf(error);
    recordFailure(st, s.dataDir + " (the data directory, Directory in " + s.iniPath + ")");
    return st;
}

// A data directory inside the servers' folder would reach a server's files by local paths,
// which its ACL does not guard: such a configuration does not start.
STATUS checkServersDirectory() {
    const State& s = state();
    if (!reachesServers(s.dataDir)) return NOERROR;
    recordFailure(ERR_BAD_PATH, s.dataDir + " (the data directory, Directory in " + s.iniPath +
                                    ") lies in the servers' folder (ServersDirectory): a server's files are reached"
                                    " through the server alone");
    return ERR_BAD_PATH;
}

STATUS startFrom(const std::string& path) {
    State& s = state();
    if (s.starts > 0) {
        ++s.starts;  // already running: a further start only counts
        return NOERROR;
    }
    if (path.empty()) return ERR_NO_INI;
    STATUS st = loadConfig(path);
    if (st) return st;
    if ((st = checkDataDirectory()) || (st = checkServersDirectory())) {
        unloadConfig();
        return st;
    }
    // The user's ID file, when one is configured, must be there and be the user's.
    if ((st = sec::checkUserIdAtStart())) {
        unloadConfig();
        return st;
    }
    s.starts = 1;
    return NOERROR;
}

}  // namespace
}  // namespace eng

extern "C" {

STATUS EngInitStart(int argc, char** argv) try {
    ENG_ENTRY("EngInitStart");
    (void)argc;
    (void)argv;
    if (eng::started()) return eng::startFrom({});
    const char* env = std::getenv("PENDREL_INI");
    std::string path = env && *env ? env : "PENDREL.INI";
    return eng::startFrom(path);
} ENG_CATCH

STATUS EngInitStartFromConfig(const char* iniPath) try {
    ENG_ENTRY("EngInitStartFromConfig");
    if (eng::started()) return eng::startFrom({});
    if (!iniPath || !*iniPath) return ERR_NO_INI;
    return eng::startFrom(iniPath);
} ENG_CATCH

STATUS EngInitStop(void) try {
    ENG_ENTRY("EngInitStop");
    eng::State& s = eng::state();
    if (s.starts == 0) return ERR_NOT_STARTED;
    if (s.starts > 1) {
        --s.starts;
        return NOERROR;
    }
    eng::runShutdownHooks();
    eng::clearHandles();
    s.starts = 0;
    s.threadStarts = 0;
    eng::unloadConfig();
    return NOERROR;
} ENG_CATCH

STATUS EngInitThreadStart(void) try {
    ENG_ENTRY("EngInitThreadStart");
    if (!eng::started()) return ERR_NOT_STARTED;
    ++eng::state().threadStarts;
    return NOERROR;
} ENG_CATCH

STATUS EngInitThreadStop(void) try {
    ENG_ENTRY("EngInitThreadStop");
    eng::State& s = eng::state();
    if (s.threadStarts == 0) return ERR_NOT_STARTED;
    --s.threadStarts;
    return NOERROR;
} ENG_CATCH

}  // extern "C"
