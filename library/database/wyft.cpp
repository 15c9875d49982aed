// Full text of a database: the search options, the index statistics, the index operations of
// the database body and the body that holds a search result with its scores.
#include "wydbint.h"
#include "wydatabase.h"
#include "wydtime.h"
#include "wyftsearch.h"
#include "npendrel.h"
#include "npendrel_view.h"

#include <cstring>

namespace {

constexpr const char* kModule = "wyft";

// The bits that SetSortOrder replaces as one group, 0xE8 together. GetSortOrder tells the orders
// apart by 0x08 and 0x40 alone; 0x80 is no order but goes with relevance when a maximum is set.
constexpr std::uint32_t kSortBits = 0x08 | 0x20 | 0x40 | 0x80;

WORD readWord(const unsigned char* p) {
    WORD w;
    // Copying the bytes lets the word be read from any offset of a byte buffer, without relying on
    // alignment.
    std::memcpy(&w, p, sizeof w);
    return w;
}

}  // namespace

// ---- Search options -------------------------------------------------------------------------------

WYFTSearchOptions::WYFTSearchOptions() = default;

WYFTSearchOptions::WYFTSearchOptions(const WYFTSearchOptions& other)
    : WYPendrelClass(other), MaxDocuments(other.MaxDocuments), Options(other.Options) {}

WYFTSearchOptions::~WYFTSearchOptions() = default;

WYFTSearchOptions& WYFTSearchOptions::operator=(const WYFTSearchOptions& other) {
    // Plain values only, so assigning an object to itself needs no test.
    MaxDocuments = other.MaxDocuments;
    Options = other.Options;
    return *this;
}

WYCLASSID WYFTSearchOptions::GetClassID() const { return WYCLASSID_WYFTSEARCHOPTIONS; }

unsigned long WYFTSearchOptions::SetMaxDocuments(unsigned long maximum) {
    // The maximum is kept in 16 bits; a larger one is refused before anything changes.
    if (maximum > 0xFFFF) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    MaxDocuments = static_cast<std::uint16_t>(maximum);
    // Relevance order with a maximum needs 0x80 as well. The two setters may be called in either
    // order, so each checks for the other's value: a maximum of 50 set after relevance adds the
    // bit here, relevance chosen after the maximum adds it in SetSortOrder.
    if (maximum && (Options & 0x08)) Options |= 0x80;
    return 0;
}

unsigned long WYFTSearchOptions::GetSortOrder() const {
    // Relevance is tested first. Newest first is what remains when neither bit is set, so it is
    // also the answer for options without any sort bit.
    if (Options & 0x08) return WYFTSORT_RELEVANCE;
    return (Options & 0x40) ? WYFTSORT_OLDEST_FIRST : WYFTSORT_NEWEST_FIRST;
}

unsigned long WYFTSearchOptions::SetSortOrder(unsigned long order) {
    if (order != WYFTSORT_RELEVANCE && order != WYFTSORT_NEWEST_FIRST && order != WYFTSORT_OLDEST_FIRST)
        return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The order's value is itself the option bits. The old group is cleared first, otherwise a
    // 0x08 left from relevance would hide a later choice of date order from GetSortOrder.
    Options = (Options & ~kSortBits) | static_cast<std::uint32_t>(order);
    if (order == WYFTSORT_RELEVANCE && MaxDocuments) Options |= 0x80;
    return 0;
}

// ---- Index statistics -----------------------------------------------------------------------------

WYFTIndexStatistics::WYFTIndexStatistics() = default;

WYFTIndexStatistics::WYFTIndexStatistics(const WYFTIndexStatistics& other)
    : WYPendrelClass(other),
      DocsAdded(other.DocsAdded),
      DocsUpdated(other.DocsUpdated),
      DocsDeleted(other.DocsDeleted),
      BytesIndexed(other.BytesIndexed) {}

WYFTIndexStatistics::~WYFTIndexStatistics() = default;

WYFTIndexStatistics& WYFTIndexStatistics::operator=(const WYFTIndexStatistics& other) {
    DocsAdded = other.DocsAdded;
    DocsUpdated = other.DocsUpdated;
    DocsDeleted = other.DocsDeleted;
    BytesIndexed = other.BytesIndexed;
    return *this;
}

WYCLASSID WYFTIndexStatistics::GetClassID() const { return WYCLASSID_WYFTINDEXSTATISTICS; }

// The pointer must lead to an FT_INDEX_STATS. All four counts are replaced, not added to those of
// an earlier run.
void WYFTIndexStatistics::Assign(const void* engineStatistics) {
    FT_INDEX_STATS stats;
    std::memcpy(&stats, engineStatistics, sizeof stats);
    DocsAdded = stats.DocsAdded;
    DocsUpdated = stats.DocsUpdated;
    DocsDeleted = stats.DocsDeleted;
    BytesIndexed = stats.BytesIndexed;
}

// ---- Index operations of the database body -----------------------------------------------------

unsigned long WYDatabaseBody::CreateFTIndex(unsigned short options, const WYString& text,
                                            WYFTIndexStatistics* statistics) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    FT_INDEX_STATS stats = {};
    // An empty text goes to the engine as a null pointer, not as a pointer to an empty string.
    const STATUS s = EngFullTextIndex(DatabaseHandle, options, text.GetBufLength() ? text.GetBuf() : nullptr, &stats);
    if (s != NOERROR) return WYCheckStatus(s);
    // Recorded only after the engine has succeeded, because GetFTIndexFlags answers from this
    // member.
    FTIndexFlags = options;
    if (statistics) statistics->Assign(&stats);
    return 0;
}

unsigned long WYDatabaseBody::UpdateFTIndex(WYFTIndexStatistics* statistics) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    FT_INDEX_STATS stats = {};
    // An update leaves FTIndexFlags alone: the index keeps the options it was created with. On
    // failure the caller's statistics stay untouched.
    const STATUS s = EngFullTextIndex(DatabaseHandle, FT_INDEX_UPDATE, nullptr, &stats);
    if (s != NOERROR) return WYCheckStatus(s);
    if (statistics) statistics->Assign(&stats);
    return 0;
}

unsigned long WYDatabaseBody::DeleteFTIndex() {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    const STATUS s = EngFullTextDeleteIndex(DatabaseHandle);
    if (s != NOERROR) return WYCheckStatus(s);
    // Back to the plain value, so the options of the deleted index do not linger in the body.
    FTIndexFlags = FT_INDEX_UPDATE;
    return 0;
}

unsigned long WYDatabaseBody::GetFTIndexFlags(unsigned short* flags) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!flags) return WYCheckStatus(WYERR_NULL_POINTER);
    TIMEDATE last = {};
    // The time is read only to learn whether there is an index: without one the engine's error is
    // returned and *flags is not written. The flags themselves are those this body recorded.
    const STATUS s = EngFullTextGetLastIndexed(DatabaseHandle, &last);
    if (s != NOERROR) return WYCheckStatus(s);
    *flags = FTIndexFlags;
    return 0;
}

unsigned long WYDatabaseBody::GetLastFTIndexed(WYDatetime* when) {
    if (!when) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    TIMEDATE last = {};
    const STATUS s = EngFullTextGetLastIndexed(DatabaseHandle, &last);
    if (s != NOERROR) return WYCheckStatus(s);
    *when = WYDatetime(last);
    return 0;
}

int WYDatabaseBody::IsFTIndexed() {
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    TIMEDATE last = {};
    const STATUS s = EngFullTextGetLastIndexed(DatabaseHandle, &last);
    if (s == NOERROR) return 1;
    // Having no index is an answer here, not a failure; every other error is thrown.
    // GetLastFTIndexed, by contrast, returns this status to its caller.
    if ((s & ERR_MASK) == ERR_FT_NOT_INDEXED) return 0;
    wy::Throw(s);
}

// ---- The handle's forms ---------------------------------------------------------------------------

#define WY_DB_FT(call)                                                        \
    do {                                                                      \
        if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);        \
        return GetDatabaseBody()->call;                                       \
    } while (0)

unsigned long WYDatabase::CreateFTIndex(unsigned short options, const WYString& text,
                                        WYFTIndexStatistics* statistics) {
    WY_DB_FT(CreateFTIndex(options, text, statistics));
}
unsigned long WYDatabase::UpdateFTIndex(WYFTIndexStatistics* statistics) { WY_DB_FT(UpdateFTIndex(statistics)); }
unsigned long WYDatabase::DeleteFTIndex() { WY_DB_FT(DeleteFTIndex()); }
unsigned long WYDatabase::GetFTIndexFlags(unsigned short* flags) { WY_DB_FT(GetFTIndexFlags(flags)); }
unsigned long WYDatabase::GetLastFTIndexed(WYDatetime* when) { WY_DB_FT(GetLastFTIndexed(when)); }
int WYDatabase::IsFTIndexed() { return RequireBody()->IsFTIndexed(); }

#undef WY_DB_FT

// ---- Search results -------------------------------------------------------------------------------

WYFTArrayBody::WYFTArrayBody(MEMHANDLE results) {
    if (!results) wy::Throw(WYERR_NULL_POINTER);
    // From here on the body owns the result memory, and the destructor unlocks and frees it. The
    // null check comes before, so a throw leaves nothing to release.
    Results = results;
    DWORD size = 0;
    // A failed size query or lock is not reported: it leaves Size at 0, and the header below is
    // then not read.
    if (EngMemGetSize(results, &size) != NOERROR) size = 0;
    Locked = static_cast<unsigned char*>(EngMemLock(results));
    if (!Locked) size = 0;
    Size = size;
    if (Size >= 8) {
        std::memcpy(&Count, Locked, sizeof Count);
        // A count the buffer does not hold is cut to the IDs (and scores) it holds.
        const bool scores = readWord(Locked + 4) & FT_RESULTS_SCORES;
        const std::uint32_t per = scores ? 5 : 4;
        // The layout is a count, a flag word at offset 4, 4-byte IDs from offset 8 and then, if
        // flagged, one score byte per ID. With scores, 28 bytes hold (28 - 8) / 5 = 4 entries, so
        // a count of 6 becomes 4. Dividing the size, rather than multiplying the count, keeps a
        // huge count from overflowing.
        if (Count > (Size - 8) / per) Count = (Size - 8) / per;
    }
}

WYFTArrayBody::~WYFTArrayBody() {
    if (Results) {
        // The memory is unlocked before it is freed, and only if the lock had succeeded. The ID
        // table is separate memory with its own release.
        if (Locked) wy::Unreported(EngMemUnlock(Results));
        wy::Unreported(EngMemFree(Results));
        Results = NULLHANDLE;
        if (Table) wy::Unreported(EngIdTableDestroy(Table));
        Table = NULLHANDLE;
    }
}

WYCLASSID WYFTArrayBody::GetClassID() const { return WYCLASSID_WYFTARRAYBODY; }

unsigned long WYFTArrayBody::GetNoteID(unsigned long index) {
    // Count was cut to what the buffer holds, so this test also keeps the read inside the buffer.
    if (index >= Count) wy::Throw(WYERR_SUBSCRIPT);
    DWORD id;
    std::memcpy(&id, Locked + 8 + 4 * index, sizeof id);
    return id;
}

unsigned long WYFTArrayBody::GetFTSearchScore(unsigned long index) {
    if (index >= Count) wy::Throw(WYERR_SUBSCRIPT);
    if (!(readWord(Locked + 4) & FT_RESULTS_SCORES)) return 0;
    // The scores follow the last ID, one byte each: with 3 IDs, the score of index 1 is at 8 + 12
    // + 1 = 21. A result without scores gives 0 above instead of an error.
    return Locked[8 + 4 * Count + index];
}

DHANDLE WYFTArrayBody::GetIDTableHandle() {
    // An empty result has no table, so callers must be ready for NULLHANDLE. Otherwise the table
    // is built at the first call and reused; it belongs to this body and callers must not destroy
    // it.
    if (!Table && Count == 0) return NULLHANDLE;
    if (!Table) {
        DHANDLE table = NULLHANDLE;
        const STATUS created = EngIdTableCreate(4, &table);
        if (created != NOERROR) wy::Throw(created);
        for (std::uint32_t i = 0; i < Count; ++i) {
            const STATUS inserted = EngIdTableInsert(table, static_cast<DWORD>(GetNoteID(i)), nullptr);
            if (inserted != NOERROR) {
                // The half-filled table is destroyed before the throw. Table is set only once
                // every ID is in, so a later call starts again from nothing.
                wy::Unreported(EngIdTableDestroy(table));
                wy::Throw(inserted);
            }
        }
        Table = table;
    }
    return Table;
}

int WYFTArrayBody::IsPresent(unsigned long noteID) {
    WYAssert(noteID ? 1 : 0, "noteid", kModule, __LINE__);
    const DHANDLE table = GetIDTableHandle();
    // No table means an empty result, in which no ID is present. The first lookup pays for
    // building the table; later ones go straight to the engine.
    return table && EngIdTableIsPresent(table, static_cast<DWORD>(noteID)) ? 1 : 0;
}
