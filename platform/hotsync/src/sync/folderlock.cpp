// Folder locks: flock on the folder's own descriptor.
#include "folderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wy {
namespace hotsync {

// Keeps a folder for one holder at a time with an exclusive flock on a descriptor of the folder
// itself, so no lock file is needed. Lock first gives up any folder held before, then either keeps
// the locked descriptor in fd_ or returns false with a message.
bool FolderLock::Lock(const std::string& folder, const std::string& what, std::string* error) {
    Unlock();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        if (error)
            *error = why == ENOENT ? what + " " + folder + " does not exist"
                                   : "cannot open " + what + " " + folder + ": " + std::strerror(why);
        return false;
    }
    // LOCK_NB makes a folder held elsewhere fail at once with EWOULDBLOCK instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may overwrite errno.
        const int why = errno;
        ::close(fd);
        if (error)
            *error = why == EWOULDBLOCK ? what + " " + folder + " is in use by another HotSync or handheld change; try again when it has finished"
                                        : "cannot lock " + what + " " + folder + ": " + std::strerror(why);
        return false;
    }
    fd_ = fd;
    return true;
}

void FolderLock::Unlock() {
    if (fd_ >= 0)
        ::close(fd_);  // closing the only descriptor releases the lock
    fd_ = -1;
}

}  // namespace hotsync
}  // namespace wy
