// Mail message fields: the one-letter fields read and written by their letter codes, the
// addressee lists (cut at commas), subject, sender and date, and the mail handle's checks.
#include "docfixture.h"

#include <functional>

namespace {

using MailFields = DocumentTest;

// The stored bytes of a plain text item: the type word, then the characters with no list header.
std::string mailPlain(const std::string& s) { return word(TYPE_TEXT) + s; }

// The texts and flags of an item through the library.
std::pair<std::vector<std::string>, unsigned short> itemOf(WYMailMessage& message, const char* name) {
    WYText value;
    // A failed lookup gives no texts and flags of 0. An item that exists but is empty also gives
    // no texts, so the callers compare the flags to tell the two apart.
    if (message.GetItem(WYString(name), &value) != 0) return {{}, 0};
    std::vector<std::string> texts;
    for (unsigned long i = 0; i < value.GetCount(); ++i) texts.push_back(bytesOf(value[i]));
    return {texts, value.GetFlags()};
}

}  // namespace

// Each one-letter field read from its stored letter: letters outside the table, longer texts and
// missing items read as the field's default.
TEST_F(MailFields, LettersReadAsTheirValues) {
    using Getter = std::function<int(WYMailMessage&)>;
    // The getters return different enumerations and ints; the casts bring them to int so that one
    // table can hold the cases for every field.
    const Getter priority = [](WYMailMessage& m) { return static_cast<int>(m.GetDeliveryPriority()); };
    const Getter importance = [](WYMailMessage& m) { return static_cast<int>(m.GetMailImportance()); };
    const Getter report = [](WYMailMessage& m) { return static_cast<int>(m.GetDeliveryReport()); };
    const Getter mood = [](WYMailMessage& m) { return static_cast<int>(m.GetMoodStamp()); };
    const Getter receipt = [](WYMailMessage& m) { return m.GetReturnReceipt(); };
    const Getter copying = [](WYMailMessage& m) { return m.GetPreventCopying(); };
    const Getter agent = [](WYMailMessage& m) { return m.IsSentByAgent(); };
    // A letter counts when it is the whole text: "HL" reads as normal priority and "11" as no
    // receipt. The two flags differ in what they accept, since "2" switches on "$KeepPrivate"
    // while "ReturnReceipt" wants exactly "1". For "$AssistMail" the item's presence is enough,
    // even with an empty text.
    struct Case {
        const char* item;
        const char* stored;  // null: no item
        Getter get;
        int expected;
    } cases[] = {
        {"DeliveryPriority", "H", priority, WYDELIVERYPRIORITY_HIGH},
        {"DeliveryPriority", "N", priority, WYDELIVERYPRIORITY_NORMAL},
        {"DeliveryPriority", "L", priority, WYDELIVERYPRIORITY_LOW},
        {"DeliveryPriority", "X", priority, WYDELIVERYPRIORITY_NORMAL},
        {"DeliveryPriority", "HL", priority, WYDELIVERYPRIORITY_NORMAL},
        {"DeliveryPriority", nullptr, priority, WYDELIVERYPRIORITY_NORMAL},
        {"Importance", "1", importance, WYMAILIMPORTANCE_HIGH},
        {"Importance", "2", importance, WYMAILIMPORTANCE_NORMAL},
        {"Importance", "3", importance, WYMAILIMPORTANCE_LOW},
        {"Importance", "9", importance, WYMAILIMPORTANCE_NORMAL},
        {"Importance", nullptr, importance, WYMAILIMPORTANCE_NORMAL},
        {"DeliveryReport", "B", report, WYDELIVERYREPORT_B},
        {"DeliveryReport", "C", report, WYDELIVERYREPORT_C},
        {"DeliveryReport", "D", report, WYDELIVERYREPORT_D},
        {"DeliveryReport", "T", report, WYDELIVERYREPORT_T},
        {"DeliveryReport", "R", report, WYDELIVERYREPORT_R},
        {"DeliveryReport", "N", report, WYDELIVERYREPORT_N},
        {"DeliveryReport", "Z", report, WYDELIVERYREPORT_B},
        {"DeliveryReport", nullptr, report, WYDELIVERYREPORT_B},
        {"SenderTag", "N", mood, WYMOODSTAMP_N},
        {"SenderTag", "Q", mood, WYMOODSTAMP_Q},
        {"SenderTag", "M", mood, WYMOODSTAMP_M},
        {"SenderTag", "n", mood, WYMOODSTAMP_N},
        {"SenderTag", nullptr, mood, WYMOODSTAMP_N},
        {"ReturnReceipt", "1", receipt, 1},
        {"ReturnReceipt", "11", receipt, 0},
        {"ReturnReceipt", "0", receipt, 0},
        {"ReturnReceipt", nullptr, receipt, 0},
        {"$KeepPrivate", "1", copying, 1},
        {"$KeepPrivate", "2", copying, 1},
        {"$KeepPrivate", "0", copying, 0},
        {"$KeepPrivate", nullptr, copying, 0},
        {"$AssistMail", "", agent, 1},
        {"$AssistMail", nullptr, agent, 0},
    };
    for (const Case& c : cases) {
        std::vector<RawItem> items;
        // A null entry leaves the item out of the document, which is a different case from an item
        // with an empty text.
        if (c.stored) items.push_back({c.item, 0, mailPlain(c.stored)});
        WYMailMessage message(openDocument(store(NOTE_CLASS_DOCUMENT, items)));
        EXPECT_EQ(c.get(message), c.expected) << c.item << " " << (c.stored ? c.stored : "(none)");
    }
}

// Each setter writes its letter with the summary flag, replacing the item; a value outside the
// table is refused and changes nothing.
TEST_F(MailFields, SettersWriteTheirLetters) {
    using Setter = std::function<unsigned long(WYMailMessage&, int)>;
    // The setters take an int and cast it, which lets the table pass values such as 3 or -1 that
    // are no named enumerator.
    const Setter priority = [](WYMailMessage& m, int v) { return m.SetDeliveryPriority(static_cast<WYDELIVERYPRIORITY>(v)); };
    const Setter importance = [](WYMailMessage& m, int v) { return m.SetMailImportance(static_cast<WYMAILIMPORTANCE>(v)); };
    const Setter report = [](WYMailMessage& m, int v) { return m.SetDeliveryReport(static_cast<WYDELIVERYREPORT>(v)); };
    const Setter mood = [](WYMailMessage& m, int v) { return m.SetMoodStamp(static_cast<WYMOODSTAMP>(v)); };
    const Setter receipt = [](WYMailMessage& m, int v) { return m.SetReturnReceipt(v); };
    const Setter copying = [](WYMailMessage& m, int v) { return m.SetPreventCopying(v); };
    // The refused values lie just outside the accepted ones: 3 after priority 2, -1 before
    // importance 0, 6 after report 5 and 11 after mood 10. A field that gains a letter needs its
    // limit moved here too.
    struct Case {
        const char* item;
        Setter set;
        int value;
        const char* letter;  // null: refused with 0xC0000019
    } cases[] = {
        {"DeliveryPriority", priority, 0, "H"}, {"DeliveryPriority", priority, 1, "N"},
        {"DeliveryPriority", priority, 2, "L"}, {"DeliveryPriority", priority, 3, nullptr},
        {"Importance", importance, 0, "1"},     {"Importance", importance, 1, "2"},
        {"Importance", importance, 2, "3"},     {"Importance", importance, -1, nullptr},
        {"DeliveryReport", report, 0, "B"},     {"DeliveryReport", report, 1, "C"},
        {"DeliveryReport", report, 5, "N"},     {"DeliveryReport", report, 6, nullptr},
        {"SenderTag", mood, 0, "N"},            {"SenderTag", mood, 4, "T"},
        {"SenderTag", mood, 10, "M"},           {"SenderTag", mood, 11, nullptr},
        {"ReturnReceipt", receipt, 1, "1"},     {"$KeepPrivate", copying, 1, "1"},
    };
    for (const Case& c : cases) {
        // The item starts as "old", which is no letter of the table. A refused call must leave
        // that text, and a successful one must leave the new letter as the single element, so
        // neither result can be there by chance.
        WYMailMessage message(openDocument(store(NOTE_CLASS_DOCUMENT, {{c.item, 0, mailPlain("old")}})));
        if (!c.letter) {
            EXPECT_EQ(c.set(message, c.value), 0xC0000019UL) << c.item << " " << c.value;
            EXPECT_EQ(itemOf(message, c.item).first, std::vector<std::string>{"old"}) << c.item;
            continue;
        }
        ASSERT_EQ(c.set(message, c.value), 0UL) << c.item << " " << c.value;
        const auto item = itemOf(message, c.item);
        EXPECT_EQ(item.first, std::vector<std::string>{c.letter}) << c.item << " " << c.value;
        // The item was stored with flags of 0, so the summary flag must come from the setter.
        EXPECT_EQ(item.second, WYITEMFLAG_SUMMARY) << c.item;
    }

    // Switching the two flags off deletes their items, and is no error without them.
    WYMailMessage message(openDocument(store(NOTE_CLASS_DOCUMENT, {{"ReturnReceipt", 0, mailPlain("1")}})));
    // The flag is cleared by removing the item, not by writing "0". The second call finds nothing
    // to delete and still returns 0.
    ASSERT_EQ(message.SetReturnReceipt(0), 0UL);
    EXPECT_FALSE(message.HasItem(WYString("ReturnReceipt")));
    EXPECT_EQ(message.SetReturnReceipt(0), 0UL);
    EXPECT_EQ(message.SetPreventCopying(0), 0UL);
}

// The cases share one open message, so later steps build on earlier ones: "SendTo" is written
// twice, and the copy list read after the loop is the one the loop left there.
TEST_F(MailFields, AddresseesAreCutAtCommas) {
    WYMailMessage message(openDocument(store(NOTE_CLASS_DOCUMENT, {})));
    WYText list;
    // A getter that finds no item reports 0xD00000FA and leaves the handle bound to nothing, so a
    // caller cannot go on working with an older list.
    EXPECT_EQ(message.GetRecipients(&list), 0xD00000FAUL);
    EXPECT_EQ(list.GetBody(), nullptr);
    EXPECT_EQ(message.GetBCC(&list), 0xD00000FAUL);

    struct Case {
        const char* name;
        // These lambdas capture the message by reference and so must not outlive it; both live to
        // the end of this test.
        std::function<unsigned long(const WYString&)> set;
        const char* addressees;
        // The cut is made at the comma and nothing is trimmed: "Ann, Bob,Cy" gives " Bob" with its
        // leading blank, and the comma at the end of "Dee," gives a last element that is empty.
        std::vector<std::string> elements;
        unsigned short flags;
    } cases[] = {
        {"SendTo", [&](const WYString& s) { return message.SetRecipients(s); }, "Ann, Bob,Cy", {"Ann", " Bob", "Cy"}, 0x45},
        {"CopyTo", [&](const WYString& s) { return message.SetCC(s); }, "Dee,", {"Dee", ""}, 0x45},
        {"BlindCopyTo", [&](const WYString& s) { return message.SetBCC(s); }, "Ann, Bob,Cy", {"Ann", " Bob", "Cy"}, 0x44},
        // One empty string is an empty text: the item is there without elements.
        {"SendTo", [&](const WYString& s) { return message.SetRecipients(s); }, "", {}, 0x45},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.set(WYString(c.addressees)), 0UL) << c.addressees;
        const auto item = itemOf(message, c.name);
        EXPECT_EQ(item.first, c.elements) << c.addressees;
        // The expected flags belong to the field and not to the text: blind copies have 0x44 where
        // the other two have 0x45.
        EXPECT_EQ(item.second, c.flags) << c.name;
    }
    ASSERT_EQ(message.GetCC(&list), 0UL);
    // The empty element after the comma in "Dee," counts as an element.
    EXPECT_EQ(list.GetCount(), 2UL);

    // A list is written as it is; a list bound to nothing as one empty string; the item's own
    // list may be given back.
    WYText names;
    names << WYString("X") << WYString("Y");
    ASSERT_EQ(message.SetCC(names), 0UL);
    EXPECT_EQ(itemOf(message, "CopyTo").first, (std::vector<std::string>{"X", "Y"}));
    // The flags in the expected pair show that the item exists and is empty; for a missing item
    // itemOf would return 0 in their place.
    ASSERT_EQ(message.SetBCC(WYText()), 0UL);
    EXPECT_EQ(itemOf(message, "BlindCopyTo"), (std::pair<std::vector<std::string>, unsigned short>{{}, 0x44}));
    ASSERT_EQ(message.GetCC(&list), 0UL);
    // The list is still bound to "CopyTo" when it is written to "SendTo" in the same message, so
    // the setter has to cope with a source that lives in the note it is changing.
    ASSERT_EQ(message.SetRecipients(list), 0UL);
    EXPECT_EQ(itemOf(message, "SendTo").first, (std::vector<std::string>{"X", "Y"}));
}

// The getters are tried on a document without the fields first, then on one whose fields were
// stored directly, so reading is not tested against the library's own setters.
TEST_F(MailFields, SubjectSenderAndDate) {
    WYMailMessage empty(openDocument(store(NOTE_CLASS_DOCUMENT, {})));
    WYText subject;
    EXPECT_EQ(empty.GetSubject(&subject), 0xD00000FAUL);
    EXPECT_EQ(subject.GetBody(), nullptr);
    // The outputs start with something in them, here "x" and below the current time, so that the
    // checks can tell a value that was reset from one that was never touched.
    WYString sender("x");
    EXPECT_EQ(empty.GetSender(&sender), 0xD00000FAUL);
    EXPECT_EQ(bytesOf(sender), "");
    WYDatetime date = session_.GetCurrentDatetime();
    EXPECT_EQ(empty.GetDateSent(&date), 0xD00000FAUL);
    // The reset date/time has no value, so asking for its raw form throws.
    EXPECT_EQ(thrown([&] { date.GetTIMEDATE(); }), 0xC000001EUL);  // the default: no value
    // A null output pointer is reported by its own status, even though this document has no
    // subject to return.
    EXPECT_EQ(empty.GetSubject(nullptr), 0xC0000017UL);

    ASSERT_EQ(empty.SetSubject(WYString("Lunch")), 0UL);
    EXPECT_EQ(itemOf(empty, "Subject"), (std::pair<std::vector<std::string>, unsigned short>{{"Lunch"}, 0x0005}));
    // A text bound to nothing replaces "Lunch" with an empty item. The item is kept, as its flags
    // show.
    ASSERT_EQ(empty.SetSubject(WYText()), 0UL);
    EXPECT_EQ(itemOf(empty, "Subject"), (std::pair<std::vector<std::string>, unsigned short>{{}, 0x0005}));

    const TIMEDATE posted{{360000, 2460371}};
    WYMailMessage full(openDocument(store(
        NOTE_CLASS_DOCUMENT, {{"From", 0, textList({"CN=Bob/O=Acme", "CN=Cy/O=Acme"})},
                              {"PostedDate", 0, word(TYPE_TIME) + timedateBytes(posted.Innards[0], posted.Innards[1])},
                              {"Subject", 0, mailPlain("Hello")}})));
    ASSERT_EQ(full.GetSender(&sender), 0UL);
    // The stored sender has two elements and the getter returns the first.
    EXPECT_EQ(bytesOf(sender), "CN=Bob/O=Acme");
    ASSERT_EQ(full.GetDateSent(&date), 0UL);
    EXPECT_TRUE(date == WYDatetime(posted));
    ASSERT_EQ(full.GetSubject(&subject), 0UL);
    EXPECT_EQ(bytesOf(subject[0]), "Hello");
}

// A message without a body names no note record (0xC000001E) or an unopened one (0xC000003B);
// setters check the handle before the value.
TEST_F(MailFields, HandleChecks) {
    // High priority is stored because it differs from the normal priority a missing or unknown
    // letter would give; the check after the reopen thus proves that the item was read.
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"DeliveryPriority", 0, mailPlain("H")}});
    TestDocument identified;
    // The document is named by its database and note ID but not opened, which is the state behind
    // 0xC000003B.
    identified.Assign(dbBody(), static_cast<unsigned long>(id));
    WYMailMessage unopened(identified);
    WYMailMessage null;
    WYText list;
    EXPECT_EQ(unopened.GetRecipients(&list), 0xC000003BUL);
    EXPECT_EQ(null.GetRecipients(&list), 0xC000001EUL);
    // The value 9 is outside the table and would give 0xC0000019 on an open message. Getting
    // 0xC000003B shows which check comes first.
    EXPECT_EQ(unopened.SetDeliveryReport(static_cast<WYDELIVERYREPORT>(9)), 0xC000003BUL);
    EXPECT_EQ(null.SetMoodStamp(WYMOODSTAMP_M), 0xC000001EUL);
    // These getters return the value itself and have no status to return, so a bad handle makes
    // them throw.
    EXPECT_EQ(thrown([&] { unopened.GetDeliveryPriority(); }), 0xC000003BUL);
    EXPECT_EQ(thrown([&] { null.IsSentByAgent(); }), 0xC000001EUL);
    {
        // While this object lives, a call that otherwise returns its status throws it instead. The
        // block ends its effect before the checks below, which expect returned statuses again.
        ThrowAll all;
        EXPECT_EQ(thrown([&] { unopened.SetSubject(WYString("x")); }), 0xC000003BUL);
    }
    // The class can be asked for without an open note.
    EXPECT_EQ(unopened.GetClassID(), WYCLASSID_WYMAILMESSAGE);

    // A message opened and closed again keeps its identity and refuses the same way.
    ASSERT_EQ(unopened.Open(0), 0UL);
    EXPECT_EQ(unopened.GetDeliveryPriority(), WYDELIVERYPRIORITY_HIGH);
    ASSERT_EQ(unopened.Close(), 0UL);
    // The null pointer is not what gets reported: the handle is checked before the output
    // argument, just as the setters check it before the value.
    EXPECT_EQ(unopened.GetSender(nullptr), 0xC000003BUL);
}
