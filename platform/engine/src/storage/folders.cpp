// Folders: reading a folder's names and the one walk over the files below a folder (the
// databases of a directory search, a replica's file, a server's databases), with one depth
// limit; links are never followed, so a walk stays inside its folder.
#include "files.h"
#include "storage.h"

#include <sys/stat.h>

namespace eng {
namespace {

// Which files a walk passes over.
enum class Walk {
    Every,           // none: the servers' folder's walk for another name of a file
    OutsideServers,  // the servers' folder below it, and the files that have a name there too
    InsideServers,   // the files that have another name there
};

// Walks the entries of dir (path relative to the walk's root: relative).
bool walkFolder(const std::string& dir, const std::string& relative, bool subfolders, int depth, Walk walk,
                const std::function<bool(const std::string&, const std::string&)>& visit) {
    if (depth > kMaxFolderDepth) return false;
    for (const std::string& name : folderEntries(dir)) {
        if (holdsControlCharacter(name)) continue;  // no path names it (paths.cpp)
        const std::string path = dir + "/" + name;
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        struct stat sb;
        if (fs::lstat(path, &sb) != 0) continue;
        if (S_ISDIR(sb.st_mode)) {
            // The servers' folder below the data directory is the servers', not the walk's.
            if (subfolders && !(walk == Walk::OutsideServers && reachesServers(path)) &&
                walkFolder(path, rel, subfolders, depth + 1, walk, visit))
                return true;
        } else if (S_ISREG(sb.st_mode) &&
                   !(walk != Walk::Every &&
                     hasNameInServers(sb, walk == Walk::InsideServers ? path : std::string())) &&
                   visit(rel, path)) {
            return true;
        }
    }
    return false;
}

}  // namespace

STATUS readFolder(const std::string& dir, std::vector<std::string>* names) {
    const int error = fs::list(dir, names);
    if (error) names->clear();
    return fs::statusOf(error);
}

std::vector<std::string> folderEntries(const std::string& dir) {
    std::vector<std::string> names;
    if (readFolder(dir, &names) != NOERROR) names.clear();
    return names;
}

bool walkFiles(const std::string& dir, bool subfolders,
               const std::function<bool(const std::string& relative, const std::string& path)>& visit) {
    return walkFolder(dir, std::string(), subfolders, 0, reachesServers(dir) ? Walk::InsideServers : Walk::OutsideServers,
                      visit);
}

bool walkEveryFile(const std::string& dir,
                   const std::function<bool(const std::string& relative, const std::string& path)>& visit) {
    return walkFolder(dir, std::string(), true, 0, Walk::Every, visit);
}

bool hasExtension(std::string_view name, std::string_view extension) {
    return name.size() >= extension.size() && sameItemName(name.substr(name.size() - extension.size()), extension);
}

}  // namespace eng
