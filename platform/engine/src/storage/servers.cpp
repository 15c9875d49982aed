// The simulated servers: each folder of ServersDirectory is a server. A file "server.name" in
// the folder may give the server's full name; a file "server.down" makes it unreachable.
// Listing, reachability and console commands are answered from the folders.
#include "files.h"
#include "names.h"
#include "storage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace eng {
namespace {

constexpr const char* kNameFile = "server.name";
constexpr const char* kDownFile = "server.down";

bool isDirectory(const std::string& path) {
    struct stat sb;
    return fs::stat(path, &sb) == 0 && S_ISDIR(sb.st_mode);
}

bool exists(const std::string& path) {
    struct stat sb;
    return fs::lstat(path, &sb) == 0;
}

// The first line of a small file; false when it cannot be read.
bool firstLine(const std::string& path, std::string* line) {
    fs::File f;
    char buf[512];
    size_t got = 0;
    if (f.open(path, O_RDONLY) || f.readAt(buf, sizeof buf, 0, &got)) return false;
    line->assign(buf, got);
    size_t end = line->find('\n');
    if (end != std::string::npos) line->resize(end);
    return true;
}

// The canonical name of the server in a folder: the name in its "server.name" when that is
// a valid name whose common name is the folder's name, else the folder's name (a flat name).
std::string serverName(const std::string& dir, const std::string& folder) {
    std::string line;
    if (firstLine(dir + "/" + kNameFile, &line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string canonical;
        if (canonicalName(line, &canonical) == NOERROR && canonical.size() <= MAXUSERNAME &&
            serverFolder(canonical) == folder)
            return canonical;
    }
    return folder;
}

// Blanks collapsed, trimmed and in lower case: the form in which commands are compared.
std::string commandKey(const std::string& command) {
    std::string key;
    bool blank = false;
    for (unsigned char c : command) {
        if (c == ' ' || c == '\t') {
            blank = !key.empty();
            continue;
        }
        if (blank) key += ' ';
        blank = false;
        key += static_cast<char>(std::tolower(c));
    }
    return key;
}

// A reachable server's folder.
STATUS reachableServer(const char* server, std::string* dir) {
    if (!started()) return ERR_NOT_STARTED;
    if (!server || !*server) return ERR_BAD_PARAM;
    STATUS st = serverDirectory(server, dir);
    if (st) return st;
    if (exists(*dir + "/" + kDownFile)) return ERR_SERVER_NOT_RESPONDING;
    return NOERROR;
}

}  // namespace

std::string serverNameOf(const ResolvedPath& path) {
    return path.server.empty() ? std::string() : serverName(path.base, serverFolder(path.server));
}

}  // namespace eng

extern "C" {

STATUS EngNameListServers(const char* port, MEMHANDLE* list) try {
    ENG_ENTRY("EngNameListServers");
    (void)port;  // every simulated server is reached on every port
    if (!list) return ERR_BAD_PARAM;
    *list = NULLHANDLE;
    if (!eng::started()) return ERR_NOT_STARTED;
    std::vector<std::string> names;
    std::string root;
    STATUS st = eng::serversRoot(&root);
    if (st == ERR_BAD_PATH) return st;
    std::vector<std::string> folders;
    if (st == NOERROR && (st = eng::readFolder(root, &folders)) == ERR_IO) return st;
    for (const std::string& folder : folders) {
        if (eng::serverFolder(folder) != folder || !eng::isDirectory(root + "/" + folder)) continue;
        names.push_back(eng::serverName(root + "/" + folder, folder));
    }
    if (names.size() > MAXWORD) return ERR_TOO_BIG;
    std::sort(names.begin(), names.end());
    // {WORD count, WORD lengths[count], texts}: the size may pass 64 KB; the count may not.
    std::vector<eng::TextEntry> entries;
    entries.reserve(names.size());
    for (const std::string& n : names) entries.push_back({n.data(), static_cast<WORD>(n.size())});
    std::vector<uint8_t> bytes;
    eng::putTextList(bytes, entries);
    const auto size = static_cast<DWORD>(bytes.size());
    return eng::newMem(0, bytes.data(), size, list);
} ENG_CATCH

STATUS EngMiscPingServer(const char* server, DWORD* latency, DWORD* reserved) try {
    ENG_ENTRY("EngMiscPingServer");
    if (latency) *latency = 0;
    if (reserved) return ERR_BAD_PARAM;
    std::string dir;
    return eng::reachableServer(server, &dir);
} ENG_CATCH

STATUS EngMiscServerCommand(const char* server, const char* command, MEMHANDLE* reply) try {
    ENG_ENTRY("EngMiscServerCommand");
    if (!reply) return ERR_BAD_PARAM;
    *reply = NULLHANDLE;
    if (!command) return ERR_BAD_PARAM;
    std::string dir;
    STATUS st = eng::reachableServer(server, &dir);
    if (st) return st;
    const std::string key = eng::commandKey(command);
    if (key.empty()) return NOERROR;  // an empty line: no reply
    std::string text;
    if (key == "help") {
        text = "Commands: help, show databases, show server\n";
    } else if (key == "show server") {
        std::string folder = eng::serverFolder(server);
        std::string name, abbreviated;
        name = eng::serverName(dir, folder);
        if (eng::abbreviatedName(name, &abbreviated) != NOERROR) abbreviated = name;
        text = "Server name: " + abbreviated + "\nServer build: " + std::to_string(eng::kBuildVersion) + "\n";
    } else if (key == "show databases") {
        // The files below the server's folder that are databases by their extension.
        std::vector<std::string> files;
        eng::walkFiles(dir, true, [&](const std::string& rel, const std::string&) {
            const std::string name = rel.substr(rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/') + 1);
            if (name.size() > 4 && (eng::hasExtension(name, ".qsf") || eng::hasExtension(name, ".qtf") ||
                                    eng::hasExtension(name, ".box")))
                files.push_back(rel);
            return false;
        });
        std::sort(files.begin(), files.end());
        if (files.empty()) text = "No databases\n";
        for (const std::string& f : files) text += f + "\n";
    } else {
        std::string given = command;
        size_t b = given.find_first_not_of(" \t"), e = given.find_last_not_of(" \t");
        text = "Unknown command: " + given.substr(b, e - b + 1) + "\n";
    }
    return eng::newMem(0, text.c_str(), static_cast<DWORD>(text.size() + 1), reply);
} ENG_CATCH

}  // extern "C"
