// Private temporary folders: made with mkdtemp (mode 0700) and removed with their files.
#include "privatefolder.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace wy {

PrivateFolder::PrivateFolder(const char* prefix, std::size_t maxPath) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + ".XXXXXX";
    if (pattern.size() > maxPath) pattern = std::string("/tmp/") + prefix + ".XXXXXX";
    if (pattern.size() <= maxPath && mkdtemp(&pattern[0])) path_ = pattern;
}

PrivateFolder::~PrivateFolder() {
    if (path_.empty()) return;
    // The folder holds only files that this process or a library it called put there.
    if (DIR* folder = opendir(path_.c_str())) {
        std::vector<std::string> names;
        while (const dirent* entry = readdir(folder))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
        closedir(folder);
        for (const std::string& name : names) std::remove(File(name.c_str()).c_str());
    }
    rmdir(path_.c_str());
}

}  // namespace wy
