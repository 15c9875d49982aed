// Network paths, the data directory and the resolution of paths to files: every path that
// comes from outside is resolved here, and none may leave the data directory or a server's
// directory.
#include "files.h"
#include "storage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace eng {
namespace {

constexpr size_t kMaxPort = NET_PORT_SIZE - 1;
constexpr size_t kMaxPath = NET_PATH_SIZE - 1;

bool hasSeparatorMark(const std::string& s) { return s.find("!!") != std::string::npos; }

bool endsWithBang(const std::string& s) { return !s.empty() && s.back() == '!'; }

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Normalises a '/'-separated path lexically: no empty or "." parts; ".." removes the part
// before it. False when ".." would climb above the start.
bool normalise(const std::string& path, std::vector<std::string>* parts) {
    parts->clear();
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (parts->empty()) return false;
            parts->pop_back();
        } else if (!part.empty() && part != ".") {
            parts->push_back(part);
        }
        i = j + 1;
    }
    return true;
}

std::string join(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) {
        if (!s.empty()) s += '/';
        s += p;
    }
    return s;
}

bool isInside(const std::string& path, const std::string& root) {
    if (path == root) return true;
    if (root == "/") return true;
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

std::string realOrSame(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    return path;
}

// A symbolic link may not lead out of the root: the deepest part of the path that exists
// must resolve inside the root's real path.
bool staysInside(const std::string& absolute, const std::string& root) {
    std::string realRoot = realOrSame(root);
    std::string probe = absolute;
    for (;;) {
        char buf[PATH_MAX];
        if (::realpath(probe.c_str(), buf)) return isInside(buf, realRoot);
        if (errno != ENOENT && errno != ENOTDIR) return false;
        size_t slash = probe.rfind('/');
        if (slash == std::string::npos || probe.size() <= root.size()) return true;
        probe = probe.substr(0, slash);
        if (probe.empty()) return true;
    }
}

// The deepest part of a path that exists, resolved (links followed), with the parts below it
// that do not exist yet.
std::string realDeepest(const std::string& absolute) {
    std::string probe = absolute, rest;
    for (;;) {
        char buf[PATH_MAX];
        if (::realpath(probe.c_str(), buf)) return std::string(buf) + rest;
        const size_t slash = probe.rfind('/');
        if (slash == std::string::npos || slash == 0) return absolute;
        rest = probe.substr(slash) + rest;
        probe = probe.substr(0, slash);
    }
}

// Names no database may take, as any part of a path (a folder made for a database takes the
// name as a file would): the side files SQLite and the engine keep beside a database (its log,
// shared index, journal, object bytes), which another database would then share or block; and,
// at the top of a server's folder, the files that mark the server (its name, and that it is
// down).
bool reservedName(const std::string& relative, bool server) {
    size_t at = 0;
    for (;;) {
        const size_t slash = relative.find('/', at);
        const std::string name = relative.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        for (const char* suffix : {"-wal", "-shm", "-journal", "-objects"}) {
            const size_t n = std::strlen(suffix);
            if (name.size() >= n && strcasecmp(name.c_str() + name.size() - n, suffix) == 0) return true;
        }
        if (server && at == 0 &&
            (strcasecmp(name.c_str(), "server.down") == 0 || strcasecmp(name.c_str(), "server.name") == 0))
            return true;
        if (slash == std::string::npos) return false;
        at = slash + 1;
    }
}

// Whether one of two paths is a name tempName gave the other while the engine made it (the two
// share the file until the temporary name goes).
bool madeUnder(const std::string& a, const std::string& b) {
    const std::string& temp = a.size() > b.size() ? a : b;
    const std::string& made = a.size() > b.size() ? b : a;
    return temp.compare(0, made.size(), made) == 0 && temp.compare(made.size(), 5, ".new-") == 0 &&
           temp.find('/', made.size()) == std::string::npos && fs::isTempName(temp);
}

}  // namespace

bool reachesServers(const std::string& absolute) {
    std::string root;
    if (serversRoot(&root) != NOERROR) return false;
    return isInside(absolute, root) || isInside(realDeepest(absolute), realOrSame(root));
}

bool hasNameInServers(const struct stat& sb, const std::string& own) {
    std::string root;
    if (!S_ISREG(sb.st_mode) || sb.st_nlink < 2 || serversRoot(&root) != NOERROR) return false;
    return walkEveryFile(root, [&sb, &own](const std::string&, const std::string& path) {
        if (path == own || (!own.empty() && madeUnder(path, own))) return false;
        struct stat other;
        return fs::lstat(path, &other) == 0 && other.st_dev == sb.st_dev && other.st_ino == sb.st_ino;
    });
}

bool holdsControlCharacter(std::string_view name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

std::string serverFolder(const std::string& server) {
    std::string name = trimmed(server);
    if (name.size() > 3 && strncasecmp(name.c_str(), "CN=", 3) == 0) name = name.substr(3);
    size_t slash = name.find('/');
    if (slash != std::string::npos) name = name.substr(0, slash);
    name = trimmed(name);
    if (name.empty() || name == "." || name == ".." || holdsControlCharacter(name) ||
        name.find_first_of("\\:") != std::string::npos)
        return {};
    return name;
}

STATUS serversRoot(std::string* root) {
    std::string dir;
    if (!envGet("ServersDirectory", &dir) || trimmed(dir).empty()) return ERR_SERVER_NOT_FOUND;
    dir = configuredPath(trimmed(dir));
    std::vector<std::string> parts;
    if (!normalise(dir.substr(1), &parts)) return ERR_BAD_PATH;
    *root = "/" + join(parts);
    return NOERROR;
}

STATUS serverDirectory(const std::string& server, std::string* dir) {
    std::string folder = serverFolder(server);
    if (folder.empty()) return ERR_BAD_PATH;
    std::string root;
    STATUS st = serversRoot(&root);
    if (st) return st;
    std::string base = root + "/" + folder;
    struct stat sb;
    if (fs::stat(base, &sb) != 0 || !S_ISDIR(sb.st_mode)) return ERR_SERVER_NOT_FOUND;
    // A server's folder that is a link may not lead out of the servers' folder.
    if (!staysInside(base, root)) return ERR_BAD_PATH;
    *dir = base;
    return NOERROR;
}

STATUS splitNetPath(const std::string& netPath, std::string* port, std::string* server, std::string* file) {
    if (netPath.size() > kMaxPath) return ERR_PATH_TOO_LONG;
    std::string p, s, f;
    size_t first = netPath.find("!!");
    if (first == std::string::npos) {
        f = netPath;
    } else {
        std::string a = netPath.substr(0, first);
        std::string rest = netPath.substr(first + 2);
        size_t second = rest.find("!!");
        if (second == std::string::npos) {
            s = a;
            f = rest;
        } else {
            p = a;
            s = rest.substr(0, second);
            f = rest.substr(second + 2);
        }
        if (s.empty() || hasSeparatorMark(f)) return ERR_BAD_PATH;
    }
    if (p.size() > kMaxPort) return ERR_PATH_TOO_LONG;
    if (port) *port = p;
    if (server) *server = s;
    if (file) *file = f;
    return NOERROR;
}

STATUS resolveNetPath(const char* netPath, ResolvedPath* out) {
    if (!started()) return ERR_NOT_STARTED;
    if (!netPath || !out) return ERR_BAD_PARAM;
    ResolvedPath r;
    std::string file;
    STATUS st = splitNetPath(netPath, &r.port, &r.server, &file);
    if (st) return st;
    if (r.server.empty()) {
        r.base = state().dataDir;
    } else {
        st = serverDirectory(r.server, &r.base);
        if (st) return st;
    }
    // A name holding a control character (a line end) names no database.
    if (holdsControlCharacter(file)) return ERR_BAD_PATH;
    for (char& c : file)
        if (c == '\\') c = '/';
    std::vector<std::string> parts;
    if (!file.empty() && file[0] == '/') {
        if (!normalise(file.substr(1), &parts)) return ERR_BAD_PATH;
        std::string absolute = "/" + join(parts);
        if (!isInside(absolute, r.base)) return ERR_BAD_PATH;
        r.relative = absolute.size() > r.base.size() ? absolute.substr(r.base.size() + (r.base == "/" ? 0 : 1)) : "";
    } else {
        if (!normalise(file, &parts)) return ERR_BAD_PATH;
        r.relative = join(parts);
    }
    r.absolute = r.relative.empty() ? r.base : (r.base == "/" ? "/" : r.base + "/") + r.relative;
    if (!staysInside(r.absolute, r.base)) return ERR_BAD_PATH;
    if (!r.relative.empty() && reservedName(r.relative, !r.server.empty())) return ERR_BAD_PATH;
    // A server's files are reached through the server alone, never by a local path into its
    // folder (whose ACL a local path would not honour).
    if (r.server.empty() && !r.relative.empty() && reachesServers(r.absolute)) return ERR_BAD_PATH;
    // Nor by a second name of one of its files (a hard link), outside it or in another server's
    // folder (where that server's groups would judge it), nor by either of two names there.
    struct stat sb;
    if (!r.relative.empty() && fs::stat(r.absolute, &sb) == 0 &&
        hasNameInServers(sb, r.server.empty() ? std::string() : r.absolute))
        return ERR_BAD_PATH;
    *out = std::move(r);
    return NOERROR;
}

STATUS checkDatabaseName(const ResolvedPath& path) {
    static_assert(kMaxDatabaseName + fs::kMaxTempSuffix + sizeof("-objects") - 1 == NAME_MAX);
    const size_t slash = path.relative.rfind('/');
    const size_t name = path.relative.size() - (slash == std::string::npos ? 0 : slash + 1);
    return name > kMaxDatabaseName ? ERR_PATH_TOO_LONG : NOERROR;
}

std::string canonicalNetPath(const ResolvedPath& path) {
    if (path.server.empty()) return path.relative;
    return path.server + "!!" + path.relative;
}

}  // namespace eng

extern "C" {

STATUS EngFileBuildNetPath(const char* port, const char* server, const char* path, char* netPath) try {
    ENG_ENTRY("EngFileBuildNetPath");
    if (!netPath) return ERR_BAD_PARAM;
    netPath[0] = 0;
    std::string p = port ? port : "", s = server ? server : "", f = path ? path : "";
    if (p.size() > eng::kMaxPort || s.size() > eng::kMaxPath || f.size() > eng::kMaxPath) return ERR_PATH_TOO_LONG;
    if (eng::hasSeparatorMark(p) || eng::hasSeparatorMark(s) || eng::hasSeparatorMark(f)) return ERR_BAD_PATH;
    std::string net;
    if (s.empty()) {
        net = f;  // the port only goes with a server
    } else {
        if (eng::endsWithBang(s) || eng::endsWithBang(p)) return ERR_BAD_PATH;
        net = p.empty() ? s + "!!" + f : p + "!!" + s + "!!" + f;
    }
    if (net.size() > eng::kMaxPath) return ERR_PATH_TOO_LONG;
    eng::copyText(net, netPath, NET_PATH_SIZE);
    return NOERROR;
} ENG_CATCH

STATUS EngFileSplitNetPath(const char* netPath, char* port, char* server, char* path) try {
    ENG_ENTRY("EngFileSplitNetPath");
    if (port) port[0] = 0;
    if (server) server[0] = 0;
    if (path) path[0] = 0;
    if (!netPath) return ERR_BAD_PARAM;
    std::string p, s, f;
    STATUS st = eng::splitNetPath(netPath, &p, &s, &f);
    if (st) return st;
    if (port) eng::copyText(p, port, NET_PORT_SIZE);
    if (server) eng::copyText(s, server, NET_PATH_SIZE);
    if (path) eng::copyText(f, path, NET_PATH_SIZE);
    return NOERROR;
} ENG_CATCH

WORD EngFileGetDataDirectory(char* buffer) try {
    ENG_ENTRY_NOFAIL("EngFileGetDataDirectory");
    if (!buffer) return 0;
    buffer[0] = 0;
    if (!eng::started()) return 0;
    const std::string& dir = eng::state().dataDir;
    if (dir.size() > eng::kMaxPath) return 0;  // a cut path would name another folder
    return static_cast<WORD>(eng::copyText(dir, buffer, NET_PATH_SIZE));
} ENG_CATCH_RETURN(0)

}  // extern "C"
