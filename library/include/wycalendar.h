// wycalendar.h - calendars (a database seen as a calendar), calendar entries (documents of the
// form "Appointment") and arrays of entries.
#ifndef WYCALENDAR_H
#define WYCALENDAR_H

#include "wydatabase.h"
#include "wydocument.h"
#include "wydtime.h"
#include "wynote.h"

class WYDatetimes;
class WYRichText;
class WYText;

#define WYERR_NOT_SAME_DAY 0xC00000E9UL          // "Date range must start and end on the same day"
#define WYERR_ANY_EVENT_TYPE 0xC00000EAUL        // "Any is not a valid event type for this method"
#define WYERR_ATTENDEES_MEETINGS_ONLY 0xC00000EBUL  // "You can only set attendees for meetings"

// The kind of an entry, one bit per kind; searches take a mask of kinds (0: every kind).
enum WYCALENTRYTYPE {
    WYCALENTRYTYPE_ANY = 0,
    WYCALENTRYTYPE_APPOINTMENT = 1,
    WYCALENTRYTYPE_PENCILED_IN = 2,
    WYCALENTRYTYPE_MULTIDAY = 4,
    WYCALENTRYTYPE_MEETING = 8,
    WYCALENTRYTYPE_START_ONLY = 16
};

// A calendar entry: a document whose items hold the kind ("AppointmentType"), the range
// ("StartDateTime", "EndDateTime"), subject, description, alarm, busy and privacy settings, owner
// and attendees. Items are read and written on the open document; Save stores it.
class WYAPI WYCalendarEntry : public WYDocument {
public:
    // A null handle; WYCalendar::CreateEntry, GetEntry and the entry arrays give one a note.
    WYCalendarEntry();
    // A handle to the other's entry (the body is shared).
    WYCalendarEntry(const WYCalendarEntry& other);
    // A handle to the document (not checked to be an entry).
    WYCalendarEntry(const WYDocument& other);
    // Lets go of the body.
    ~WYCalendarEntry();
    // Refers to the other's entry.
    WYCalendarEntry& operator=(const WYCalendarEntry& other);
    // Refers to the document.
    WYCalendarEntry& operator=(const WYDocument& other);
    // Refers to the note record.
    WYCalendarEntry& operator=(const WYNote& note);
    // WYCLASSID_WYCALENDARENTRY.
    WYCLASSID GetClassID() const override;

    // Value getters throw their failures.
    WYCALENTRYTYPE GetEntryType();
    // The entry's range ("StartDateTime" to "EndDateTime"; an entry without an end: the start both
    // ends); undefined without "StartDateTime".
    WYDatetimeRange GetDatetimeRange();
    // The subject ("Subject").
    WYString GetBriefDescription();
    // The owner ("$BusyName").
    WYString GetOwner();
    // 1 when the alarm is set by an offset from the start ("$AlarmOffset"), else 0.
    int IsAlarmRelative();
    // 1 when the entry repeats ("AlmRepeat"), else 0.
    int IsRepeating();
    // 1 when the alarm is on ("$Alarm"), else 0.
    int GetIsAlarmEnabled();
    // 1 when the entry is penciled in (blocks no time: "$BusyPriority" 2), else 0.
    int GetIsPenciledIn();
    // 1 when the entry is private ("AlmConfidential" 1), else 0.
    int GetIsPrivate();
    // Status getters: 0xD00000FA (never thrown) when the item is missing.
    unsigned long GetDetailedDescription(WYRichText* description);
    // The alarm's time ("$AlarmTime"), into datetime.
    unsigned long GetAlarmDatetime(WYDatetime* datetime);
    // The alarm's offset from the start in minutes ("$AlarmOffset"), into minutes.
    unsigned long GetAlarmOffsetMinutes(long* minutes);
    // The alarm's text ("$AlarmDescription"), into description.
    unsigned long GetAlarmDescription(WYString* description);
    // The required attendees ("RequiredAttendees"), into attendees.
    unsigned long GetRequiredAttendees(WYText* attendees);
    // The optional attendees ("OptionalAttendees"), into attendees.
    unsigned long GetOptionalAttendees(WYText* attendees);

    // The kind must be set before the range: kind 16 gets no "EndDateTime", kind 1 a "Duration".
    unsigned long SetDatetimeRange(const WYDatetimeRange& range);
    // Sets the subject ("Subject").
    unsigned long SetBriefDescription(const WYString& subject);
    // Sets the description ("Body", rich text).
    unsigned long SetDetailedDescription(const WYRichText& description);
    // Sets the alarm's time; the offset ("$AlarmOffset") goes.
    unsigned long SetAlarmDatetime(WYDatetime datetime);
    // Sets the alarm's offset from the start in minutes; the alarm time ("$AlarmTime") goes.
    unsigned long SetAlarmOffsetMinutes(long& minutes);
    // Sets the alarm's text.
    unsigned long SetAlarmDescription(const WYString& description);
    // Turns the alarm on (on nonzero) or off; failures are thrown.
    void SetIsAlarmEnabled(int on);
    // Pencils the entry in (on nonzero: it blocks no time) or not; failures are thrown.
    void SetIsPenciledIn(int on);
    // Makes the entry private (on nonzero) or public; failures are thrown.
    void SetIsPrivate(int on);
    // Meetings only (0xC00000EB otherwise, nothing written).
    unsigned long SetRequiredAttendees(const WYText& attendees);
    // Sets the optional attendees of a meeting (another kind: WYERR_ATTENDEES_MEETINGS_ONLY).
    unsigned long SetOptionalAttendees(const WYText& attendees);

    // Stores the entry; a meeting saved with send 1 then sends its invitation.
    unsigned long Save(unsigned short flags, int send);

private:
    friend class WYCalendar;
    friend class WYCalendarEntryArray;
    WYCalendarEntry(WYDatabaseBody* db, unsigned long noteID);
    unsigned long SetEntryType(WYCALENTRYTYPE type);
    unsigned long SetDefaults(WYCALENTRYTYPE type, const WYString& owner);
};

// The entries a calendar search found: note IDs of one database, each at most once.
class WYAPI WYCalendarEntryArray : public WYNoteArray {
public:
    // An empty array; WYCalendar::GetEntries fills one.
    WYCalendarEntryArray() = default;
    // A copy that shares the other's list.
    WYCalendarEntryArray(const WYCalendarEntryArray& other) : WYNoteArray(other) {}
    // Shares the other's list.
    WYCalendarEntryArray& operator=(const WYCalendarEntryArray& other) {
        WYNoteArray::operator=(other);
        return *this;
    }
    // WYCLASSID_WYCALENDARENTRYARRAY.
    WYCLASSID GetClassID() const override;
    // The entry at index (not opened).
    WYCalendarEntry operator[](unsigned long index) const;

private:
    friend class WYCalendar;
    explicit WYCalendarEntryArray(const WYDatabase& db) : WYNoteArray(db) {}
};

// A database seen as a calendar (from WYPendrelSession::GetCalendar). Searches read every entry
// of the database's view "$Calendar".
class WYAPI WYCalendar : public WYDatabase {
public:
    // A null handle; WYPendrelSession::GetCalendar gives one a database.
    WYCalendar();
    // A handle to the other's calendar (the database body is shared).
    WYCalendar(const WYCalendar& other);
    // Lets go of the body.
    ~WYCalendar();
    // Refers to the other's calendar.
    WYCalendar& operator=(const WYCalendar& other);
    // WYCLASSID_WYCALENDAR.
    WYCLASSID GetClassID() const override;

    // Without an output entry the entry is stored at once; with one it is handed out unsaved.
    unsigned long CreateEntry(const WYDatetimeRange& range, const WYString& subject, WYCALENTRYTYPE type,
                              WYCalendarEntry* entry);
    // A copy of the source entry in this calendar's database: unsaved in the entry handle, or
    // stored at once without one (as WYDatabase::CreateDocument).
    unsigned long CreateEntry(WYCalendarEntry& source, WYCalendarEntry* entry);
    // A new meeting of the day's range (a range over two days: WYERR_NOT_SAME_DAY) with the subject
    // and the required attendees: unsaved in the entry handle, or stored at once without one. Its
    // Save with send 1 sends the invitations.
    unsigned long CreateInvitation(const WYDatetimeRange& range, const WYString& subject, const WYText& attendees,
                                   WYCalendarEntry* entry);
    // Deletes every entry that lies within the range; none: 0xD00000FA.
    unsigned long DeleteEntry(const WYDatetimeRange& range);
    // Deletes the entry's document and empties the handle (WYDatabase::DeleteDocument).
    unsigned long DeleteEntry(WYCalendarEntry* entry);
    // Deletes the entries of the kinds (a mask; 0: every kind) that lie within the range (within 1)
    // or share time with it (0). Every entry is found first: a failing search deletes nothing;
    // none: 0xD00000FA; else the first deletion's failure.
    unsigned long DeleteEntries(const WYDatetimeRange& range, WYCALENTRYTYPE types, int within);
    // The same for every range of the list.
    unsigned long DeleteEntries(const WYDatetimes& list, WYCALENTRYTYPE types, int within);
    // The first entry that lies within the range, into entry (not opened); none: 0xD00000FA.
    unsigned long GetEntry(const WYDatetimeRange& range, WYCalendarEntry* entry);
    // The entries that lie within the range (within 1) or share time with it (0), into entries;
    // with a subject (not null) only those whose subject is that text. None: 0xD00000FA. The
    // calendar's view "$Calendar" must exist (else its status).
    unsigned long GetEntries(const WYDatetimeRange& range, WYCalendarEntryArray* entries, int within,
                             const WYString& subject);
    // The same for every range of the list.
    unsigned long GetEntries(const WYDatetimes& list, WYCalendarEntryArray* entries, int within,
                             const WYString& subject);
    // TRUE when no entry of the kinds blocks time in the range.
    int IsAvailable(const WYDatetimeRange& range, WYCALENTRYTYPE types);

private:
    unsigned long FindCSDocForDate(const WYDatetimeRange& range, WYCALENTRYTYPE types, WYCalendarEntryArray* found,
                                   int within, int allEntries);
    // A new, unsaved entry of the kind with its range, subject and the defaults of a new entry;
    // status of creating the document.
    unsigned long NewEntry(WYCALENTRYTYPE type, const WYDatetimeRange& range, const WYString& subject,
                           WYCalendarEntry* created);
};

#endif
