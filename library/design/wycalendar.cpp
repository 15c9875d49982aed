// Calendars: creating entries and invitations, and the searches over the "$Calendar" view
// behind finding, deleting and the free/busy answer; arrays of calendar entries.
#include "wydesignint.h"
#include "wycalendar.h"
#include "wydatetimes.h"
#include "wytext.h"
#include "wyview.h"
#include "wyvfnav.h"

namespace {

// A range's end; a single date/time (no end) is searched as the instant of its begin.
WYDatetime endOf(const WYDatetimeRange& range) { return range.IsEndDefined() ? range.GetEnd() : range.GetBegin(); }

// A new entry goes to the caller unsaved, or without an output entry is stored (and, for a
// meeting, its invitation sent) at once.
unsigned long handOut(WYCalendarEntry& created, WYCalendarEntry* entry) {
    if (entry) {
        *entry = created;
        return 0;
    }
    // A failure to store the entry (or to send a meeting's invitation) is reported.
    const unsigned long saved = wy::StatusOrThrown([&] { return created.Save(0, 1); });
    const unsigned long closed = wy::StatusOrThrown([&] { return created.Close(); });
    return WYCheckStatus(wy::FirstFailure(saved, closed));
}

bool sameDate(const WYDatetimeRange& range) {
    const WYDatetime begin = range.GetBegin();
    const WYDatetime end = range.GetEnd();
    return begin.GetYear() == end.GetYear() && begin.GetMonth() == end.GetMonth() && begin.GetDay() == end.GetDay();
}

}  // namespace

// ---- Arrays of entries --------------------------------------------------------------------------

WYCLASSID WYCalendarEntryArray::GetClassID() const { return WYCLASSID_WYCALENDARENTRYARRAY; }

WYCalendarEntry WYCalendarEntryArray::operator[](unsigned long index) const {
    WYCalendarEntry entry;
    GetNote(index, &entry);
    return entry;
}

// ---- Handles ------------------------------------------------------------------------------------

WYCalendar::WYCalendar() = default;
WYCalendar::WYCalendar(const WYCalendar& other) : WYDatabase(other) {}
WYCalendar::~WYCalendar() = default;

WYCalendar& WYCalendar::operator=(const WYCalendar& other) {
    WYDatabase::operator=(other);
    return *this;
}

WYCLASSID WYCalendar::GetClassID() const { return WYCLASSID_WYCALENDAR; }

// ---- The search ---------------------------------------------------------------------------------

// Category and total rows have no document and are passed over. found is not emptied first.
unsigned long WYCalendar::FindCSDocForDate(const WYDatetimeRange& range, WYCALENTRYTYPE types,
                                           WYCalendarEntryArray* found, int within, int allEntries) {
    WYViewFolder view;
    unsigned long status = GetViewFolder(WYString("$Calendar"), &view);
    if (status) return status;
    status = view.Open(0);
    if (status) return status;
    const WYDatetime rb = range.GetBegin();
    const WYDatetime re = endOf(range);
    const unsigned long count = view.GetEntryCount();
    for (unsigned long i = 0; i < count; ++i) {
        const WYVFEntry row = view[i];
        if (row.IsCategory() || row.IsTotal()) continue;
        WYCalendarEntry entry;
        if (wy::StatusOrThrown([&] { return row.GetDocument(&entry); }) != 0) continue;
        if (wy::StatusOrThrown([&] { return entry.Open(0); }) != 0) continue;
        const unsigned long tested = wy::StatusOrThrown([&]() -> unsigned long {
            const WYDatetimeRange e = entry.GetDatetimeRange();
            if (!e.IsBeginDefined() || !e.IsEndDefined()) return 0;
            const WYDatetime eb = e.GetBegin();
            const WYDatetime ee = e.GetEnd();
            // Within: the entry lies inside the range. Otherwise it shares time with it, an
            // entry around the whole range included.
            if (within) {
                if (eb < rb || ee > re) return 0;
            } else if (ee < rb || eb > re) {
                return 0;
            }
            if (!allEntries && (eb == re || ee == rb || entry.GetIsPenciledIn())) return 0;
            if (types != WYCALENTRYTYPE_ANY && (entry.GetEntryType() & types) == 0) return 0;
            return found->Add(entry);
        });
        const unsigned long closed = entry.Close();
        if (tested) return WYCheckStatus(tested);
        if (closed) return WYCheckStatus(closed);
    }
    status = view.Close();
    if (status) return status;
    return found->GetCount() > 0 ? 0 : WYWARN_NOT_FOUND;
}

// ---- Finding ------------------------------------------------------------------------------------

unsigned long WYCalendar::GetEntry(const WYDatetimeRange& range, WYCalendarEntry* entry) {
    if (!entry) return WYCheckStatus(WYERR_NULL_POINTER);
    WYCalendarEntryArray working(*this);
    const unsigned long status = FindCSDocForDate(range, WYCALENTRYTYPE_ANY, &working, 1, 1);
    if (status) return status;
    *entry = working[0];
    return 0;
}

unsigned long WYCalendar::GetEntries(const WYDatetimeRange& range, WYCalendarEntryArray* entries, int within,
                                     const WYString& subject) {
    WYDatetimes list;
    list << range;
    return GetEntries(list, entries, within, subject);
}

unsigned long WYCalendar::GetEntries(const WYDatetimes& list, WYCalendarEntryArray* entries, int within,
                                     const WYString& subject) {
    if (!entries) return WYCheckStatus(WYERR_NULL_POINTER);
    const bool filtered = !subject.IsNull();
    WYCalendarEntryArray all(*this);
    WYCalendarEntryArray candidates(*this);
    const unsigned long count = list.GetCount();
    // Every range is searched; a range without entries is no failure.
    for (unsigned long i = 0; i < count; ++i) {
        const WYDatetimeRange range(list[i]);
        const unsigned long status =
            FindCSDocForDate(range, WYCALENTRYTYPE_ANY, filtered ? &candidates : &all, within, 1);
        if (status && status != WYWARN_NOT_FOUND) return status;
    }
    if ((filtered ? candidates : all).GetCount() == 0) return WYWARN_NOT_FOUND;
    *entries = all;
    if (!filtered) return 0;
    const unsigned long found = candidates.GetCount();
    for (unsigned long i = 0; i < found; ++i) {
        WYCalendarEntry entry = candidates[i];
        const unsigned long status = wy::StatusOrThrown([&]() -> unsigned long {
            const unsigned long opened = entry.Open(0);
            if (opened) return opened;
            const bool match = WYStringCompare(entry.GetBriefDescription(), subject, 0) == 0;
            const unsigned long added = match ? entries->Add(entry) : 0;
            return wy::FirstFailure(added, entry.Close());
        });
        if (status) return WYCheckStatus(status);
    }
    return 0;
}

int WYCalendar::IsAvailable(const WYDatetimeRange& range, WYCALENTRYTYPE types) {
    WYCalendarEntryArray working(*this);
    const unsigned long status = wy::StatusOrThrown([&] { return FindCSDocForDate(range, types, &working, 0, 0); });
    if (status == 0) return FALSE;
    if (status == WYWARN_NOT_FOUND) return TRUE;
    wy::Throw(status);
}

// ---- Deleting -----------------------------------------------------------------------------------

unsigned long WYCalendar::DeleteEntry(const WYDatetimeRange& range) {
    return DeleteEntries(range, WYCALENTRYTYPE_ANY, 1);
}

unsigned long WYCalendar::DeleteEntry(WYCalendarEntry* entry) {
    if (!entry) return WYCheckStatus(WYERR_NULL_POINTER);
    return DeleteDocument(entry);
}

unsigned long WYCalendar::DeleteEntries(const WYDatetimeRange& range, WYCALENTRYTYPE types, int within) {
    WYDatetimes list;
    list << range;
    return DeleteEntries(list, types, within);
}

// Every search first; nothing is deleted when one fails, and a range without entries is no
// failure (0xD00000FA when no range has any). Every entry found is deleted; the first deletion
// failure is the result.
unsigned long WYCalendar::DeleteEntries(const WYDatetimes& list, WYCALENTRYTYPE types, int within) {
    WYCalendarEntryArray working(*this);
    const unsigned long count = list.GetCount();
    for (unsigned long i = 0; i < count; ++i) {
        const WYDatetimeRange range(list[i]);
        const unsigned long status = FindCSDocForDate(range, types, &working, within, 1);
        if (status && status != WYWARN_NOT_FOUND) return status;
    }
    const unsigned long found = working.GetCount();
    if (found == 0) return WYWARN_NOT_FOUND;
    unsigned long first = 0;
    for (unsigned long i = 0; i < found; ++i) {
        WYCalendarEntry entry = working[i];
        first = wy::FirstFailure(first, wy::StatusOrThrown([&] { return DeleteDocument(&entry); }));
    }
    return WYCheckStatus(first);
}

// ---- Creating -----------------------------------------------------------------------------------

// The kind is written first: the range's items depend on it.
unsigned long WYCalendar::NewEntry(WYCALENTRYTYPE type, const WYDatetimeRange& range, const WYString& subject,
                                   WYCalendarEntry* created) {
    const unsigned long status = CreateDocument(created, WYString("Appointment"));
    if (status) return status;
    // The statuses of these steps are not part of the result (thrown in throw-all mode).
    wy::Unreported(created->SetEntryType(type));
    wy::Unreported(created->SetDatetimeRange(range));
    wy::Unreported(created->SetBriefDescription(subject));
    wy::Unreported(created->SetDefaults(type, GetOwnerName()));
    return 0;
}

unsigned long WYCalendar::CreateEntry(const WYDatetimeRange& range, const WYString& subject, WYCALENTRYTYPE type,
                                      WYCalendarEntry* entry) {
    if (type == WYCALENTRYTYPE_ANY) return WYCheckStatus(WYERR_ANY_EVENT_TYPE);
    if (type != WYCALENTRYTYPE_MULTIDAY && !sameDate(range)) return WYCheckStatus(WYERR_NOT_SAME_DAY);
    WYCalendarEntry created;
    const unsigned long status = NewEntry(type, range, subject, &created);
    if (status) return status;
    created.SetIsPenciledIn(type == WYCALENTRYTYPE_PENCILED_IN ? TRUE : FALSE);
    created.SetIsPrivate(FALSE);
    return handOut(created, entry);
}

unsigned long WYCalendar::CreateInvitation(const WYDatetimeRange& range, const WYString& subject,
                                           const WYText& attendees, WYCalendarEntry* entry) {
    if (!sameDate(range)) return WYCheckStatus(WYERR_NOT_SAME_DAY);
    WYCalendarEntry created;
    const unsigned long status = NewEntry(WYCALENTRYTYPE_MEETING, range, subject, &created);
    if (status) return status;
    wy::Unreported(created.SetRequiredAttendees(attendees));
    created.SetIsPenciledIn(FALSE);
    created.SetIsPrivate(FALSE);
    return handOut(created, entry);
}

unsigned long WYCalendar::CreateEntry(WYCalendarEntry& source, WYCalendarEntry* entry) {
    return CreateDocument(source, entry);
}
