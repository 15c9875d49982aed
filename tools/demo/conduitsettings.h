// The conduit's registry settings for the demo and the benchmarks: the installer's template and
// a HotSync user's own key with every mail option on (the whole inbox, outbox, drafts, deletions
// both ways, the custom folder "Projects" as Filed), and the folder of the notification library.
#pragma once

#include <string>

namespace demo {

// Writes the settings into the registry (the file named by PENDREL_REGISTRY, or the process's
// own registry when it is unset). Throws std::runtime_error naming the key that failed.
void writeConduitSettings(const std::string& user, const std::string& libraryDir);

}  // namespace demo
