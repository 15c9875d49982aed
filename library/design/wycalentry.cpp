// Calendar entries: the kind, range, descriptions, alarm, busy and privacy items of an
// "Appointment" document, the items every new entry gets, and saving.
#include "wydesignint.h"
#include "wycalendar.h"
#include "wydatetimes.h"
#include "wyinter.h"
#include "wymail.h"
#include "wynumbers.h"
#include "wyrichtx.h"
#include "wytext.h"

#include <cmath>

namespace {

// Every CreateItem call in this file passes these two constants, so writing an item again replaces
// the earlier value.
constexpr unsigned short kFlags = WYITEMFLAG_SUMMARY;
constexpr WYITEMOPTION kReplace = WYITEMOPTION_REPLACE_EXISTING;

// The kinds with their stored texts and view icons.
struct Kind {
    // One row serves both directions: GetEntryType goes from text to type, SetEntryType from type
    // to text, and SetDefaults from type to icon.
    WYCALENTRYTYPE type;
    const char* text;
    double icon;
};
// The texts are what saved entries hold, so changing one makes existing entries read as another
// kind or as none. A meeting, for example, is stored as "3" and gets icon 158. Rules that belong
// to one kind, such as attendees for meetings, are not in the table but in the methods that
// compare the type.
constexpr Kind kKinds[] = {
    {WYCALENTRYTYPE_APPOINTMENT, "0", 160}, {WYCALENTRYTYPE_PENCILED_IN, "1", 63}, {WYCALENTRYTYPE_MULTIDAY, "2", 9},
    {WYCALENTRYTYPE_MEETING, "3", 158},     {WYCALENTRYTYPE_START_ONLY, "4", 10},
};

// Gives null for a type without a row, such as WYCALENTRYTYPE_ANY, so callers test the result
// before using it.
const Kind* kindOf(WYCALENTRYTYPE type) {
    for (const Kind& k : kKinds)
        if (k.type == type) return &k;
    return nullptr;
}

// Throws a nonzero status (for operations that give a value or nothing).
void throwIfFailed(unsigned long status) {
    if (status) wy::Throw(status);
}

bool equalText(const WYString& a, const char* b) { return WYStringCompare(a, WYString(b), 0) == 0; }

}  // namespace

// ---- Handles ----------------------------------------------------------------------------------

WYCalendarEntry::WYCalendarEntry() = default;
WYCalendarEntry::WYCalendarEntry(const WYCalendarEntry& other) : WYDocument(other) {}
// Accepts any document without looking at its Form item. On a document that lacks the calendar
// items, the readers below fall back to their answers for missing items.
WYCalendarEntry::WYCalendarEntry(const WYDocument& other) : WYDocument(other) {}
WYCalendarEntry::WYCalendarEntry(WYDatabaseBody* db, unsigned long noteID) : WYDocument(db, noteID, 0) {}
WYCalendarEntry::~WYCalendarEntry() = default;

WYCalendarEntry& WYCalendarEntry::operator=(const WYCalendarEntry& other) {
    WYDocument::operator=(other);
    return *this;
}

WYCalendarEntry& WYCalendarEntry::operator=(const WYDocument& other) {
    WYDocument::operator=(other);
    return *this;
}

WYCalendarEntry& WYCalendarEntry::operator=(const WYNote& note) {
    WYDocument::operator=(note);
    return *this;
}

WYCLASSID WYCalendarEntry::GetClassID() const { return WYCLASSID_WYCALENDARENTRY; }

// ---- Reading ----------------------------------------------------------------------------------

namespace {

// The first text of the item, empty without it; read failures thrown.
WYString firstText(WYNote& note, const char* name) {
    // Asking first makes a missing item an ordinary empty answer instead of a read failure.
    if (!note.HasItem(WYString(name))) return WYString("");
    WYText text;
    const unsigned long status = note.GetItem(WYString(name), &text);
    if (status) wy::Throw(status);
    // An item can exist and still hold no entries, so the count is checked before the first one is
    // taken.
    return text.GetCount() > 0 ? WYString(text[0]) : WYString("");
}

// The first date/time of the item (which must exist); read failures thrown.
WYDatetime firstDatetime(WYNote& note, const char* name) {
    WYDatetimes list;
    const unsigned long status = note.GetItem(WYString(name), &list);
    if (status) wy::Throw(status);
    return WYDatetime(list[0]);
}

}  // namespace

// Compares the stored text with each row: "2" gives WYCALENTRYTYPE_MULTIDAY, while "" or "7" falls
// through to the last line. SetDatetimeRange, both attendee setters and Save branch on this
// answer, so the kind has to be stored before they are called.
WYCALENTRYTYPE WYCalendarEntry::GetEntryType() {
    const WYString text = firstText(*this, "AppointmentType");
    for (const Kind& k : kKinds)
        if (equalText(text, k.text)) return k.type;
    return WYCALENTRYTYPE_ANY;  // a missing or unknown kind matches no kind
}

// Without a start the range comes back as constructed, even if an end is stored. The result has no
// room for a status, so read and range failures are thrown.
WYDatetimeRange WYCalendarEntry::GetDatetimeRange() {
    WYDatetimeRange range;
    if (!HasItem(WYString("StartDateTime"))) return range;
    const WYDatetime begin = firstDatetime(*this, "StartDateTime");
    // An entry without an end gets its start as end, a range of length zero. This is the normal
    // case for start-only entries, for which SetDatetimeRange writes no end.
    const WYDatetime end = HasItem(WYString("EndDateTime")) ? firstDatetime(*this, "EndDateTime") : begin;
    throwIfFailed(range.SetBegin(begin));
    throwIfFailed(range.SetEnd(end));
    return range;
}

WYString WYCalendarEntry::GetBriefDescription() { return firstText(*this, "Subject"); }

WYString WYCalendarEntry::GetOwner() { return firstText(*this, "$BusyName"); }

// Only the presence of the item counts, not its value. That works because SetAlarmDatetime removes
// the offset when it stores an absolute time.
int WYCalendarEntry::IsAlarmRelative() { return HasItem(WYString("$AlarmOffset")) ? 1 : 0; }

int WYCalendarEntry::IsRepeating() { return HasItem(WYString("AlmRepeat")) ? 1 : 0; }

// On means that the item exists and its first number is exactly 1. A missing item, an empty list
// or a value such as 2 all read as off, which matches SetIsAlarmEnabled removing the item to
// switch the alarm off.
int WYCalendarEntry::GetIsAlarmEnabled() {
    if (!HasItem(WYString("$Alarm"))) return 0;
    WYNumbers numbers;
    throwIfFailed(GetItem(WYString("$Alarm"), &numbers));
    return numbers.GetCount() > 0 && static_cast<double>(numbers[0]) == 1.0 ? 1 : 0;
}

// This is separate from the entry kind WYCALENTRYTYPE_PENCILED_IN: the kind lives in
// "AppointmentType", and setting one does not change the other.
int WYCalendarEntry::GetIsPenciledIn() { return equalText(firstText(*this, "$BusyPriority"), "2") ? 1 : 0; }

// Reads only one of the two items that SetIsPrivate writes; "$PublicAccess" has no influence on
// the answer.
int WYCalendarEntry::GetIsPrivate() { return equalText(firstText(*this, "AlmConfidential"), "1") ? 1 : 0; }

// A missing body counts as success and leaves the caller's rich text untouched, whereas the alarm
// and attendee getters answer WYWARN_NOT_FOUND. A caller that must tell the two cases apart has to
// ask for the item itself, as sendInvitation does.
unsigned long WYCalendarEntry::GetDetailedDescription(WYRichText* description) {
    if (!description) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!HasItem(WYString("Body"))) return 0;
    return GetItem(WYString("Body"), description);
}

unsigned long WYCalendarEntry::GetAlarmDatetime(WYDatetime* datetime) {
    if (!datetime) return WYCheckStatus(WYERR_NULL_POINTER);
    // An entry with a relative alarm normally ends here too, since SetAlarmOffsetMinutes removes
    // the absolute time. The caller's value stays unchanged.
    if (!HasItem(WYString("$AlarmTime"))) return WYWARN_NOT_FOUND;
    // firstDatetime reports failures by throwing; the wrapper turns them into the status this
    // method returns.
    return wy::StatusOrThrown([&]() -> unsigned long {
        *datetime = firstDatetime(*this, "$AlarmTime");
        return 0;
    });
}

unsigned long WYCalendarEntry::GetAlarmOffsetMinutes(long* minutes) {
    if (!minutes) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!HasItem(WYString("$AlarmOffset"))) return WYWARN_NOT_FOUND;
    WYNumbers numbers;
    const unsigned long status = GetItem(WYString("$AlarmOffset"), &numbers);
    if (status) return status;
    // The item exists but holds no number, so there is nothing to convert. Otherwise the fraction
    // is cut towards zero: 10.9 becomes 10 and -10.9 becomes -10.
    if (numbers.GetCount() == 0) return WYCheckStatus(WYERR_CORRUPT);
    *minutes = static_cast<long>(std::trunc(static_cast<double>(numbers[0])));
    return 0;
}

unsigned long WYCalendarEntry::GetAlarmDescription(WYString* description) {
    if (!description) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!HasItem(WYString("$AlarmDescription"))) return WYWARN_NOT_FOUND;
    return wy::StatusOrThrown([&]() -> unsigned long {
        *description = firstText(*this, "$AlarmDescription");
        return 0;
    });
}

// Reading does not depend on the kind of entry; only the setter insists on a meeting.
unsigned long WYCalendarEntry::GetRequiredAttendees(WYText* attendees) {
    if (!attendees) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!HasItem(WYString("RequiredAttendees"))) return WYWARN_NOT_FOUND;
    return GetItem(WYString("RequiredAttendees"), attendees);
}

unsigned long WYCalendarEntry::GetOptionalAttendees(WYText* attendees) {
    if (!attendees) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!HasItem(WYString("OptionalAttendees"))) return WYWARN_NOT_FOUND;
    throwIfFailed(GetItem(WYString("OptionalAttendees"), attendees));
    return 0;
}

// ---- Writing ----------------------------------------------------------------------------------

namespace {

// An empty text is stored as a list of one empty entry (count 1, length 0), not as a value
// without entries.
unsigned long writeText(WYNote& note, const char* name, const WYString& value) {
    if (value.GetBufLength() == 0) {
        // Two 16-bit values, low byte first: the entry count 1, then the length 0 of that entry.
        // The item therefore exists after an empty write, and firstText reads it back as "".
        char oneEmpty[4] = {1, 0, 0, 0};
        return note.CreateItem(WYString(name), TYPE_TEXT_LIST, oneEmpty, sizeof oneEmpty, kFlags, kReplace, nullptr);
    }
    WYText text;
    const unsigned long status = text.SetValue(value);
    // Returning before CreateItem leaves the value already in the note as it was.
    if (status) return status;
    return note.CreateItem(WYString(name), text, kFlags, kReplace, nullptr);
}

unsigned long writeText(WYNote& note, const char* name, const char* value) {
    return writeText(note, name, WYString(value));
}

// Stores the number as a list of one, the form in which the getters read it back through
// numbers[0].
unsigned long writeNumber(WYNote& note, const char* name, double value) {
    WYNumbers numbers;
    const unsigned long status = numbers.Append(value);
    if (status) return status;
    return note.CreateItem(WYString(name), numbers, kFlags, kReplace, nullptr);
}

unsigned long writeDatetime(WYNote& note, const char* name, const WYDatetime& value) {
    WYDatetimes list;
    const unsigned long status = list.Append(value);
    if (status) return status;
    return note.CreateItem(WYString(name), list, kFlags, kReplace, nullptr);
}

// Deletes the item when the note has it; the status is not part of any result.
void dropItem(WYNote& note, const char* name) {
    // Only the delete is wrapped and its outcome discarded; an exception from HasItem still
    // reaches the caller.
    if (note.HasItem(WYString(name))) wy::Unreported(wy::StatusOrThrown([&] { return note.DeleteItem(WYString(name)); }));
}

}  // namespace

// A type without a row is stored as empty text, which GetEntryType reads back as
// WYCALENTRYTYPE_ANY. Nothing else is adjusted: the icon comes from SetDefaults, and the end and
// duration from SetDatetimeRange, each according to the kind known when it ran.
unsigned long WYCalendarEntry::SetEntryType(WYCALENTRYTYPE type) {
    dropItem(*this, "AppointmentType");
    const Kind* kind = kindOf(type);
    return writeText(*this, "AppointmentType", kind ? kind->text : "");
}

unsigned long WYCalendarEntry::SetDatetimeRange(const WYDatetimeRange& range) {
    const WYDatetime begin = range.GetBegin();
    // The same start goes into all three items, of which GetDatetimeRange reads only the first. A
    // failure ends the loop, and the items written before it remain.
    for (const char* name : {"StartDateTime", "CalendarDateTime", "StartDate"}) {
        const unsigned long status = writeDatetime(*this, name, begin);
        if (status) return status;
    }
    // The kind is taken from the stored item, so SetEntryType must come first for the end and the
    // duration to be handled correctly.
    const WYCALENTRYTYPE type = GetEntryType();
    if (type != WYCALENTRYTYPE_START_ONLY) {
        const unsigned long status = writeDatetime(*this, "EndDateTime", range.GetEnd());
        if (status) return status;
    }
    if (type == WYCALENTRYTYPE_APPOINTMENT) {
        // The range is read back from the items, so the duration is computed from what was
        // actually stored. The difference in seconds is divided by 86400 to give days: 09:00 to
        // 10:30 is 5400 seconds, stored as 0.0625.
        const WYDatetimeRange stored = GetDatetimeRange();
        const double days = static_cast<double>(stored.GetEnd() - stored.GetBegin()) / 86400.0;
        return writeNumber(*this, "Duration", days);
    }
    return 0;
}

unsigned long WYCalendarEntry::SetBriefDescription(const WYString& subject) {
    return writeText(*this, "Subject", subject);
}

unsigned long WYCalendarEntry::SetAlarmDescription(const WYString& description) {
    return writeText(*this, "$AlarmDescription", description);
}

unsigned long WYCalendarEntry::SetDetailedDescription(const WYRichText& description) {
    return CreateItem(WYString("Body"), description, kFlags, kReplace, nullptr);
}

// An alarm is absolute or relative, never both.
unsigned long WYCalendarEntry::SetAlarmDatetime(WYDatetime datetime) {
    const unsigned long status = writeDatetime(*this, "$AlarmTime", datetime);
    // The offset goes only after the new time is in place, so a failed write keeps the previous
    // alarm.
    if (status == 0) dropItem(*this, "$AlarmOffset");
    return status;
}

// Mirrors SetAlarmDatetime, after which IsAlarmRelative answers 1. Neither of them switches the
// alarm on; that takes SetIsAlarmEnabled.
unsigned long WYCalendarEntry::SetAlarmOffsetMinutes(long& minutes) {
    const unsigned long status = writeNumber(*this, "$AlarmOffset", static_cast<double>(minutes));
    if (status == 0) dropItem(*this, "$AlarmTime");
    return status;
}

void WYCalendarEntry::SetIsAlarmEnabled(int on) {
    // Exactly 1 switches the alarm on, and any other value removes the item. The penciled-in and
    // private setters below treat every nonzero value as on.
    if (on == 1)
        throwIfFailed(writeNumber(*this, "$Alarm", 1.0));
    else
        dropItem(*this, "$Alarm");
}

void WYCalendarEntry::SetIsPenciledIn(int on) {
    throwIfFailed(writeText(*this, "$BusyPriority", on ? "2" : "1"));
    // Switching off writes only the priority "1" and leaves "BookFreeTime" as it stands.
    if (!on) return;
    dropItem(*this, "BookFreeTime");
    // SetDefaults writes this item empty, so calling it afterwards undoes this part.
    throwIfFailed(writeText(*this, "BookFreeTime", "1"));
}

// The two items are kept opposite: private gives "1" and "", not private gives "" and "1". If the
// second write throws, the first has already taken effect.
void WYCalendarEntry::SetIsPrivate(int on) {
    throwIfFailed(writeText(*this, "AlmConfidential", on ? "1" : ""));
    throwIfFailed(writeText(*this, "$PublicAccess", on ? "" : "1"));
}

unsigned long WYCalendarEntry::SetRequiredAttendees(const WYText& attendees) {
    // Looks at the stored kind, so a new meeting needs SetEntryType before its attendees can be
    // set. SetDefaults is not enough, as it does not write the kind.
    if (GetEntryType() != WYCALENTRYTYPE_MEETING) return WYCheckStatus(WYERR_ATTENDEES_MEETINGS_ONLY);
    return CreateItem(WYString("RequiredAttendees"), attendees, kFlags, kReplace, nullptr);
}

unsigned long WYCalendarEntry::SetOptionalAttendees(const WYText& attendees) {
    if (GetEntryType() != WYCALENTRYTYPE_MEETING) return WYCheckStatus(WYERR_ATTENDEES_MEETINGS_ONLY);
    return CreateItem(WYString("OptionalAttendees"), attendees, kFlags, kReplace, nullptr);
}

// The type passed here decides only the sequence number and the icon; "AppointmentType" is left to
// SetEntryType. Each write depends on the success of the one before, so the first failure is
// returned, and items already written stay in the note.
unsigned long WYCalendarEntry::SetDefaults(WYCALENTRYTYPE type, const WYString& owner) {
    WYPendrelSession* session = GetSession();
    // The session is needed for both the user name and the canonical name, so it is checked before
    // any item is written.
    if (!session) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const WYString user = wy::Sessions().GetUserName(*session);
    unsigned long status = 0;
    // These three name the session's user, while the owner passed in goes only into "$BusyName".
    // The two can differ when an entry is made for someone else.
    for (const char* name : {"Chair", "From", "Principal"}) {
        status = writeText(*this, name, user);
        if (status) return status;
    }
    status = writeText(*this, "Form", "Appointment");
    if (status == 0) status = writeText(*this, "AlmTable", "CO");
    if (status) return status;
    WYString canonical;
    // The owner is stored in canonical form, so GetOwner may return a different spelling from the
    // one passed in.
    status = wy::Sessions().CanonicalizeName(*session, owner, &canonical);
    if (status) return status;
    status = writeText(*this, "$BusyName", canonical);
    if (status == 0) status = writeText(*this, "BookFreeTime", "");
    if (status == 0 && type == WYCALENTRYTYPE_MEETING) status = writeNumber(*this, "SequenceNum", 1.0);
    if (status == 0) status = writeText(*this, "ExcludeFromView", "D");
    const Kind* kind = kindOf(type);
    // A type without a row simply gets no icon; that is not a failure.
    if (status == 0 && kind) status = writeNumber(*this, "_ViewIcon", kind->icon);
    return status;
}

// ---- Saving -----------------------------------------------------------------------------------

namespace {

// Composes the invitation to a saved meeting (subject, addressees, times and description of the
// entry, a response reference to it) in the user's mail database and sends it; status.
unsigned long sendInvitation(WYCalendarEntry& entry) {
    WYMailMessage message;
    unsigned long status = entry.CreateInvitationMessage(&message);
    // Without a message nothing can be sent: the composing failure is the clearest report.
    if (status) return status;
    WYText required;
    // A missing list answers WYWARN_NOT_FOUND, which is nonzero, so the recipients are not
    // touched. A failure to set them does not stop the invitation.
    if (wy::StatusOrThrown([&] { return entry.GetRequiredAttendees(&required); }) == 0)
        wy::Unreported(wy::StatusOrThrown([&] { return message.SetRecipients(required); }));
    WYText optional;
    if (wy::StatusOrThrown([&] { return entry.GetOptionalAttendees(&optional); }) == 0)
        wy::Unreported(wy::StatusOrThrown([&] { return message.SetCC(optional); }));

    // The readers inside throw while the message calls return a status; the wrapper brings both to
    // a single status for Save.
    return wy::StatusOrThrown([&]() -> unsigned long {
        const WYDatetimeRange range = entry.GetDatetimeRange();
        WYDatetimeFormat format;
        format.SetTimeZoneDisplay(WYTIMEZONEDISPLAY_SOMETIMES);
        format.SetDatetimeDisplay(WYDATETIMEDISPLAY_DATETIME);
        format.SetDateFormat(WYDATEFORMAT_MONTHDAY);
        WYString begin;
        // The start is formatted with the international settings of the entry's session. For an
        // entry named "Budget" the subject becomes "Invitation - Budget (...)", with this text
        // between the parentheses.
        unsigned long step = range.GetBegin().GetText(format, wy::Sessions().GetInternational(*entry.GetSession()), &begin);
        if (step) return step;
        const WYString subject = entry.GetBriefDescription();
        WYString text("Invitation - ");
        text += subject;
        text += WYString(" (");
        text += begin;
        text += WYString(")");
        step = message.SetSubject(text);
        if (step) return step;

        // The message's body becomes the entry's description; when that cannot be read, the
        // message keeps the body it was composed with.
        WYRichText description;
        if (wy::StatusOrThrown([&] { return entry.GetDetailedDescription(&description); }) == 0) {
            // A zero status also covers an entry without a body, so presence is asked separately.
            // In that case an empty composite item replaces the body the message was composed
            // with.
            step = entry.HasItem(WYString("Body"))
                       ? message.CreateItem(WYString("Body"), description, kFlags, kReplace, nullptr)
                       : message.CreateItem(WYString("Body"), TYPE_COMPOSITE, nullptr, 0, kFlags, kReplace, nullptr);
            if (step) return step;
        }

        const WYString user = wy::Sessions().GetUserName(*entry.GetSession());
        step = wy::WriteResponseReference(message, entry);
        if (step == 0) step = writeText(message, "Chair", user);
        // For an entry without an end this equals the start, because GetDatetimeRange fills it in.
        if (step == 0) step = writeDatetime(message, "EndDateTime", range.GetEnd());
        if (step == 0) step = writeText(message, "Form", "Notice");
        if (step == 0) step = writeText(message, "From", user);
        if (step == 0) step = writeText(message, "NOTICETYPE", "I");
        if (step == 0) step = writeText(message, "Principal", user);
        if (step == 0) step = writeNumber(message, "SequenceNum", 1.0);
        if (step == 0) step = writeDatetime(message, "StartDateTime", range.GetBegin());
        // The entry's own subject is kept here without the prefix and start time added to the
        // message subject.
        if (step == 0) step = writeText(message, "Topic", subject);
        if (step) return step;
        // Sending comes last, after every item above has been written; any earlier failure returns
        // before this point.
        return message.Send(0);
    });
}

}  // namespace

// The entry is stored before its invitation is composed: a failure to compose or send leaves it
// saved and is reported.
unsigned long WYCalendarEntry::Save(unsigned short flags, int send) {
    // Read before anything is stored: if the kind cannot be read, the exception leaves the entry
    // unsaved.
    const WYCALENTRYTYPE type = GetEntryType();
    const unsigned long status = WYNote::Save(flags);
    if (status) return status;
    // Only a meeting with send equal to exactly 1 goes on to an invitation; every other
    // combination ends with the successful save.
    if (type != WYCALENTRYTYPE_MEETING || send != 1) return 0;
    return WYCheckStatus(sendInvitation(*this));
}
