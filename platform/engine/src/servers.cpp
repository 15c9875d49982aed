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
constexpr int kMaxFolderDepth = 16;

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

// The files below dir that are databases by their extension, relative to root, into out.
void listDatabases(const std::string& root, const std::string& relative, int depth, std::vector<std::string>* out) {
    if (depth > kMaxFolderDepth) return;
    std::string dir = relative.empty() ? root : root + "/" + relative;
    for (const std::string& n : folderEntries(dir)) {
        std::string rel = relative.empty() ? n : relative + "/" + n;
        struct stat sb;
        if (fs::lstat(root + "/" + rel, &sb) != 0) continue;  // links are not followed
        if (S_ISDIR(sb.st_mode)) {
            listDatabases(root, rel, depth + 1, out);
        } else if (S_ISREG(sb.st_mode) && n.size() > 4) {
            std::string ext = n.substr(n.size() - 4);
            for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (ext == ".qsf" || ext == ".qtf" || ext == ".box") out->push_back(rel);
        }
    }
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
}  // namespace eng

extern "C" {

STATUS EngNameListServers(const char* port, MEMHANDLE* list) {
    ENG_ENTRY("EngNameListServers");
    (void)port;  // every simulated server is reached on every port
    if (!list) return ERR_BAD_PARAM;
    *list = NULLHANDLE;
    if (!eng::started()) return ERR_NOT_STARTED;
    std::vector<std::string> names;
    std::string root;
    STATUS st = eng::serversRoot(&root);
    if (st == ERR_BAD_PATH) return st;
    if (st == NOERROR) {
        std::vector<std::string> folders;
        int error = eng::fs::list(root, &folders);
        if (error && error != ENOENT && error != ENOTDIR) return ERR_IO;
        for (const std::string& folder : folders) {
            if (eng::serverFolder(folder) != folder || !eng::isDirectory(root + "/" + folder)) continue;
            names.push_back(eng::serverName(root + "/" + folder, folder));
        }
    }
    if (names.size() > MAXWORD) return ERR_TOO_BIG;
    std::sort(names.begin(), names.end());
    // {WORD count, WORD lengths[count], texts}: the size may pass 64 KB; the count may not.
    DWORD size = static_cast<DWORD>(2 + 2 * names.size());
    for (const std::string& n : names) size += static_cast<DWORD>(n.size());
    std::vector<uint8_t> bytes(size);
    WORD count = static_cast<WORD>(names.size());
    std::memcpy(bytes.data(), &count, 2);
    size_t at = 2 + 2 * names.size();
    for (size_t i = 0; i < names.size(); ++i) {
        WORD length = static_cast<WORD>(names[i].size());
        std::memcpy(bytes.data() + 2 + 2 * i, &length, 2);
        std::memcpy(bytes.data() + at, names[i].data(), names[i].size());
        at += names[i].size();
    }
    return eng::newMem(0, bytes.data(), size, list);
}

STATUS EngMiscPingServer(const char* server, DWORD* latency, DWORD* reserved) {
    ENG_ENTRY("EngMiscPingServer");
    if (latency) *latency = 0;
    if (reserved) return ERR_BAD_PARAM;
    std::string dir;
    return eng::reachableServer(server, &dir);
}

STATUS EngMiscServerCommand(const char* server, const char* command, MEMHANDLE* reply) {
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
        std::vector<std::string> files;
        eng::listDatabases(dir, "", 0, &files);
        std::sort(files.begin(), files.end());
        if (files.empty()) text = "No databases\n";
        for (const std::string& f : files) text += f + "\n";
    } else {
        std::string given = command;
        size_t b = given.find_first_not_of(" \t"), e = given.find_last_not_of(" \t");
        text = "Unknown command: " + given.substr(b, e - b + 1) + "\n";
    }
    return eng::newMem(0, text.c_str(), static_cast<DWORD>(text.size() + 1), reply);
}

}  // extern "C"
