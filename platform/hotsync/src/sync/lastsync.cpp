// The handheld's note of the HotSync user's folder of its last HotSync (lastsync.h).
#include "lastsync.h"

#include "files.h"

#include <fcntl.h>

#include <cerrno>

namespace wy {
namespace handheld {

namespace {

const char kNoteFile[] = "/.last-hotsync";
// A folder path fits in the sync-properties block's field many times over.
constexpr size_t kMaxNote = 4096;

}  // namespace

std::string LastUserFolder(const std::string& handheld)
{
    eng::fs::File file;
    if (file.open(handheld + kNoteFile, O_RDONLY) != 0)
        return std::string();
    std::string text(kMaxNote, '\0');
    size_t got = 0;
    if (file.readAt(&text[0], text.size(), 0, &got) != 0 || got == text.size())
        return std::string();
    text.resize(got);
    // One line, a whole folder: anything else is no note of this HotSync Manager's.
    if (text.size() < 3 || text[0] != '/' || text.back() != '\n' || text[text.size() - 2] != '/' ||
        text.find('\n') != text.size() - 1 || text.find('\0') != std::string::npos)
        return std::string();
    text.pop_back();
    return text;
}

int NoteUserFolder(const std::string& handheld, const std::string& userFolder)
{
    if (userFolder.empty() || userFolder.find('\n') != std::string::npos)
        return EINVAL;
    const std::string line = userFolder + "\n";
    return eng::fs::writeWhole(handheld + kNoteFile, line.data(), line.size(), 0600, eng::fs::Place::Replace);
}

}  // namespace handheld
}  // namespace wy
