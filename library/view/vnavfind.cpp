// Narrowing a navigator's collection: the search by key that moves to the first match and makes
// a navigator over every match, and the full-text search that turns a fresh navigator into a
// flat list of hits.
#include "wyviewint.h"
#include "wyftsearch.h"

#include <cstring>

namespace {

constexpr const char* kModule = "vnavbody";
// Used when the caller passes no options. 0x000B shares no bit with kComparison or
// kCategoriesNotMatched, so a default search with a single key may still be answered by the
// category above the match.
constexpr WORD kDefaultFindFlags = 0x000B;
// A mask of two bits: having either one set makes the search a comparison.
constexpr WORD kComparison = 0x00C0;
constexpr WORD kCategoriesNotMatched = 0x0400;

}  // namespace

// The caller's position and count are written as soon as a match is accepted, before the entry is
// read and the navigator is made, so a failure in those later steps leaves both filled in.
unsigned long WYVFNavigatorBody::Find(const WYVFFindKeys* keys, const WYVFFindOptions* options, WYVFEntry* entry,
                                      WYVFPosition* position, unsigned long* count, WYVFNavigator* found) {
    if (!Collection) return ClosedStatus;
    if (Flags & (kFullText | kFindResult)) return WYERR_SEARCH_RESULT;
    WYAssert(keys && position ? 1 : 0, "keys && position", kModule, __LINE__);
    if (keys->GetCount() == 0) return WYERR_UNINITIALIZED_ARGUMENT;
    const WORD flags = options ? options->GetFlags() : kDefaultFindFlags;
    DWORD matches = 0;
    DWORD* matchOut = nullptr;
    if (count) *count = 0;
    // The engine is asked to count when the caller wants the number or a navigator, because the
    // navigator needs the length of the run. Otherwise matches stays 0.
    if (count || found) matchOut = &matches;
    const void* table = nullptr;
    // A throw while the key table is built becomes a status here, so Find can return it like its
    // other failures.
    const unsigned long laid = wy::StatusOrThrown([&] { return (table = keys->GetItemTable(), 0UL); });
    if (laid) return laid;

    COLLECTIONPOSITION at = {};
    STATUS s = EngCollectionFindByKey(Collection, table, flags, &at, matchOut);
    if ((s & ERR_MASK) == ERR_FIND_NO_COUNT && matchOut) {
        // The engine could not count for this search, so it is run again without asking for a
        // count; the one position it gives then stands as a single match.
        s = EngCollectionFindByKey(Collection, table, flags, &at, nullptr);
        if (s == NOERROR) matches = 1;
    }
    if (s != NOERROR) {
        if ((s & ERR_MASK) == ERR_NOT_FOUND) return WYWARN_NOT_FOUND;
        if ((s & ERR_MASK) == ERR_TOO_MANY_KEYS) return WYERR_TOO_MANY_KEYS;
        return s;
    }
    // Level indexes SiblingNumbers further down, so a value past the array is refused first.
    if (at.Level > COLLECTION_MAX_LEVEL) return WYERR_CORRUPT;
    // One key matched inside a category: the category itself is the answer, unless the caller
    // asked for documents only.
    if (keys->GetCount() == 1 && at.Level > 0 && !(flags & kComparison) && !(flags & kCategoriesNotMatched)) {
        // Dropping one level turns document 2.3 into its category 2. The number 3 left in the
        // array no longer matters, since copying a position takes just the part its level uses.
        --at.Level;
        matches = 1;
    }
    // The engine searches the whole collection, while this navigator may cover a part of it; a
    // match outside that part counts as not found, and the caller's position is left as it was.
    if (!IsInRange(&at)) {
        if (count) *count = 0;
        return WYWARN_NOT_FOUND;
    }
    if (count) *count = matches;
    *position = &at;
    if (entry) {
        const unsigned long read = GetEntry(position, entry);
        if (read) return read;
    }
    if (found) {
        // The comparisons give the last of the run of matches; the navigator starts at the first.
        if (matches > 1 && (flags & kComparison)) {
            // With 3 matches and the last at sibling 7, the start becomes 7 - 2 = 5. If the run is
            // longer than the sibling number allows, it starts at 1, which also keeps the unsigned
            // subtraction from wrapping. The caller's position was copied earlier and is not
            // moved.
            const DWORD sibling = at.SiblingNumbers[at.Level];
            at.SiblingNumbers[at.Level] = sibling >= matches ? sibling - (matches - 1) : 1;
        }
        WYViewFolderBody* view = GetViewBody();
        WY_ASSERT(view, kModule);
        WYVFPosition start(&at);
        WYVFNavigatorBody* body = nullptr;
        const unsigned long made =
            view->CreateNavigatorBody(&body, &start, matches, ViewOpenFlags | wy::kOpenFindResult);
        if (made) return made;
        *found = body;
    }
    return 0;
}

// A failed search leaves the body closed; its operations answer the failure.
unsigned long WYVFNavigatorBody::CloseWith(unsigned long status) {
    // ClosedStatus is stored after Close, so nothing Close does can replace it. Find returns it
    // once Collection is null.
    Close();
    ClosedStatus = static_cast<std::uint32_t>(status);
    return status;
}

// Turns this body itself into the result, so it must be open, unrestricted and without an ID
// table. No match leaves an open, empty list and a warning; other search failures close the body.
unsigned long WYVFNavigatorBody::FTSearch(const WYString* query, const WYFTSearchOptions* options,
                                          WYVFNavigatorBody* within) {
    WYAssert(Collection && query && query->GetLength() && !IsRestricted() && !IsFTSearch() && IDTable == 0 ? 1 : 0,
             "Collection && query && query->GetLength() && !IsRestricted() && !IsFTSearch() && IDTable == 0", kModule,
             __LINE__);
    const WYFTSearchOptions defaults;
    if (!options) options = &defaults;
    DWORD flags = static_cast<DWORD>(options->GetOptions()) | FT_SEARCH_SET_COLL | FT_SEARCH_RET_IDTABLE;
    DHANDLE refine = NULLHANDLE;
    if (within) {
        // The ID table of the other navigator bounds the search; FT_SEARCH_REFINE tells the engine
        // to use it.
        const unsigned long status = within->GetIDTable(&refine);
        if (status) return CloseWith(status);
        flags |= FT_SEARCH_REFINE;
    }
    WYDatabaseBody* db = nullptr;
    unsigned long status = wy::StatusOrThrown([&] { return (db = GetEntryDatabaseBody(), 0UL); });
    DBHANDLE handle = NULLHANDLE;
    if (status == 0) status = wy::StatusOrThrown([&] { return (handle = db->GetDatabaseHandle(), 0UL); });
    if (status) return CloseWith(status);
    DHANDLE search = NULLHANDLE;
    MEMHANDLE results = NULLHANDLE;
    DWORD hits = 0;
    STATUS s = EngFullTextOpenSearch(&search);
    if (s == NOERROR) {
        s = EngFullTextSearch(handle, &search, Collection, query->GetBuf(), flags,
                              static_cast<WORD>(options->GetMaxDocuments()), refine, &hits, 0, &results);
        // The search is closed whether or not it succeeded. A failure to close is returned when
        // the search itself worked or found nothing; otherwise the search error wins.
        const STATUS closed = EngFullTextCloseSearch(search);
        if (s == NOERROR || (s & ERR_MASK) == ERR_FT_NO_MATCH)
            s = closed != NOERROR ? closed : s;
        else
            wy::Unreported(closed);
    }
    unsigned long result = 0;
    if (s != NOERROR) {
        // A table returned along with an error is destroyed here, before CloseWith can leave the
        // method.
        if (results) wy::Unreported(EngIdTableDestroy(results));
        results = NULLHANDLE;
        if ((s & ERR_MASK) != ERR_FT_NO_MATCH) return CloseWith(s);
        hits = 0;
        result = WYWARN_NOT_FOUND;
    }
    // From here the body holds the result table, and the hit count is final, hence kCountKnown.
    IDTable = results;
    Count = hits;
    Flags |= kCountKnown | kFullText;
    if (flags & FT_SEARCH_SCORES) Flags |= kScores;
    Flags &= static_cast<WORD>(~kCategorized);
    // Entries cached before the search belong to the old order. A failure to free them takes
    // precedence over the not-found warning.
    const unsigned long released = Cache.Free();
    return released ? released : result;
}
