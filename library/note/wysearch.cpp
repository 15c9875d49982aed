// Formula searches of a database: the search options, and the search that runs a compiled
// selection formula through the engine and collects the matching note records that fall in the
// options' window of modification dates, up to their maximum.
#include "wynoteint.h"
#include "wydatabase.h"
#include "wyformula.h"
#include "wyidtable.h"
#include "wynote.h"
#include "wysearch.h"
#include "npendrel.h"

namespace {

constexpr TIMEDATE kWildcard = {{0xFFFFFFFFu, 0xFFFFFFFFu}};

// What the match callback needs: the table that collects the note IDs, the window, the
// maximum and the count collected so far.
struct SearchContext {
    DHANDLE Table;
    TIMEDATE BeginDate;
    TIMEDATE EndDate;
    std::uint32_t Maximum;
    std::uint32_t Count;
};

}  // namespace

// Called by the engine once for each candidate note record; a nonzero status ends the search.
STATUS WYSearchMatchCallback(void* context, const SEARCH_MATCH* match, const void* /*summary*/) {
    auto* search = static_cast<SearchContext*>(context);
    if (!(match->MatchFlags & SEARCH_MATCH_MATCHES)) return NOERROR;
    if (search->Maximum != 0 && search->Count >= search->Maximum) return NOERROR;
    const TIMEDATE modified = match->Modified;
    if (EngTimeCompare(&modified, &search->BeginDate) == -1) return NOERROR;
    if (EngTimeCompare(&modified, &search->EndDate) == 1) return NOERROR;
    BOOL inserted = FALSE;
    const STATUS status = EngIdTableInsert(search->Table, match->NoteID, &inserted);
    if (status != NOERROR) return status;
    ++search->Count;
    return NOERROR;
}

// ---- WYSearchOptions ----------------------------------------------------------------------------

WYSearchOptions::WYSearchOptions() : BeginDate(kWildcard), CompletedDate(kWildcard), EndDate(kWildcard) {}

WYSearchOptions::WYSearchOptions(const WYSearchOptions& other)
    : WYPendrelClass(other),
      BeginDate(other.BeginDate),
      CompletedDate(other.CompletedDate),
      EndDate(other.EndDate),
      MaxPendrel(other.MaxPendrel),
      NoteType(other.NoteType) {}

WYSearchOptions::~WYSearchOptions() = default;

WYSearchOptions& WYSearchOptions::operator=(const WYSearchOptions& other) {
    if (&other == this) return *this;
    WYPendrelClass::operator=(other);
    BeginDate = other.BeginDate;
    CompletedDate = other.CompletedDate;
    EndDate = other.EndDate;
    MaxPendrel = other.MaxPendrel;
    NoteType = other.NoteType;
    return *this;
}

WYCLASSID WYSearchOptions::GetClassID() const { return WYCLASSID_WYSEARCHOPTIONS; }

WYDatetime WYSearchOptions::GetBeginDate() const { return WYDatetime(BeginDate); }

WYDatetime WYSearchOptions::GetEndDate() const { return WYDatetime(EndDate); }

WYDatetime WYSearchOptions::GetCompletedDate() const { return WYDatetime(CompletedDate); }

unsigned long WYSearchOptions::StoreDate(const WYDatetime& date, TIMEDATE* field) {
    if (date.IsNull()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    *field = *date.GetTIMEDATE();
    return 0;
}

unsigned long WYSearchOptions::StoreDate(const WYString& text, TIMEDATE* field) {
    unsigned long status = 0;
    const WYDatetime date(text, &status);
    if (status) return WYCheckStatus(status);
    return StoreDate(date, field);
}

unsigned long WYSearchOptions::SetBeginDate(const WYDatetime& date) { return StoreDate(date, &BeginDate); }

unsigned long WYSearchOptions::SetEndDate(const WYDatetime& date) { return StoreDate(date, &EndDate); }

unsigned long WYSearchOptions::SetBeginDate(const WYString& text) { return StoreDate(text, &BeginDate); }

unsigned long WYSearchOptions::SetEndDate(const WYString& text) { return StoreDate(text, &EndDate); }

unsigned long WYSearchOptions::SetCompletedDate(TIMEDATE* date) {
    if (date) CompletedDate = *date;
    return 0;
}

// The count is 32-bit: a larger maximum is no limit below what 32 bits count.
unsigned long WYSearchOptions::SetMaxPendrel(unsigned long maximum) {
    MaxPendrel = maximum > 0xFFFFFFFFUL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(maximum);
    return 0;
}

unsigned long WYSearchOptions::SetNoteType(unsigned short noteType) {
    NoteType = noteType;
    return 0;
}

// ---- The search ---------------------------------------------------------------------------------

unsigned long WYDatabaseBody::Search(const WYFormula& formula, WYNoteArray* array, WYSearchOptions* options) {
    const WYSearchOptions defaults;
    const WYSearchOptions& inForce = options ? *options : defaults;
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!array) return WYCheckStatus(WYERR_NULL_POINTER);
    DHANDLE table = NULLHANDLE;
    STATUS engine = EngIdTableCreate(4, &table);
    if (engine != NOERROR) return WYCheckStatus(engine);
    SearchContext context{table, inForce.BeginDate, inForce.EndDate, inForce.MaxPendrel, 0};
    // The begin date is applied by the callback, not by the engine: no starting time. Only the
    // matching notes are asked for, without summaries: the callback reads their IDs and times.
    TIMEDATE completed = kWildcard;
    engine = EngDbSearch(DatabaseHandle, formula.GetCodeHandle(), nullptr, SEARCH_MATCHING, inForce.NoteType, nullptr,
                         WYSearchMatchCallback, &context, &completed);
    if (options) options->SetCompletedDate(&completed);
    if (engine != NOERROR || context.Count == 0) {
        // A failed search is reported as its failure, never as an empty result; the array
        // keeps what it held.
        const STATUS destroyed = EngIdTableDestroy(table);
        if (engine != NOERROR) return WYCheckStatus(engine);
        if (destroyed != NOERROR) return WYCheckStatus(destroyed);
        const unsigned long status = HandOutEmpty(array, inForce.NoteType);
        return status ? WYCheckStatus(status) : WYWARN_NOT_FOUND;
    }
    return WYCheckStatus(HandOutIDTable(table, array, inForce.NoteType));
}

unsigned long WYDatabase::Search(const WYFormula& formula, WYNoteArray* array, WYSearchOptions* options) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->Search(formula, array, options);
}
