// Calendars and their entries: the items a new entry gets, the kinds and dates creation refuses,
// the searches over "$Calendar" (within, overlap and busy rules, kinds, subjects, lists) and
// deleting, and the item setters' rules.
#include "mailfixture.h"

#include <map>

namespace {

// Gives each test a fresh "cal.qsf" with the "$Calendar" view the searches read, opened as
// calendar_. The helpers turn item values into plain strings and numbers, so a test can compare
// what the library stored without going through the getter it is testing.
class CalendarTest : public MailTest {
protected:
    void SetUp() override {
        MailTest::SetUp();
        // The file has to exist and "MailFile" has to name it before GetCalendar runs, because the
        // calendar is opened through that setting.
        ASSERT_EQ(EngDbCreate("cal.qsf", 0, FALSE, 0, 0, 0), 0);
        // The user's calendar: the mail database, owned by the user.
        setEnv("MailFile", "cal.qsf");
        ASSERT_EQ(session_.GetCalendar(&calendar_, WYString(""), WYString(""), WYString("")), 0UL);
        EXPECT_EQ(bytesOf(calendar_.GetOwnerName()), kUser);
        // The searches work on this view: SearchesFindDeleteAndAnswerAvailability ends by showing
        // that they fail in a database that lacks it. Column and formula are set before Save,
        // which stores the design.
        WYViewFolder view;
        ASSERT_EQ(calendar_.CreateView(WYString("$Calendar"), &view), 0UL);
        WYVFColumn column;
        // A newly created view already has a column at index 0, so that one is redefined instead
        // of a second one being added.
        ASSERT_EQ(view.GetColumn(0UL, &column), 0UL);
        ASSERT_EQ(column.SetFieldName(WYString("StartDateTime")), 0UL);
        ASSERT_EQ(column.SetSortOption(WYVFSORTOPTION_ASCENDING), 0UL);
        // New entries carry the form "Appointment" whatever their kind, so meetings and
        // penciled-in entries are selected here too.
        ASSERT_EQ(view.SetSelectionFormula(WYFormula("SELECT Form = \"Appointment\"")), 0UL);
        ASSERT_EQ(view.Save(0), 0UL);
        ASSERT_EQ(view.Close(), 0UL);
    }
    void TearDown() override {
        // Drops the handle before the base class tears down; as a member it would otherwise live
        // on until the fixture object itself is destroyed.
        calendar_ = WYCalendar();
        MailTest::TearDown();
    }

    // An entry of the kind on 2 March 2026 from h1:m1 to h2:m2 (UTC), stored at once.
    void add(WYCALENTRYTYPE type, int h1, int m1, int h2, int m2, const char* subject) {
        // Passing nullptr for the entry makes CreateEntry store it at once; with an output handle
        // the entry comes back unsaved. A failed ASSERT here leaves this helper but not the
        // calling test, which then runs on without the entry.
        ASSERT_EQ(calendar_.CreateEntry(rangeOf(utc(2026, 3, 2, h1, m1), utc(2026, 3, 2, h2, m2)), WYString(subject),
                                        type, nullptr),
                  0UL);
    }

    static WYDatetimeRange hours(int h1, int h2) { return rangeOf(utc(2026, 3, 2, h1, 0), utc(2026, 3, 2, h2, 0)); }

    // The subjects of the array's entries, in array order.
    static std::vector<std::string> subjects(const WYCalendarEntryArray& array) {
        std::vector<std::string> out;
        for (unsigned long i = 0; i < array.GetCount(); ++i) {
            // The entry is opened before its description is read, as getters need an open note,
            // and closed again so that the array's entries are left closed.
            WYCalendarEntry entry = array[i];
            EXPECT_EQ(entry.Open(0), 0UL);
            out.push_back(bytesOf(entry.GetBriefDescription()));
            EXPECT_EQ(entry.Close(), 0UL);
        }
        // Sorting by text frees the expectations from the order in which a search returns entries,
        // so expected lists must be written alphabetically, such as "early" before "long".
        std::sort(out.begin(), out.end());
        return out;
    }

    // Every entry of the text list (none when the item is missing).
    static std::vector<std::string> texts(WYNote& note, const char* name) {
        std::vector<std::string> out;
        WYText value;
        // A missing item and a list without entries both give an empty vector; a test that must
        // tell them apart uses HasItem or text().
        if (note.GetItem(WYString(name), &value) != 0) return out;
        for (unsigned long i = 0; i < value.GetCount(); ++i) out.push_back(bytesOf(WYString(value[i])));
        return out;
    }
    static std::string text(WYNote& note, const char* name) {
        WYText value;
        if (note.GetItem(WYString(name), &value) != 0) return "<none>";
        return value.GetCount() == 0 ? "" : bytesOf(WYString(value[0]));
    }
    static double number(WYNote& note, const char* name) {
        WYNumbers value;
        // -1 stands for a missing or empty item, which works as long as the expected values are
        // not negative, like 0.0625 or 160 here.
        if (note.GetItem(WYString(name), &value) != 0 || value.GetCount() == 0) return -1;
        return value[0];
    }

    // The documents of the local "mail.box": their text lists and item types by name.
    struct Sent {
        // Holds a name just when the item is a text list with at least one entry. types has every
        // looked-up item that is present, and times the "DateTime" items with a value. Tests read
        // these maps with at(), which throws when the notice lacks the item.
        std::map<std::string, std::vector<std::string>> texts;
        std::map<std::string, unsigned long> types;
        std::map<std::string, WYDatetime> times;
    };
    std::vector<Sent> mailBox() {
        std::vector<Sent> sent;
        WYDatabase box;
        EXPECT_EQ(session_.GetDatabase(WYString("mail.box"), &box, WYString("")), 0UL);
        // A box that cannot be opened counts as holding no mail instead of failing the test, so
        // callers see an empty result in that case.
        if (box.Open() != 0) return sent;
        WYDocumentArray docs;
        if (box.GetDocuments(&docs) == 0) {
            for (unsigned long i = 0; i < docs.GetCount(); ++i) {
                WYDocument doc = docs[i];
                EXPECT_EQ(doc.Open(0), 0UL);
                Sent one;
                // Items outside this list are not captured; a test that wants to check another one
                // has to add its name here first.
                for (const char* name : {"Subject", "SendTo", "CopyTo", "Recipients", "Chair", "From", "Principal",
                                         "Form", "NOTICETYPE", "Topic", "$REF", "Body", "StartDateTime",
                                         "EndDateTime"}) {
                    if (!doc.HasItem(WYString(name))) continue;
                    one.types[name] = doc.GetItemType(WYString(name));
                    WYDatetimes times;
                    if (std::string(name).find("DateTime") != std::string::npos &&
                        doc.GetItem(WYString(name), &times) == 0 && times.GetCount() > 0)
                        one.times[name] = WYDatetime(times[0]);
                    WYText value;
                    // Items of another type, such as "$REF" and "Body", stop here with their type
                    // recorded, so tests check those by type and not by content.
                    if (one.types[name] != TYPE_TEXT_LIST || doc.GetItem(WYString(name), &value) != 0) continue;
                    // The map entry comes into being with the first push_back, so an empty list
                    // leaves no key and texts.count(name) is 0, as for a missing item.
                    for (unsigned long k = 0; k < value.GetCount(); ++k)
                        one.texts[name].push_back(bytesOf(WYString(value[k])));
                }
                EXPECT_EQ(doc.Close(), 0UL);
                sent.push_back(one);
            }
        }
        EXPECT_EQ(box.Close(), 0UL);
        return sent;
    }

    WYCalendar calendar_;
};

using Names = std::vector<std::string>;

}  // namespace

// Checks the items CreateEntry fills in, first on an appointment and then on the kinds that
// differ, followed by the ranges and kinds it refuses and the part the calendar's owner name plays
// in the defaults.
TEST_F(CalendarTest, NewEntryItemsAndRefusedRanges) {
    WYCalendarEntry entry;
    ASSERT_EQ(calendar_.CreateEntry(rangeOf(utc(2026, 3, 2, 9, 0), utc(2026, 3, 2, 10, 30)), WYString("Review"),
                                    WYCALENTRYTYPE_APPOINTMENT, &entry),
              0UL);
    EXPECT_EQ(entry.GetNoteID(), 0UL);  // handed out unsaved
    EXPECT_EQ(text(entry, "AppointmentType"), "0");
    // The duration is counted in days: 9:00 to 10:30 is 1.5 hours, and 1.5 / 24 = 0.0625. That is
    // 1/16, which a double holds exactly, so a plain comparison works.
    EXPECT_EQ(number(entry, "Duration"), 0.0625);
    EXPECT_EQ(text(entry, "Subject"), "Review");
    EXPECT_EQ(text(entry, "Form"), "Appointment");
    EXPECT_EQ(text(entry, "Chair"), kUser);
    EXPECT_EQ(text(entry, "AlmTable"), "CO");
    EXPECT_EQ(text(entry, "$BusyPriority"), "1");
    EXPECT_EQ(texts(entry, "AlmConfidential"), Names{""});
    EXPECT_EQ(texts(entry, "$PublicAccess"), Names{"1"});
    EXPECT_EQ(text(entry, "$BusyName"), kUser);
    EXPECT_EQ(number(entry, "_ViewIcon"), 160);
    // The sequence number belongs to meetings; the meeting created further down starts with 1.
    EXPECT_FALSE(entry.HasItem(WYString("SequenceNum")));
    EXPECT_EQ(entry.GetEntryType(), WYCALENTRYTYPE_APPOINTMENT);
    ASSERT_EQ(entry.Save(0, 1), 0UL);
    EXPECT_NE(entry.GetNoteID(), 0UL);
    EXPECT_EQ(entry.Close(), 0UL);

    // A start-only entry has no end item: its range ends where it begins.
    ASSERT_EQ(calendar_.CreateEntry(rangeOf(utc(2026, 3, 2, 15, 0), utc(2026, 3, 2, 16, 0)), WYString("Call"),
                                    WYCALENTRYTYPE_START_ONLY, &entry),
              0UL);
    EXPECT_FALSE(entry.HasItem(WYString("EndDateTime")));
    const WYDatetimeRange range = entry.GetDatetimeRange();
    // The range asked for was 15:00 to 16:00, but the entry reports 15:00 for both ends, as the
    // end was not stored.
    EXPECT_TRUE(range.GetBegin() == range.GetEnd());
    EXPECT_EQ(entry.Close(), 0UL);

    struct Case {
        WYCALENTRYTYPE type;
        WYDatetimeRange range;
        unsigned long status;
    };
    // The last two cases share one range and differ in kind, so the refusal comes from the kind.
    // Both ends fall on the 5th at 9:00, so a check that compared just the day of the month would
    // wrongly accept the appointment.
    const Case cases[] = {
        {WYCALENTRYTYPE_ANY, hours(9, 10), WYERR_ANY_EVENT_TYPE},
        {WYCALENTRYTYPE_APPOINTMENT, rangeOf(utc(2026, 1, 5, 9, 0), utc(2026, 2, 5, 9, 0)), WYERR_NOT_SAME_DAY},
        {WYCALENTRYTYPE_MULTIDAY, rangeOf(utc(2026, 1, 5, 9, 0), utc(2026, 2, 5, 9, 0)), 0},
    };
    for (const Case& c : cases) {
        WYCalendarEntry made;
        EXPECT_EQ(calendar_.CreateEntry(c.range, WYString("x"), c.type, &made), c.status) << c.type;
        // The output handle stays null on refusal, so a caller cannot mistake a refused entry for
        // a usable one.
        EXPECT_EQ(made.IsNull(), c.status != 0);
    }
    // A calendar of another owner names that owner; one without an owner name stops the
    // defaults before "$BusyName" (the entry is still made).
    WYCalendar other;
    ASSERT_EQ(session_.GetCalendar(&other, WYString(""), WYString("cal.qsf"), WYString("Bob Stone/Acme")), 0UL);
    ASSERT_EQ(other.CreateEntry(hours(9, 10), WYString("Bob's"), WYCALENTRYTYPE_MEETING, &entry), 0UL);
    // The owner was given in the short form "Bob Stone/Acme"; the item holds the full form with
    // its CN= and O= labels.
    EXPECT_EQ(text(entry, "$BusyName"), "CN=Bob Stone/O=Acme");
    EXPECT_EQ(number(entry, "SequenceNum"), 1);
    EXPECT_EQ(entry.Close(), 0UL);
    ASSERT_EQ(other.SetOwnerName(WYString("")), 0UL);
    ASSERT_EQ(other.CreateEntry(hours(9, 10), WYString("Nobody's"), WYCALENTRYTYPE_APPOINTMENT, &entry), 0UL);
    // "AlmTable" is filled in before the owner name is needed, while "$BusyName" and "_ViewIcon"
    // come out missing. Moving a default across that point changes what an ownerless calendar
    // writes.
    EXPECT_EQ(text(entry, "AlmTable"), "CO");
    EXPECT_FALSE(entry.HasItem(WYString("$BusyName")));
    EXPECT_FALSE(entry.HasItem(WYString("_ViewIcon")));
    EXPECT_EQ(entry.Close(), 0UL);
    WYCalendar missing;
    // A database that does not exist is reported by GetCalendar itself, before anyone tries to use
    // the calendar.
    EXPECT_NE(session_.GetCalendar(&missing, WYString(""), WYString("nowhere.qsf"), WYString("")), 0UL);

    WYText attendees;
    attendees << WYString("Bob Stone/Acme");
    // The meeting lasts just two hours but crosses midnight, so invitations follow the same
    // one-day rule as appointments.
    EXPECT_EQ(calendar_.CreateInvitation(rangeOf(utc(2026, 3, 2, 23, 0), utc(2026, 3, 3, 1, 0)), WYString("Late"),
                                         attendees, &entry),
              WYERR_NOT_SAME_DAY);
}

// Runs on one set of four entries on 2 March: 9-10, 9-12, a penciled-in 13-14 and a meeting 15-16.
// The deletes near the end change that set, so the searches and availability checks that count on
// all four must stay before them.
TEST_F(CalendarTest, SearchesFindDeleteAndAnswerAvailability) {
    add(WYCALENTRYTYPE_APPOINTMENT, 9, 0, 10, 0, "early");
    add(WYCALENTRYTYPE_APPOINTMENT, 9, 0, 12, 0, "long");
    add(WYCALENTRYTYPE_PENCILED_IN, 13, 0, 14, 0, "maybe");
    add(WYCALENTRYTYPE_MEETING, 15, 0, 16, 0, "meet");

    WYCalendarEntryArray found;
    // Overlap mode: every entry sharing time with the range, the one around it included (and
    // one that only touches it).
    ASSERT_EQ(calendar_.GetEntries(hours(10, 11), &found, 0, WYString()), 0UL);
    EXPECT_EQ(subjects(found), (Names{"early", "long"}));
    // With 1 as the third argument an entry must lie wholly within the range. "maybe" starts at
    // 13:00, where the range ends, and runs on to 14:00, so it is left out.
    ASSERT_EQ(calendar_.GetEntries(hours(8, 13), &found, 1, WYString()), 0UL);
    EXPECT_EQ(subjects(found), (Names{"early", "long"}));
    ASSERT_EQ(calendar_.GetEntries(hours(8, 13), &found, 1, WYString("long")), 0UL);
    EXPECT_EQ(subjects(found), (Names{"long"}));

    // Every range of a list is searched, an empty one first or last; only a list with nothing
    // in any range is not found, and leaves the output as it was.
    for (const auto& order : {std::make_pair(hours(20, 21), hours(8, 13)), std::make_pair(hours(8, 13), hours(20, 21))}) {
        WYDatetimes list;
        list << order.first << order.second;
        ASSERT_EQ(calendar_.GetEntries(list, &found, 1, WYString()), 0UL);
        EXPECT_EQ(subjects(found), (Names{"early", "long"}));
    }
    WYDatetimes empty;
    empty << hours(20, 21) << hours(21, 22);
    EXPECT_EQ(calendar_.GetEntries(empty, &found, 1, WYString()), WYWARN_NOT_FOUND);
    // These are still the two entries from the last search in the loop above.
    EXPECT_EQ(found.GetCount(), 2UL);

    // Busy rules: inside an entry, touching, penciled in, kinds.
    EXPECT_EQ(calendar_.IsAvailable(hours(10, 11), WYCALENTRYTYPE_ANY), FALSE);
    // This hour touches the end of "long" at 12:00 and the start of "maybe" at 13:00 and still
    // counts as free. Availability is stricter about overlap than the search above, where touching
    // was enough.
    EXPECT_EQ(calendar_.IsAvailable(hours(12, 13), WYCALENTRYTYPE_ANY), TRUE);
    EXPECT_EQ(calendar_.IsAvailable(rangeOf(utc(2026, 3, 2, 11, 30), utc(2026, 3, 2, 12, 30)), WYCALENTRYTYPE_ANY),
              FALSE);
    // The range is exactly that of "maybe", yet it is free: a penciled-in entry does not block
    // time.
    EXPECT_EQ(calendar_.IsAvailable(hours(13, 14), WYCALENTRYTYPE_ANY), TRUE);
    // The kind limits which entries can block: the meeting at 15-16 does not count when
    // appointments are asked about, but does in the next check.
    EXPECT_EQ(calendar_.IsAvailable(hours(15, 16), WYCALENTRYTYPE_APPOINTMENT), TRUE);
    EXPECT_EQ(calendar_.IsAvailable(hours(15, 16), WYCALENTRYTYPE_MEETING), FALSE);

    WYCalendarEntry entry;
    // "maybe" ends at 14:00 and merely touches this range, so the meeting is the entry handed out.
    ASSERT_EQ(calendar_.GetEntry(hours(14, 17), &entry), 0UL);
    ASSERT_EQ(entry.Open(0), 0UL);
    EXPECT_EQ(bytesOf(entry.GetBriefDescription()), "meet");
    EXPECT_EQ(entry.Close(), 0UL);
    {
        // Finding nothing must come back as a status even while this object is alive. The inner
        // block ends its lifetime before the following calls.
        ThrowAll all;
        EXPECT_EQ(calendar_.GetEntry(hours(20, 21), &entry), WYWARN_NOT_FOUND);
        EXPECT_EQ(calendar_.DeleteEntry(hours(20, 21)), WYWARN_NOT_FOUND);
    }
    // Despite its singular name, DeleteEntry removes both entries within 8-13, "early" and "long",
    // as the next search confirms.
    ASSERT_EQ(calendar_.DeleteEntry(hours(8, 13)), 0UL);
    ASSERT_EQ(calendar_.GetEntries(hours(0, 23), &found, 1, WYString()), 0UL);
    EXPECT_EQ(subjects(found), (Names{"maybe", "meet"}));
    // A list deletes what every range holds, a range without entries in it included.
    WYDatetimes both;
    // The first range holds "maybe", the second nothing and the third "meet". The empty range in
    // the middle must not stop the delete before it reaches the third.
    both << hours(12, 14) << hours(20, 21) << hours(14, 17);
    ASSERT_EQ(calendar_.DeleteEntries(both, WYCALENTRYTYPE_ANY, 1), 0UL);
    // The same list now finds nothing in any of its ranges, which turns the result from success
    // into not found.
    EXPECT_EQ(calendar_.DeleteEntries(both, WYCALENTRYTYPE_ANY, 1), WYWARN_NOT_FOUND);
    EXPECT_EQ(calendar_.GetEntries(hours(0, 23), &found, 1, WYString()), WYWARN_NOT_FOUND);

    // Without the view the search fails.
    WYCalendar bare;
    // This database exists and is opened, but no "$Calendar" view is created in it, so the missing
    // view is what makes the calls below fail.
    ASSERT_EQ(EngDbCreate("bare.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(session_.GetDatabase("bare.qsf", &bare, WYString("")), 0UL);
    ASSERT_EQ(bare.Open(), 0UL);
    EXPECT_NE(bare.GetEntry(hours(0, 23), &entry), 0UL);
    // IsAvailable returns the answer itself and has no status to give back, so it reports a failed
    // search by throwing.
    EXPECT_EQ(thrown([&] { bare.IsAvailable(hours(0, 23), WYCALENTRYTYPE_ANY); }) != 0, true);
}

// Works on one unsaved appointment: each setter is followed by a look at the items or getters it
// affects. The entry is saved and closed at the end to test reading after Close.
TEST_F(CalendarTest, EntrySettersKeepTheirRules) {
    WYCalendarEntry entry;
    ASSERT_EQ(calendar_.CreateEntry(hours(9, 10), WYString("Plan"), WYCALENTRYTYPE_APPOINTMENT, &entry), 0UL);
    // Alarms are absolute or relative.
    ASSERT_EQ(entry.SetAlarmDatetime(WYDatetime(utc(2026, 3, 2, 8, 45))), 0UL);
    long minutes = -15;
    ASSERT_EQ(entry.SetAlarmOffsetMinutes(minutes), 0UL);
    EXPECT_EQ(entry.IsAlarmRelative(), 1);
    WYDatetime alarm;
    EXPECT_EQ(entry.GetAlarmDatetime(&alarm), WYWARN_NOT_FOUND);
    WYNumbers offset;
    // Written as an item because the setter takes whole minutes. Reading -15.7 gives -15, cut
    // toward zero; rounding down or to the nearest minute would give -16.
    offset.Append(-15.7);
    ASSERT_EQ(entry.CreateItem(WYString("$AlarmOffset"), offset, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
    ASSERT_EQ(entry.GetAlarmOffsetMinutes(&minutes), 0UL);
    EXPECT_EQ(minutes, -15);
    entry.SetIsAlarmEnabled(1);
    EXPECT_EQ(entry.GetIsAlarmEnabled(), 1);
    // The alarm was on, and 2 turns it off: the value is not treated as a C-style "anything but
    // zero is true".
    entry.SetIsAlarmEnabled(2);
    EXPECT_EQ(entry.GetIsAlarmEnabled(), 0);
    // Penciled in, then not: "BookFreeTime" stays "1".
    entry.SetIsPenciledIn(1);
    entry.SetIsPenciledIn(0);
    // The priority is back at the value a new appointment carries.
    EXPECT_EQ(text(entry, "$BusyPriority"), "1");
    EXPECT_EQ(text(entry, "BookFreeTime"), "1");
    entry.SetIsPrivate(1);
    EXPECT_EQ(entry.GetIsPrivate(), 1);
    // Going private reverses the two items of a new entry: "AlmConfidential" gains the "1" and
    // "$PublicAccess" loses it. They have to change together.
    EXPECT_EQ(texts(entry, "AlmConfidential"), Names{"1"});
    EXPECT_EQ(texts(entry, "$PublicAccess"), Names{""});
    // Attendees only for meetings.
    WYText attendees;
    attendees << WYString("Bob Stone/Acme");
    EXPECT_EQ(entry.SetRequiredAttendees(attendees), WYERR_ATTENDEES_MEETINGS_ONLY);
    // The refused call must not leave an item behind, so the check comes before any write.
    EXPECT_FALSE(entry.HasItem(WYString("RequiredAttendees")));
    WYText none;
    EXPECT_EQ(entry.GetRequiredAttendees(&none), WYWARN_NOT_FOUND);
    ASSERT_EQ(entry.Save(0, 1), 0UL);
    EXPECT_EQ(entry.Close(), 0UL);
    // Reading a closed entry throws.
    EXPECT_EQ(thrown([&] { entry.GetEntryType(); }), 0xC000003BUL);

}

// Follows invitations from CreateInvitation through Save to the notice in "mail.box". The box is
// never emptied, so the later size checks count the notices of the earlier steps as well.
TEST_F(CalendarTest, SavedMeetingSendsItsInvitationThroughTheMailBox) {
    WYText required;
    required << WYString("Bob Stone/Acme") << WYString("Cy Park/Acme");
    WYText optional;
    optional << WYString("Di Ross/Acme");
    WYCalendarEntry meeting;
    // With an output handle the invitation is handed out unsaved, which leaves room to add the
    // optional attendees before the save that sends it.
    ASSERT_EQ(calendar_.CreateInvitation(hours(11, 12), WYString("Sync"), required, &meeting), 0UL);
    ASSERT_EQ(meeting.SetOptionalAttendees(optional), 0UL);
    // Only the send flag 1 sends.
    EXPECT_EQ(meeting.Save(0, 0), 0UL);
    EXPECT_EQ(meeting.Save(0, 2), 0UL);
    EXPECT_TRUE(mailBox().empty());
    ASSERT_EQ(meeting.Save(0, 1), 0UL);
    EXPECT_FALSE(meeting.IsModified());  // the invitation writes nothing on the entry

    const std::vector<Sent> sent = mailBox();
    ASSERT_EQ(sent.size(), 1UL);
    const Sent& notice = sent[0];
    const std::string subject = notice.texts.at("Subject")[0];
    EXPECT_EQ(subject.rfind("Invitation - Sync (", 0), 0UL) << subject;
    // The length must exceed that of the text with empty parentheses, which proves that a time
    // stands between them without fixing how it is written.
    EXPECT_GT(subject.size(), std::string("Invitation - Sync ()").size());
    EXPECT_EQ(subject.back(), ')');
    // Required attendees become "SendTo" and optional ones "CopyTo"; "Recipients" joins both,
    // required ones first.
    EXPECT_EQ(notice.texts.at("SendTo"), (Names{"Bob Stone/Acme", "Cy Park/Acme"}));
    EXPECT_EQ(notice.texts.at("CopyTo"), (Names{"Di Ross/Acme"}));
    EXPECT_EQ(notice.texts.at("Recipients"), (Names{"Bob Stone/Acme", "Cy Park/Acme", "Di Ross/Acme"}));
    for (const char* name : {"Chair", "From", "Principal"}) EXPECT_EQ(notice.texts.at(name), (Names{kUser})) << name;
    EXPECT_EQ(notice.texts.at("Form"), (Names{"Notice"}));
    EXPECT_EQ(notice.texts.at("NOTICETYPE"), (Names{"I"}));
    EXPECT_EQ(notice.texts.at("Topic"), (Names{"Sync"}));
    EXPECT_EQ(notice.types.at("$REF"), static_cast<unsigned long>(TYPE_NOTE_REFS));
    EXPECT_EQ(notice.types.at("Body"), static_cast<unsigned long>(TYPE_COMPOSITE));
    EXPECT_TRUE(notice.times.at("StartDateTime") == WYDatetime(utc(2026, 3, 2, 11, 0)));
    EXPECT_TRUE(notice.times.at("EndDateTime") == WYDatetime(utc(2026, 3, 2, 12, 0)));
    EXPECT_EQ(meeting.Close(), 0UL);

    // Without subject or copy recipients the notice still goes out: the subject runs straight
    // into the time, and the entry's addressees alone are used.
    ASSERT_EQ(calendar_.CreateInvitation(hours(13, 14), WYString(""), required, &meeting), 0UL);
    ASSERT_EQ(meeting.Save(0, 1), 0UL);
    ASSERT_EQ(meeting.Close(), 0UL);
    const std::vector<Sent> two = mailBox();
    ASSERT_EQ(two.size(), 2UL);
    // The box now holds both notices, and the new one is picked by its empty topic, so the order
    // of documents in the box does not matter.
    const Sent& bare = two[0].texts.at("Topic")[0].empty() ? two[0] : two[1];
    // The two blanks are intended: the one after the dash and the one before the parenthesis meet
    // when there is no subject between them.
    EXPECT_EQ(bare.texts.at("Subject")[0].rfind("Invitation -  (", 0), 0UL);
    EXPECT_EQ(bare.texts.count("CopyTo"), 0UL);

    // An entry without a sender cannot be answered: it stays saved, nothing is sent.
    ASSERT_EQ(calendar_.CreateInvitation(hours(15, 16), WYString("Lost"), required, &meeting), 0UL);
    ASSERT_EQ(meeting.DeleteItem(WYString("From")), 0UL);
    // The entry is stored before the notice is composed, so an error from Save does not mean that
    // the entry is unsaved; the note ID checked next shows it exists.
    EXPECT_EQ(meeting.Save(0, 1), WYERR_INVALID_MAIL);
    EXPECT_NE(meeting.GetNoteID(), 0UL);
    EXPECT_EQ(meeting.Close(), 0UL);
    EXPECT_EQ(mailBox().size(), 2UL);

    // A meeting stored at once reports an invitation that cannot be composed (no mail
    // database) and is still stored.
    setEnv("MailFile", "gone.qsf");
    EXPECT_NE(calendar_.CreateInvitation(hours(17, 18), WYString("Late"), required, nullptr), 0UL);
    WYCalendarEntryArray found;
    ASSERT_EQ(calendar_.GetEntries(hours(17, 18), &found, 1, WYString("Late")), 0UL);
    EXPECT_EQ(found.GetCount(), 1UL);
    EXPECT_EQ(mailBox().size(), 2UL);
}

// Composes replies from documents in a second database, to show that the message is made in the
// user's mail database and not beside its source.
TEST_F(CalendarTest, InvitationMessageIsComposedInTheMailDatabase) {
    WYDatabase other;
    ASSERT_EQ(EngDbCreate("other.qsf", 0, FALSE, 0, 0, 0), 0);
    ASSERT_EQ(session_.GetDatabase(WYString("other.qsf"), &other, WYString("")), 0UL);
    ASSERT_EQ(other.Open(), 0UL);
    struct Case {
        const char* subject;  // nullptr: no "Subject"
        const char* domain;   // nullptr: no "FromDomain"
        const char* wantSubject;
        const char* wantSendTo;
    };
    // "Re: " is added unless the subject already starts with exactly that text; the check respects
    // case, so "re: plan" becomes "Re: re: plan". A domain is appended to the sender after " @ ",
    // and an empty one counts as none.
    const Case cases[] = {
        {"Plan", nullptr, "Re: Plan", "Bob Stone/Acme"},
        {"Re: Plan", "acme.example", "Re: Plan", "Bob Stone/Acme @ acme.example"},
        {"re: plan", "", "Re: re: plan", "Bob Stone/Acme"},
        {nullptr, nullptr, "Re: ", "Bob Stone/Acme"},
    };
    for (const Case& c : cases) {
        WYDocument doc;
        ASSERT_EQ(other.CreateDocument(&doc), 0UL);
        WYText from;
        from << WYString("Bob Stone/Acme");
        ASSERT_EQ(doc.CreateItem(WYString("From"), from, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        for (auto item : {std::make_pair("Subject", c.subject), std::make_pair("FromDomain", c.domain)}) {
            // A null pointer leaves the item out altogether, which is a different case from an
            // item that exists with an empty value.
            if (!item.second) continue;
            WYText value;
            value << WYString(item.second);
            ASSERT_EQ(doc.CreateItem(WYString(item.first), value, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        }
        WYMailMessage message;
        ASSERT_EQ(doc.CreateInvitationMessage(&message), 0UL) << c.wantSubject;
        EXPECT_EQ(message.GetNoteID(), 0UL);  // not saved
        EXPECT_EQ(bytesOf(message.GetDatabase().GetFilepath()), "cal.qsf");
        EXPECT_EQ(text(message, "Subject"), c.wantSubject);
        EXPECT_EQ(text(message, "Form"), "Reply With History");
        EXPECT_EQ(text(message, "SendTo"), c.wantSendTo);
        EXPECT_EQ(message.GetItemType(WYString("Body")), static_cast<unsigned long>(TYPE_COMPOSITE));
        EXPECT_EQ(text(doc, "Subject"), c.subject ? c.subject : "<none>");  // the source is only read
        EXPECT_EQ(message.Close(), 0UL);
        EXPECT_EQ(doc.Close(), 0UL);
    }
    // Errors: no sender, no message handle, a closed document.
    WYDocument doc;
    ASSERT_EQ(other.CreateDocument(&doc), 0UL);
    WYMailMessage message;
    // A newly created document has no "From" item, so there is nobody to address; the message
    // handle must stay null.
    EXPECT_EQ(doc.CreateInvitationMessage(&message), WYERR_INVALID_MAIL);
    EXPECT_TRUE(message.IsNull());
    EXPECT_EQ(doc.CreateInvitationMessage(nullptr), WYERR_NULL_POINTER);
    EXPECT_EQ(doc.Close(), 0UL);
    // A default-constructed handle refers to no document at all; the call answers with a status.
    EXPECT_EQ(WYDocument().CreateInvitationMessage(&message), WYERR_OBJECT_NOT_INITIALIZED);
}

// Searches a whole week through a list of day ranges, with repeating and single entries mixed, and
// checks that the repeat mark can be read back from the entries found.
TEST_F(CalendarTest, AWeekOfEntriesWithRepeats) {
    // A daily stand-up on Monday to Wednesday, stored as one entry per day marked as repeating,
    // and a one-off on Friday.
    for (int day = 2; day <= 4; ++day) {
        WYCalendarEntry entry;
        ASSERT_EQ(calendar_.CreateEntry(rangeOf(utc(2026, 3, day, 9, 0), utc(2026, 3, day, 9, 15)),
                                        WYString("Stand-up"), WYCALENTRYTYPE_MEETING, &entry),
                  0UL);
        WYText repeat;
        repeat << WYString("D");
        // This item is what IsRepeating goes by below. It is added while the entry is still
        // unsaved, so the first save already stores it.
        ASSERT_EQ(entry.CreateItem(WYString("AlmRepeat"), repeat, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        // The flag 0 saves the meeting without sending an invitation; this test needs just the
        // stored entry.
        ASSERT_EQ(entry.Save(0, 0), 0UL);
        ASSERT_EQ(entry.Close(), 0UL);
    }
    ASSERT_EQ(calendar_.CreateEntry(rangeOf(utc(2026, 3, 6, 14, 0), utc(2026, 3, 6, 15, 0)), WYString("Demo"),
                                    WYCALENTRYTYPE_APPOINTMENT, nullptr),
              0UL);
    WYDatetimes week;
    // Builds seven ranges, one for each day from Monday 2 March to Sunday 8 March, 0:00 to 23:59.
    // Four of them hold an entry, and the empty ones must not spoil the result.
    for (int day = 2; day <= 8; ++day) week << rangeOf(utc(2026, 3, day, 0, 0), utc(2026, 3, day, 23, 59));
    WYCalendarEntryArray found;
    ASSERT_EQ(calendar_.GetEntries(week, &found, 1, WYString()), 0UL);
    ASSERT_EQ(found.GetCount(), 4UL);
    int repeating = 0;
    for (unsigned long i = 0; i < found.GetCount(); ++i) {
        WYCalendarEntry entry = found[i];
        ASSERT_EQ(entry.Open(0), 0UL);
        repeating += entry.IsRepeating();
        // In this data the stand-ups are both the meetings and the repeating entries, and "Demo"
        // is neither, so the two properties must agree on each entry found.
        EXPECT_EQ(entry.GetEntryType() == WYCALENTRYTYPE_MEETING, entry.IsRepeating() == 1);
        ASSERT_EQ(entry.Close(), 0UL);
    }
    EXPECT_EQ(repeating, 3);
    // Only the meetings with the subject; the weekend is free.
    ASSERT_EQ(calendar_.GetEntries(week, &found, 1, WYString("Stand-up")), 0UL);
    EXPECT_EQ(found.GetCount(), 3UL);
    // One range across both weekend days; the last entry before it ends on Friday at 15:00.
    EXPECT_EQ(calendar_.IsAvailable(rangeOf(utc(2026, 3, 7, 0, 0), utc(2026, 3, 8, 23, 0)), WYCALENTRYTYPE_ANY), TRUE);
}
