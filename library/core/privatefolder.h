// Private temporary folders, for files that the library hands to other code for one call.
#pragma once

#include <cstddef>
#include <string>

namespace wy {

// A new folder in the temporary directory ($TMPDIR, else /tmp) that only this process's user can
// enter, removed with everything in it when the object goes. A folder whose path would be longer
// than maxPath bytes is made in /tmp instead (none when that is too long as well).
class PrivateFolder {
public:
    explicit PrivateFolder(const char* prefix, std::size_t maxPath = 4096);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    bool Ready() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    // The path of a file of that name in the folder.
    std::string File(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace wy
