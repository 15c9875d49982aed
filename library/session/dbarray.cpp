// Lists of databases: the user's address books and the databases of a directory, as the engine
// finds them, with a database body made for an element on first use; and the replication file
// list made from such a list.
#include "wysessionint.h"
#include "wydbarray.h"
#include "wyreplication.h"
#include "wytext.h"
#include "npendrel.h"

#include <cstdlib>
#include <cstring>

namespace {
// Builds a list of databases in a constructor and then serves it by index. Each constructor turns
// what the engine reports into linked entries through AddEntry, and BuildTable lays a table over
// them, so that GetDatabase reaches an entry directly and in the order found. No database body
// exists until GetDatabase makes one, which the entry keeps until Close. The session's two calls
// check their arguments and pass the body with its status to HandOutDatabaseArray; the replication
// code reads the finished list through the handle.
constexpr const char* kModule = "dbarray";
constexpr std::size_t kInfoSize = 128;
}  // namespace

// One found database: C heap, the network path and the title follow the fields.
struct WYDatabaseArrayBody::Entry {
    Entry* Next;
    WYDatabaseBody* Database;  // one reference held, null until first asked for
    std::uint16_t PathLength;
    std::uint16_t TitleLength;
    char* Path() { return reinterpret_cast<char*>(this + 1); }
    // Depends on PathLength being set: with a path of 5 characters the title starts 6 bytes after
    // the path, past its zero.
    char* Title() { return Path() + PathLength + 1; }
};

// What the engine's directory search calls for each database file it finds.
struct WYDatabaseArrayFill {
    // Turns every exception into a status, because the caller is the engine's search. NOERROR lets
    // the search go on, also for a match that is skipped.
    static STATUS AddFound(void* context, const SEARCH_MATCH*, const void* summary) {
        auto* body = static_cast<WYDatabaseArrayBody*>(context);
        try {
            WY_ASSERT_TEXT(summary != nullptr, "summarybuf", kModule);
            const void* value = nullptr;
            WORD length = 0;
            WORD type = 0;
            if (!EngItemGetSummaryValue(summary, "$Path", &value, &length, &type) || length == 0 ||
                type != TYPE_TEXT)
                return NOERROR;
            const char* path = static_cast<const char*>(value);
            // Kept apart because the next summary call writes to length again; path still points
            // into the summary.
            const WORD pathLength = length;
            char title[kInfoSize] = {};
            if (EngItemGetSummaryValue(summary, "$Info", &value, &length, &type) && length != 0 &&
                type == TYPE_TEXT) {
                // The field is read from a full information buffer of our own, so that a short
                // summary value is never read past its end.
                char info[kInfoSize] = {};
                std::memcpy(info, value, length < kInfoSize ? length : kInfoSize);
                EngDbInfoGetField(info, INFOPARSE_TITLE, title, kInfoSize - 1);
                title[kInfoSize - 1] = 0;
            }
            body->AddEntry(path, pathLength, title, std::strlen(title));
            return NOERROR;
        } catch (unsigned long status) {
            body->SearchFailure = status;
        } catch (...) {
            body->SearchFailure = WYERR_NO_MEMORY;
        }
        // Ends the search; the body reports the failure kept above.
        return ERR_MEMORY;
    }
};

// ---- The body -----------------------------------------------------------------------------------

WYDatabaseArrayBody::WYDatabaseArrayBody(WYPendrelSession* session, const WYString& server, unsigned long* status)
    : WYBody(session), Server(server) {
    WY_ASSERT_TEXT(session && status, "session && error", kModule);
    // Read by GetDatabase: a path here that names no server keeps an empty server name instead of
    // taking Server.
    NetworkPaths = true;
    WORD count = 0;
    WORD size = 0;
    MEMHANDLE block = NULLHANDLE;
    const STATUS engine =
        EngNameGetAddressBooks(server.GetBufLength() ? server.GetBuf() : nullptr, 1, &count, &size, &block);
    if (engine != NOERROR) {
        *status = engine;
        return;
    }
    if (count == 0 || size == 0 || block == NULLHANDLE) {
        if (block != NULLHANDLE) wy::Unreported(EngMemFree(block));
        *status = WYWARN_NOT_FOUND;
        return;
    }
    unsigned long result = 0;
    try {
        // Declared inside the try block so that it is gone before EngMemFree runs, on the normal
        // path and on a throw.
        wy::MemLock lock(block);
        const char* at = reinterpret_cast<const char*>(lock.get());
        const char* end = at + size;
        // Pairs of zero-ended texts, path then title; a block whose texts run past its size is
        // damaged.
        for (WORD i = 0; i < count && result == 0; ++i) {
            const char* path = at;
            // The search is limited to the bytes left. For a pair a.db and Bk the path length is
            // 4, the title starts at offset 5, and at moves on by 8. With no byte left the result
            // is null and the block counts as damaged.
            const char* pathEnd = static_cast<const char*>(std::memchr(path, 0, static_cast<std::size_t>(end - path)));
            const char* title = pathEnd ? pathEnd + 1 : end;
            const char* titleEnd =
                pathEnd && title < end ? static_cast<const char*>(std::memchr(title, 0, end - title)) : nullptr;
            if (!titleEnd) {
                result = WYERR_CORRUPT;
                break;
            }
            AddEntry(path, static_cast<std::size_t>(pathEnd - path), title, static_cast<std::size_t>(titleEnd - title));
            at = titleEnd + 1;
        }
    } catch (...) {
        wy::Unreported(EngMemFree(block));
        throw;
    }
    const STATUS freed = EngMemFree(block);
    if (result == 0) result = freed;
    // Without the table GetDatabase refuses every index, even if some entries were added before
    // the damage was met.
    if (result == 0) BuildTable();
    *status = result;
}

// Opens the directory like a database, lets the search call AddFound for the files, and closes the
// directory before looking at the result, so that the early returns after the search need no
// cleanup.
WYDatabaseArrayBody::WYDatabaseArrayBody(WYPendrelSession* session, const WYString& server,
                                         const WYString& directory, unsigned short flags, unsigned long* status)
    : WYBody(session), Server(server) {
    WY_ASSERT_TEXT(session && status, "session && error", kModule);
    char path[NET_PATH_SIZE] = {};
    const WYString port = session->GetPort();
    const char* portText = (server.GetBufLength() && port.GetBufLength()) ? port.GetBuf() : nullptr;
    STATUS engine = EngFileBuildNetPath(portText, server.GetBuf(), directory.GetBuf(), path);
    if (engine != NOERROR) {
        *status = engine;
        return;
    }
    DBHANDLE folder = NULLHANDLE;
    engine = EngDbOpen(path, &folder);
    if (engine != NOERROR) {
        *status = engine;
        return;
    }
    // Value 1 selects databases, 2 templates, and 3 all files; 4 adds subfolders. With flags 5, 5
    // & 3 is 1, so databases are searched for, subfolders included.
    WORD fileType = (flags & 0x3) == 0x3 ? SEARCH_FILE_ALL : (flags & 0x1) ? SEARCH_FILE_DATABASES
                                                                            : SEARCH_FILE_TEMPLATES;
    if (flags & 0x4) fileType = static_cast<WORD>(fileType | SEARCH_FILE_SUBFOLDERS);
    engine = EngDbSearch(folder, NULLHANDLE, nullptr, 6, fileType, nullptr, WYDatabaseArrayFill::AddFound, this,
                         nullptr);
    wy::Unreported(EngDbClose(folder));  // a directory handle: nothing was changed through it
    // Tested before the engine's status: AddFound ends the search with ERR_MEMORY whatever went
    // wrong, and the real reason is kept here.
    if (SearchFailure) {
        *status = SearchFailure;
        return;
    }
    if (engine != NOERROR) {
        *status = engine;
        return;
    }
    if (Count == 0) {
        *status = WYWARN_NOT_FOUND;
        return;
    }
    BuildTable();
    *status = 0;
}

WYDatabaseArrayBody::~WYDatabaseArrayBody() { Close(); }

WYCLASSID WYDatabaseArrayBody::GetClassID() const { return WYCLASSID_WYDATABASEARRAYBODY; }

// Makes one block for the fields and both texts, with 2 bytes more for their zeros. The texts come
// with lengths, so they need not end in a zero themselves.
void WYDatabaseArrayBody::AddEntry(const char* path, std::size_t pathLength, const char* title,
                                   std::size_t titleLength) {
    if (pathLength > 0xFFFF || titleLength > 0xFFFF) wy::Throw(WYERR_CORRUPT);
    auto* entry = static_cast<Entry*>(std::malloc(sizeof(Entry) + pathLength + titleLength + 2));
    if (!entry) wy::Throw(WYERR_NO_MEMORY);
    entry->Database = nullptr;
    entry->PathLength = static_cast<std::uint16_t>(pathLength);
    entry->TitleLength = static_cast<std::uint16_t>(titleLength);
    std::memcpy(entry->Path(), path, pathLength);
    entry->Path()[pathLength] = 0;
    std::memcpy(entry->Title(), title, titleLength);
    entry->Title()[titleLength] = 0;
    entry->Next = Entries;
    Entries = entry;
    ++Count;
}

void WYDatabaseArrayBody::BuildTable() {
    // One slot is asked for even when Count is 0, because malloc may return null for a size of 0,
    // which would look like lack of memory.
    auto** table = static_cast<Entry**>(std::malloc(sizeof(Entry*) * (Count ? Count : 1)));
    if (!table) wy::Throw(WYERR_NO_MEMORY);
    // The list runs newest first: the table is filled from its last slot.
    std::uint32_t slot = Count;
    Entry* entry = Entries;
    // With A, B and C added in turn the chain is C, B, A and fills slots 2, 1 and 0, so index 0 is
    // A again.
    for (; entry && slot > 0; entry = entry->Next) table[--slot] = entry;
    // An entry left over means that Count and the chain disagree. Table does not hold the memory
    // yet, so it is freed first.
    if (entry != nullptr) {
        std::free(table);
        WY_ASSERT_TEXT(entry == nullptr, "entry == 0", kModule);
    }
    Table = table;
}

// Gives back the references held on database bodies and frees the entries and the table. A second
// call finds nothing left, so the destructor may follow an explicit Close.
unsigned long WYDatabaseArrayBody::Close() {
    while (Entries) {
        Entry* entry = Entries;
        Entries = entry->Next;
        if (entry->Database) wy::Unreported(wy::ReleaseReference(entry->Database));
        std::free(entry);
    }
    std::free(Table);
    Table = nullptr;
    Count = 0;
    return 0;
}

// Makes the element's database body on the first request and returns a handle to the same body on
// later ones. A failure on the way throws and leaves the entry empty, so the next request tries
// again.
WYDatabase WYDatabaseArrayBody::GetDatabase(unsigned long index) {
    if (index >= Count || !Table) wy::Throw(WYERR_SUBSCRIPT);
    Entry* entry = Table[index];
    WYDatabase database;
    if (!entry->Database) {
        char server[NET_PATH_SIZE] = {};
        char file[NET_PATH_SIZE] = {};
        const STATUS engine = EngFileSplitNetPath(entry->Path(), nullptr, server, file);
        if (engine != NOERROR) wy::Throw(engine);
        // Only a directory list falls back to the server it was searched on when the path names
        // none.
        const WYString serverName =
            (server[0] || NetworkPaths) ? WYString(reinterpret_cast<const int*>(server)) : Server;
        const WYString title(reinterpret_cast<const int*>(entry->Title()));
        unsigned long status = 0;
        auto* body = new WYDatabaseBody(GetSession(), WYString(reinterpret_cast<const int*>(file)), serverName,
                                        &status, entry->TitleLength ? &title : nullptr);
        if (status) {
            delete body;
            wy::Throw(status);
        }
        unsigned long error = 0;
        try {
            // Until the session's list has taken the body it belongs to this method, so both a
            // throw and an error status delete it.
            error = GetSession()->AddObjectToList(body);
        } catch (...) {
            delete body;
            throw;
        }
        if (error) delete body;
        WY_ASSERT_TEXT(error == 0, "error == 0", kModule);
        // The entry's own reference, which keeps the body alive after the caller's handles are
        // gone; Close releases it.
        ++body->RefCount;
        entry->Database = body;
    }
    database = entry->Database;
    return database;
}

// ---- The handle ---------------------------------------------------------------------------------

WYDatabaseArray::WYDatabaseArray() = default;

WYDatabaseArray::WYDatabaseArray(const WYDatabaseArray& other) : WYSmartPtr(other) {}

WYDatabaseArray& WYDatabaseArray::operator=(const WYDatabaseArray& other) {
    WYSmartPtr::operator=(other);
    return *this;
}

WYDatabaseArray& WYDatabaseArray::operator=(WYDatabaseArrayBody* body) {
    WYSmartPtr::operator=(static_cast<WYBody*>(body));
    return *this;
}

WYDatabaseArray::~WYDatabaseArray() = default;

WYCLASSID WYDatabaseArray::GetClassID() const { return WYCLASSID_WYDATABASEARRAY; }

unsigned long WYDatabaseArray::GetCount() const { return Body ? GetDatabaseArrayBody()->GetCount() : 0; }

WYDatabase WYDatabaseArray::operator[](unsigned long index) {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseArrayBody()->GetDatabase(index);
}

// ---- The session's lists --------------------------------------------------------------------------

unsigned long WYPendrelSession::HandOutDatabaseArray(WYDatabaseArrayBody* body, unsigned long status,
                                                     WYDatabaseArray* array) {
    // A body that found databases, or none, joins the session's list and goes to the array; a
    // failure deletes it and leaves the array as it was.
    if (status != 0 && status != WYWARN_NOT_FOUND) {
        delete body;
        return WYCheckStatus(status);
    }
    unsigned long error = 0;
    try {
        error = AddObjectToList(body);
    } catch (...) {
        delete body;
        throw;
    }
    if (error) delete body;
    WY_ASSERT_TEXT(error == 0, "addobjerror == 0", "session");
    *array = body;
    // Passes WYWARN_NOT_FOUND on, so a caller can tell an empty list from a filled one although
    // the array was set in both cases.
    return status;
}

unsigned long WYPendrelSession::GetAddressBooks(WYDatabaseArray* array, const WYString& server) {
    const unsigned long checked = CheckInitialized();
    if (checked) return WYCheckStatus(checked);
    if (!array) return WYCheckStatus(WYERR_NULL_POINTER);
    unsigned long status = 0;
    auto* body = new WYDatabaseArrayBody(this, server, &status);
    return HandOutDatabaseArray(body, status, array);
}

unsigned long WYPendrelSession::GetDatabases(WYDatabaseArray* array, const WYString& server,
                                             const WYString& directory, unsigned short flags) {
    const unsigned long checked = CheckInitialized();
    if (checked) return WYCheckStatus(checked);
    if (!array) return WYCheckStatus(WYERR_NULL_POINTER);
    // Refuses unknown bits and a request that names no kind of file: 8 fails the first test, 4
    // alone fails the second, and 7 passes both.
    if ((flags & ~0x7u) != 0 || (flags & 0x3u) == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long status = 0;
    auto* body = new WYDatabaseArrayBody(this, server, directory, flags, &status);
    return HandOutDatabaseArray(body, status, array);
}

// ---- Replication options over a database list ----

// The file names (last path components) of the array's databases, in order; the list stays as
// it was when an insert fails.
unsigned long WYReplicationOptions::SetFileList(WYDatabaseArray& databases) {
    // Collected apart from FileList, so a throw from databases[i], which may have to make a
    // database body, also leaves the old list in place.
    WYText files;
    const unsigned long count = databases.GetCount();
    for (unsigned long i = 0; i < count; ++i) {
        const unsigned long status = files.Insert(files.GetCount(), databases[i].GetFilename());
        if (status) return WYCheckStatus(status);
    }
    FileList = files;
    return 0;
}
