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
    WYCalendarEntry();
    WYCalendarEntry(const WYCalendarEntry& other);
    WYCalendarEntry(const WYDocument& other);
    ~WYCalendarEntry();
    WYCalendarEntry& operator=(const WYCalendarEntry& other);
    WYCalendarEntry& operator=(const WYDocument& other);
    WYCalendarEntry& operator=(const WYNote& note);
    WYCLASSID GetClassID() const override;

    // Value getters throw their failures.
    WYCALENTRYTYPE GetEntryType();
    WYDatetimeRange GetDatetimeRange();
    WYString GetBriefDescription();
    WYString GetOwner();
    int IsAlarmRelative();
    int IsRepeating();
    int GetIsAlarmEnabled();
    int GetIsPenciledIn();
    int GetIsPrivate();
    // Status getters: 0xD00000FA (never thrown) when the item is missing.
    unsigned long GetDetailedDescription(WYRichText* description);
    unsigned long GetAlarmDatetime(WYDatetime* datetime);
    unsigned long GetAlarmOffsetMinutes(long* minutes);
    unsigned long GetAlarmDescription(WYString* description);
    unsigned long GetRequiredAttendees(WYText* attendees);
    unsigned long GetOptionalAttendees(WYText* attendees);

    // The kind must be set before the range: kind 16 gets no "EndDateTime", kind 1 a "Duration".
    unsigned long SetDatetimeRange(const WYDatetimeRange& range);
    unsigned long SetBriefDescription(const WYString& subject);
    unsigned long SetDetailedDescription(const WYRichText& description);
    unsigned long SetAlarmDatetime(WYDatetime datetime);
    unsigned long SetAlarmOffsetMinutes(long& minutes);
    unsigned long SetAlarmDescription(const WYString& description);
    void SetIsAlarmEnabled(int on);
    void SetIsPenciledIn(int on);
    void SetIsPrivate(int on);
    // Meetings only (0xC00000EB otherwise, nothing written).
    unsigned long SetRequiredAttendees(const WYText& attendees);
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
    WYCalendarEntryArray() = default;
    WYCalendarEntryArray(const WYCalendarEntryArray& other) : WYNoteArray(other) {}
    WYCalendarEntryArray& operator=(const WYCalendarEntryArray& other) {
        WYNoteArray::operator=(other);
        return *this;
    }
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
    WYCalendar();
    WYCalendar(const WYCalendar& other);
    ~WYCalendar();
    WYCalendar& operator=(const WYCalendar& other);
    WYCLASSID GetClassID() const override;

    // Without an output entry the entry is stored at once; with one it is handed out unsaved.
    unsigned long CreateEntry(const WYDatetimeRange& range, const WYString& subject, WYCALENTRYTYPE type,
                              WYCalendarEntry* entry);
    unsigned long CreateEntry(WYCalendarEntry& source, WYCalendarEntry* entry);
    unsigned long CreateInvitation(const WYDatetimeRange& range, const WYString& subject, const WYText& attendees,
                                   WYCalendarEntry* entry);
    unsigned long DeleteEntry(const WYDatetimeRange& range);
    unsigned long DeleteEntry(WYCalendarEntry* entry);
    unsigned long DeleteEntries(const WYDatetimeRange& range, WYCALENTRYTYPE types, int within);
    unsigned long DeleteEntries(const WYDatetimes& list, WYCALENTRYTYPE types, int within);
    unsigned long GetEntry(const WYDatetimeRange& range, WYCalendarEntry* entry);
    unsigned long GetEntries(const WYDatetimeRange& range, WYCalendarEntryArray* entries, int within,
                             const WYString& subject);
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
