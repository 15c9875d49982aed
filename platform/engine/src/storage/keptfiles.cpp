// What a file's connection worked out in memory (its view snapshots, its live documents), kept
// when the file closes for its next open in the process: a HotSync starts the engine and opens
// the same databases each time, and would otherwise read all of it from the file again. Taken
// back only while the file and its log stand on the disk as the close left them, so that a write
// by anyone else (another process, a copy put in the file's place, a repair tool) has it all read
// from the file again. Kept through engine stops; bounded by count and by memory, the file closed
// longest ago going first.
#include "sql.h"
#include "files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace eng {
namespace {

struct FileMark {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    off_t logSize = -1;  // no log
    timespec logModified{};
    bool operator==(const FileMark& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && logSize == o.logSize &&
               logModified.tv_sec == o.logModified.tv_sec && logModified.tv_nsec == o.logModified.tv_nsec;
    }
};

// False when the file cannot be looked at, or while a test arms file failures (the looks would
// take the failures meant for the file's own operations).
bool markOf(const std::string& path, FileMark* mark) {
    if (fs::failuresArmed()) return false;
    struct stat sb;
    if (fs::stat(path, &sb)) return false;
    mark->device = sb.st_dev;
    mark->inode = sb.st_ino;
    mark->size = sb.st_size;
    mark->modified = sb.st_mtim;
    const int log = fs::stat(path + "-wal", &sb);
    if (log == 0) {
        mark->logSize = sb.st_size;
        mark->logModified = sb.st_mtim;
    } else if (log != ENOENT) {
        return false;
    }
    return true;
}

struct Kept {
    std::string path;
    FileMark mark;
    KeptFileState state;
    size_t bytes = 0;
};
constexpr size_t kKeptFiles = 8;
constexpr size_t kKeptBytes = size_t(32) << 20;

std::vector<Kept>& kept() {
    static auto* files = new std::vector<Kept>();  // never destroyed, as the open files
    return *files;
}

}  // namespace

void keepClosedFile(const std::string& path, KeptFileState state) noexcept {
    try {
        std::vector<Kept>& all = kept();
        all.erase(std::remove_if(all.begin(), all.end(), [&](const Kept& k) { return k.path == path; }), all.end());
        size_t bytes = 0;
        if (state.views && !(bytes = view::prepareToKeep(*state.views))) state.views.reset();
        if (state.liveDocuments) bytes += keptBytes(*state.liveDocuments);
        FileMark mark;
        if ((!state.views && !state.liveDocuments) || bytes > kKeptBytes || !markOf(path, &mark)) return;
        all.push_back(Kept{path, mark, std::move(state), bytes});
        size_t total = 0;
        for (const Kept& k : all) total += k.bytes;
        while (all.size() > kKeptFiles || total > kKeptBytes) {
            total -= all.front().bytes;
            all.erase(all.begin());
        }
    } catch (...) {
        // Nothing kept: the next open reads it all from the file.
    }
}

KeptFileState takeKeptFile(const std::string& path) noexcept {
    std::vector<Kept>& all = kept();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it->path != path) continue;
        KeptFileState state = std::move(it->state);
        const FileMark mark = it->mark;
        all.erase(it);
        try {
            FileMark now;
            if (markOf(path, &now) && now == mark) return state;
        } catch (...) {
            // Not looked at (memory): read from the file.
        }
        return KeptFileState();
    }
    return KeptFileState();
}

}  // namespace eng
