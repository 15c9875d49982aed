// The user's and the server's address books.
#include "dbadmin.h"
#include "files.h"

#include <sys/stat.h>

namespace eng {
namespace {

constexpr const char* kAddressBook = "names.qsf";

std::string withoutBlanks(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Adds an address book to the block when it exists as a file: its network path and, when
// asked, its title (a book whose title cannot be read is listed with an empty one).
STATUS addBook(const std::string& netPath, bool titles, std::string* block, WORD* count) {
    ResolvedPath path;
    if (resolveNetPath(netPath.c_str(), &path) != NOERROR || path.relative.empty()) return NOERROR;
    struct stat sb;
    if (fs::stat(path.absolute, &sb) != 0 || !S_ISREG(sb.st_mode)) return NOERROR;
    *block += canonicalNetPath(path);
    block->push_back('\0');
    if (titles) {
        std::shared_ptr<DbFile> file;
        std::string info;
        if (openDatabaseFile(path.absolute, &file) == NOERROR && readInfo(*file, &info) == NOERROR)
            *block += infoField(info, INFOPARSE_TITLE);
        block->push_back('\0');
    }
    if (*count == 0xFFFF || block->size() > 0xFFFF) return ERR_TOO_BIG;
    ++*count;
    return NOERROR;
}

}  // namespace
}  // namespace eng

extern "C" {

STATUS EngNameGetAddressBooks(const char* server, WORD options, WORD* count, WORD* size, MEMHANDLE* books) try {
    ENG_ENTRY("EngNameGetAddressBooks");
    if (count) *count = 0;
    if (size) *size = 0;
    if (books) *books = NULLHANDLE;
    if (!count || !size || !books) return ERR_BAD_PARAM;
    const bool titles = options & ADDRESS_BOOKS_TITLES;
    std::string list;
    if (!eng::envGet("names", &list) || eng::withoutBlanks(list).empty()) list = eng::kAddressBook;
    std::string block;
    WORD n = 0;
    STATUS st;
    size_t at = 0;
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        const std::string name = eng::withoutBlanks(list.substr(at, comma - at));
        // Local books only: a name that reaches a server or leaves the data directory is passed over.
        if (!name.empty() && name.find("!!") == std::string::npos && (st = eng::addBook(name, titles, &block, &n)))
            return st;
        at = comma + 1;
    }
    if (server && *server && (st = eng::addBook(std::string(server) + "!!" + eng::kAddressBook, titles, &block, &n)))
        return st;
    if (n == 0) return NOERROR;
    MEMHANDLE h = NULLHANDLE;
    if ((st = eng::newMem(0, block.data(), static_cast<DWORD>(block.size()), &h))) return st;
    *books = h;
    *count = n;
    *size = static_cast<WORD>(block.size());
    return NOERROR;
} ENG_CATCH

}  // extern "C"
