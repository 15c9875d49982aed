// The full-text search of a database: the query run through the engine over the whole database
// or the note records of an array, its result handed out as a document array with scores.
#include "wynoteint.h"
#include "wyftsearch.h"
#include "wynote.h"
#include "npendrel_view.h"

// Runs a full-text query in an engine search session and hands the hits out as a document array
// that can report a score per document. The handle overloads differ in what they pass on: nothing
// extra, options, or options plus an array whose ID table narrows the search. No match still
// assigns an empty array and returns WYWARN_NOT_FOUND, so a caller must tell that warning from a
// failure.
unsigned long WYDatabaseBody::FTSearch(const WYString& query, WYDocumentArray* result, const WYFTSearchOptions* options,
                                       const WYNoteArray* array) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (query.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!result) return WYCheckStatus(WYERR_NULL_POINTER);
    const WYFTSearchOptions defaults;
    if (!options) options = &defaults;
    DWORD flags = static_cast<DWORD>(options->GetOptions());
    DHANDLE refine = NULLHANDLE;
    // An empty handle or an array of another class is refused before a search session is opened,
    // so these returns leave nothing to close.
    if (array) {
        if (array->IsNull()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
        const WYCLASSID cls = array->GetClassID();
        if (cls != WYCLASSID_WYNOTEARRAY && cls != WYCLASSID_WYDOCUMENTARRAY) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        const unsigned long got = wy::StatusOrThrown([&] { return (refine = array->GetIDTable(), 0UL); });
        if (got) return WYCheckStatus(got);
        flags |= FT_SEARCH_REFINE;
    }
    DHANDLE search = NULLHANDLE;
    MEMHANDLE buffer = NULLHANDLE;
    DWORD hits = 0;
    STATUS s = EngFullTextOpenSearch(&search);
    if (s == NOERROR) {
        s = EngFullTextSearch(DatabaseHandle, &search, 0, query.GetBuf(), flags,
                              static_cast<WORD>(options->GetMaxDocuments()), refine, &hits, 0, &buffer);
        // The session is closed whatever the search answered. A failed close replaces success or
        // no match, while any other search error keeps precedence.
        const STATUS closed = EngFullTextCloseSearch(search);
        if (s == NOERROR || (s & ERR_MASK) == ERR_FT_NO_MATCH)
            s = closed != NOERROR ? closed : s;
        else
            wy::Unreported(closed);
    }
    if (s != NOERROR) {
        // Also reached when the search worked but the close failed, so the buffer can hold hits
        // that no array body will take.
        if (buffer) wy::Unreported(EngMemFree(buffer));
        if ((s & ERR_MASK) == ERR_FT_NO_MATCH) {
            const unsigned long empty = wy::StatusOrThrown([&] {
                result->Assign(this, nullptr, NOTE_CLASS_DOCUMENT);
                return 0UL;
            });
            return empty ? WYCheckStatus(empty) : WYWARN_NOT_FOUND;
        }
        return WYCheckStatus(s);
    }
    return WYCheckStatus(wy::StatusOrThrown([&] {
        result->Assign(this, new WYFTArrayBody(buffer), NOTE_CLASS_DOCUMENT);
        return 0UL;
    }));
}

unsigned long WYDatabase::FTSearch(const WYString& query, WYDocumentArray* result) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->FTSearch(query, result, nullptr, nullptr);
}

unsigned long WYDatabase::FTSearch(const WYString& query, WYDocumentArray* result, const WYFTSearchOptions& options) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->FTSearch(query, result, &options, nullptr);
}

unsigned long WYDatabase::FTSearch(const WYString& query, WYDocumentArray* result, const WYFTSearchOptions& options,
                                   const WYNoteArray& array) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->FTSearch(query, result, &options, &array);
}

// The scores of a full-text result; a plain array scores 0.
unsigned long WYDocumentArray::GetFTSearchScore(unsigned long index) const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    // Guards the cast below: the empty array assigned on no match, for instance, is given no
    // WYFTArrayBody.
    if (!IsFTResult()) return 0;
    return static_cast<WYFTArrayBody*>(Body)->GetFTSearchScore(index);
}
