// A folder locked for the length of a HotSync or of one change by the handheld tool: an
// exclusive lock on the folder itself, so that two HotSyncs of one handheld or one user, or a
// handheld user's change during a HotSync, cannot interleave their writes. The system releases
// the lock when the process ends, however it ends; nothing is left behind to clean up.
#pragma once

#include <string>

namespace wy {
namespace hotsync {

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock() { Unlock(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock without waiting; false with *error (a missing folder, one that another
    // program holds). `what` names the folder in the message ("the handheld folder").
    bool Lock(const std::string& folder, const std::string& what, std::string* error);
    void Unlock();

private:
    int fd_ = -1;
};

}  // namespace hotsync
}  // namespace wy
