// Network paths from outside: built from parts and split again into the same parts, and
// resolved to files that never lie outside the data directory or a server's directory (also
// through ".." and symbolic links); databases opened by such paths report paths inside them.
//
// Input: "port\nserver\nfile" for building; the whole input (up to a zero byte) as a path.
#include "support.h"

#include "storage.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::string g_realData, g_realServers;

std::string real(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool inside(const std::string& path, const std::string& root) {
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

// The deepest existing part of the path, resolved.
std::string realOfExisting(std::string path) {
    for (;;) {
        std::string r = real(path);
        if (!r.empty()) return r;
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0) return "/";
        path.resize(slash);
    }
}

void buildAndSplit(const std::string& port, const std::string& server, const std::string& file) {
    char net[NET_PATH_SIZE];
    if (EngFileBuildNetPath(port.c_str(), server.c_str(), file.c_str(), net) != NOERROR) return;
    FUZZ_CHECK(std::strlen(net) < NET_PATH_SIZE, "a built path fits its buffer");
    char p[NET_PORT_SIZE], s[NET_PATH_SIZE], f[NET_PATH_SIZE];
    FUZZ_CHECK(EngFileSplitNetPath(net, p, s, f) == NOERROR, std::string("a built path splits: ") + net);
    FUZZ_CHECK(s == server && f == file && (server.empty() || p == port), std::string("split gives the parts: ") + net);
}

void resolve(const std::string& path) {
    eng::ResolvedPath r;
    if (eng::resolveNetPath(path.c_str(), &r) != NOERROR) return;
    const std::string root = real(r.base);
    FUZZ_CHECK(root == g_realData || inside(root, g_realServers), "the root is the data or a server's directory: " + path);
    FUZZ_CHECK(inside(r.absolute, r.base), "the path lies in its root: " + path + " -> " + r.absolute);
    FUZZ_CHECK(inside(realOfExisting(r.absolute), root), "no link leads out: " + path + " -> " + r.absolute);
}

void open(const std::string& path) {
    DBHANDLE db = NULLHANDLE;
    if (EngDbOpen(path.c_str(), &db) != NOERROR) return;
    char canonical[NET_PATH_SIZE], expanded[NET_PATH_SIZE];
    if (EngDbGetPath(db, canonical, expanded) == NOERROR) {
        const char* marks = std::strstr(expanded, "!!");
        const std::string file = marks ? std::string(marks + 2) : std::string(expanded);
        FUZZ_CHECK(inside(realOfExisting(file), g_realData), "an open database lies in the data directory: " + path);
    }
    FUZZ_CHECK(EngDbClose(db) == NOERROR, "an open database closes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngine();
    EngDbCreate("sub/inner.qsf", 0, FALSE, 0, 0, 0);
    EngDbCreate("Mail1!!mail.box", 0, FALSE, 0, 0, 0);
    g_realData = real(fuzz::dataDir());
    g_realServers = real(fuzz::dataDir() + "/servers");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    fuzz::NoLeaks noLeaks;
    std::vector<std::string> parts = fuzz::split(data, size, '\n');
    for (std::string& p : parts) p = p.c_str();  // as C strings
    parts.resize(3);
    buildAndSplit(parts[0], parts[1], parts[2]);
    buildAndSplit("", parts[1], parts[2]);
    const std::string whole = std::string(reinterpret_cast<const char*>(data), size).c_str();
    char p[NET_PORT_SIZE], s[NET_PATH_SIZE], f[NET_PATH_SIZE];
    if (EngFileSplitNetPath(whole.c_str(), p, s, f) == NOERROR) buildAndSplit(p, s, f);
    resolve(whole);
    open(whole);
    return 0;
}
