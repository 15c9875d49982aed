// The agent's stored query: every kind of search written to "$AssistQuery" and read back, the
// join records, the checks against the database's forms and folders, and stored values that
// are refused.
#include "agentfixture.h"
#include "../richtext/records.h"

using AgentQuery = AgentTest;

namespace {

// Takes the length from the string object, so a zero byte inside the text would not cut the
// comparison short.
std::string stringOf(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }

// Inserting at the current count appends, so the list keeps the order given.
WYText queryList(const std::vector<std::string>& entries) {
    WYText t;
    for (const std::string& e : entries) t.Insert(t.GetCount(), text(e));
    return t;
}

std::vector<std::string> entries(const WYText& t) {
    std::vector<std::string> out;
    for (unsigned long i = 0; i < t.GetCount(); ++i) out.push_back(stringOf(WYString(t[i])));
    return out;
}

}  // namespace

// Builds one search of each kind, saves them in one agent and reads them back through another
// agent object. The form and the folder are made first because saving checks the names a search
// uses against the database.
TEST_F(AgentQuery, EveryKindOfSearchReadsBack) {
    // A form "Memo" with a text field "Subject" and a rich-text field "Body"; a folder "Kept".
    store(NOTE_CLASS_FORM, {{"$TITLE", 0, textValue("Memo")},
                            {"$Body", 0, word(TYPE_COMPOSITE) + rt::reference(1) + rt::field(0xFF8A, 0x008A, 0x0500, "Subject") +
                                             rt::field(0xFF8A, 0x008A, 0x0001, "Body")}});
    ASSERT_EQ(db_.CreateFolder(WYString("Kept")), 0UL);

    const WYDatetime d1(WYString("2024-01-02")), d2(WYString("2024-02-03"));
    WYSearches searches;
    ASSERT_EQ(searches.Append(WYSearchByAuthor(queryList({"Ann Lee", "Bo Chan"}), 0)), 0UL);
    // The first argument 0 reads back below as "not the creation date". Both dates and the 7 days
    // are passed whatever the condition uses, and all are expected to be kept.
    ASSERT_EQ(searches.Append(WYSearchByDate(0, WYSEARCHDATECOND_2, d1, d2, 7)), 0UL);
    ASSERT_EQ(searches.Append(WYSearchByTextInField(1, WYString("Subject"), WYString("budget"))), 0UL);
    ASSERT_EQ(searches.Append(WYSearchByNumberInField(WYString("Total"), WYSEARCHNUMBERCOND_2, 10.5, 20)), 0UL);
    ASSERT_EQ(searches.Append(WYSearchByDateInField(WYString("Due"), WYSEARCHDATECOND_9, d1, d2)), 0UL);
    WYSearchByFieldsInForm fields;
    ASSERT_EQ(fields.SetFormName(WYString("Memo")), 0UL);
    // The form name is set before its fields, and Subject before Body, as in the form.
    ASSERT_EQ(fields.SetField(WYString("Subject"), WYString("plan")), 0UL);
    ASSERT_EQ(fields.SetField(WYString("Body"), WYString("draft text")), 0UL);
    ASSERT_EQ(searches.Append(fields), 0UL);
    ASSERT_EQ(searches.Append(WYSearchInFolder(WYString("Kept"))), 0UL);
    ASSERT_EQ(searches.Append(WYSearchByFormUsed(queryList({"Memo"}))), 0UL);
    ASSERT_EQ(searches.Append(WYSearchByTextTerms(0, queryList({"red", "green"}))), 0UL);
    // The quotation marks belong to the search text and have to come back with it.
    ASSERT_EQ(searches.Append(WYSearchByPlainText(WYString("\"full text\""))), 0UL);
    const NOTEID id = saved("Query", 1, [&](WYAgent& a) { EXPECT_EQ(a.SetSearches(searches), 0UL); });

    WYAgent agent = reopened(id);
    WYSearches back;
    ASSERT_EQ(agent.GetSearches(&back), 0UL);
    ASSERT_EQ(back.GetCount(), 10UL);
    // Comparing types position by position proves the order as well, and makes the typed
    // conversions below valid.
    for (unsigned long i = 0; i < 10; ++i) EXPECT_EQ(back[i].GetSearchType(), searches[i].GetSearchType()) << i;
    WYSearchByAuthor author(back[0]);
    EXPECT_EQ(entries(author.GetAuthorList()), (std::vector<std::string>{"Ann Lee", "Bo Chan"}));
    EXPECT_EQ(author.GetContains(), 0);
    WYSearchByDate date(back[1]);
    EXPECT_EQ(date.GetIsDateCreated(), 0);
    EXPECT_EQ(date.GetDateCondition(), WYSEARCHDATECOND_2);
    EXPECT_EQ(date.GetNumberOfDays(), 7UL);
    // Compares the word that holds the day; the other word of the TIMEDATE is not checked.
    EXPECT_EQ(date.GetDate2().GetTIMEDATE()->Innards[1], d2.GetTIMEDATE()->Innards[1]);
    WYSearchByTextInField textIn(back[2]);
    EXPECT_EQ(stringOf(textIn.GetFieldName()), "Subject");
    EXPECT_EQ(stringOf(textIn.GetSearchString()), "budget");
    WYSearchByNumberInField number(back[3]);
    EXPECT_EQ(number.GetNumberCondition(), WYSEARCHNUMBERCOND_2);
    // 10.5 and 20 have exact binary forms, so plain equality holds after the round trip.
    EXPECT_EQ(number.GetNumber1(), 10.5);
    EXPECT_EQ(number.GetNumber2(), 20.0);
    EXPECT_EQ(WYSearchByDateInField(back[4]).GetDateCondition(), WYSEARCHDATECOND_9);
    WYSearchByFieldsInForm fieldsBack(back[5]);
    EXPECT_EQ(stringOf(fieldsBack.GetFormName()), "Memo");
    WYString value;
    // Body is asked for before Subject, so the lookup has to go by name and not by position.
    ASSERT_EQ(fieldsBack.GetFieldSearchString(WYString("Body"), &value), 0UL);
    EXPECT_EQ(stringOf(value), "draft text");
    ASSERT_EQ(fieldsBack.GetFieldSearchString(WYString("Subject"), &value), 0UL);
    EXPECT_EQ(stringOf(value), "plan");
    EXPECT_EQ(stringOf(WYSearchInFolder(back[6]).GetFolderName()), "Kept");
    EXPECT_EQ(entries(WYSearchByFormUsed(back[7]).GetFormNames()), std::vector<std::string>{"Memo"});
    WYSearchByTextTerms terms(back[8]);
    EXPECT_EQ(terms.GetIsAny(), 0);
    EXPECT_EQ(entries(terms.GetSearchStrings()), (std::vector<std::string>{"red", "green"}));
    EXPECT_EQ(stringOf(WYSearchByPlainText(back[9]).GetSearchString()), "\"full text\"");

    // The stored records: a join between two searches unless one is plain text.
    const std::string stored = storedValue(id, "$AssistQuery");
    ASSERT_GE(stored.size(), 8u);
    EXPECT_EQ(wordAt(stored, 0), 15u);
    int joins = 0;
    // Ten searches have nine gaps, and the one before the closing plain-text search gets no join,
    // which leaves 8. The count scans raw bytes, so no name or search text in this test may
    // contain "AND" in capitals.
    for (std::size_t at = stored.find("AND"); at != std::string::npos; at = stored.find("AND", at + 1)) ++joins;
    EXPECT_EQ(joins, 8);
}

TEST_F(AgentQuery, APlainTextSearchOfTheJoinWordReadsBack) {
    // "AND" as a plain-text search, alone, first, between and last, next to other searches and
    // next to other plain-text searches: each reads back where it stood, apart from the joins.
    using Make = std::function<WYSearch()>;
    // Returns a maker, so that each use in the table builds a search of its own. The captured
    // pointer refers to a string literal and stays valid after this call.
    const auto plain = [](const char* text) -> Make { return [text] { return WYSearchByPlainText(WYString(text)); }; };
    const Make plainAnd = plain("AND");
    const Make foo = plain("foo");
    const Make bar = plain("bar");
    const Make form = [] { return WYSearchByTextInField(1, WYString("Subject"), WYString("plan")); };
    const Make terms = [] { return WYSearchByTextTerms(1, queryList({"budget"})); };
    // The risk is a reader that takes the text "AND" for a join and drops it. Neighbouring
    // plain-text searches have no join between them, so {foo, AND, bar} must give three searches,
    // not two.
    const std::vector<std::vector<Make>> cases = {{plainAnd},
                                                  {plainAnd, form},
                                                  {form, plainAnd, terms},
                                                  {terms, plainAnd},
                                                  {plainAnd, plainAnd},
                                                  {foo, plainAnd},
                                                  {foo, plainAnd, bar},
                                                  {plainAnd, foo},
                                                  {foo, plainAnd, form},
                                                  {form, foo, plainAnd, plainAnd, bar}};
    // The agent's name uses n before the increment and the messages use it after: the agent "And
    // 0" is reported as 1.
    int n = 0;
    for (const auto& made : cases) {
        WYSearches searches;
        std::vector<WYSearch> given;
        for (const Make& m : made) {
            // The search is kept as well as appended, to compare with what is read back.
            given.push_back(m());
            ASSERT_EQ(searches.Append(given.back()), 0UL);
        }
        const NOTEID id = saved("And " + std::to_string(n++), 1, [&](WYAgent& a) { EXPECT_EQ(a.SetSearches(searches), 0UL); });
        WYSearches back;
        ASSERT_EQ(reopened(id).GetSearches(&back), 0UL);
        ASSERT_EQ(back.GetCount(), given.size()) << n;
        for (unsigned long i = 0; i < back.GetCount(); ++i) {
            // Stops the test on a wrong type, because the conversion to a plain-text search below
            // needs the right one.
            ASSERT_EQ(back[i].GetSearchType(), given[i].GetSearchType()) << n << " " << i;
            // Other kinds are compared by type alone; their contents are covered by the test
            // above.
            if (given[i].GetSearchType() == WYSEARCHTYPE_BY_PLAIN_TEXT) {
                EXPECT_EQ(stringOf(WYSearchByPlainText(back[i]).GetSearchString()),
                          stringOf(WYSearchByPlainText(given[i]).GetSearchString()))
                    << n << " " << i;
            }
        }
    }
}

TEST_F(AgentQuery, FieldsInFormStoresEveryFieldOfTheForm) {
    // Three fields; the search names the middle one: three entries, two with empty values.
    store(NOTE_CLASS_FORM, {{"$TITLE", 0, textValue("Trio")},
                            {"$Body", 0, word(TYPE_COMPOSITE) + rt::reference(1) + rt::field(0xFF8A, 0x008A, 0x0500, "First") +
                                             rt::field(0xFF8A, 0x008A, 0x0500, "Second") +
                                             rt::field(0xFF8A, 0x008A, 0x0001, "Third")}});
    WYSearchByFieldsInForm fields;
    ASSERT_EQ(fields.SetFormName(WYString("Trio")), 0UL);
    ASSERT_EQ(fields.SetField(WYString("Second"), WYString("wanted")), 0UL);
    WYSearches searches;
    ASSERT_EQ(searches.Append(fields), 0UL);
    const NOTEID id = saved("Trio query", 1, [&](WYAgent& a) { EXPECT_EQ(a.SetSearches(searches), 0UL); });

    WYSearches back;
    ASSERT_EQ(reopened(id).GetSearches(&back), 0UL);
    ASSERT_EQ(back.GetCount(), 1UL);
    WYSearchByFieldsInForm read(back[0]);
    // The names come back in the form's order, although the search set only the middle one.
    EXPECT_EQ(entries(read.GetFieldNames()), (std::vector<std::string>{"First", "Second", "Third"}));
    std::vector<std::string> values;
    for (const char* name : {"First", "Second", "Third"}) {
        WYString value;
        // A field without a search text is still found: the status is 0 and the value empty, not
        // an error.
        EXPECT_EQ(read.GetFieldSearchString(WYString(name), &value), 0UL) << name;
        values.push_back(stringOf(value));
    }
    EXPECT_EQ(values, (std::vector<std::string>{"", "wanted", ""}));
}

TEST_F(AgentQuery, EmptyAndMissingQueries) {
    const NOTEID none = saved("NoQuery");
    // An agent saved without searches still gets the item, holding just its eight-byte header: the
    // type word, two bytes and four zeros.
    EXPECT_EQ(storedValue(none, "$AssistQuery"), word(15) + "\x81\x06" + std::string(4, '\0'));
    WYSearches back;
    ASSERT_EQ(reopened(none).GetSearches(&back), 0UL);
    EXPECT_EQ(back.GetCount(), 0UL);
    // This note is stored directly, with no query item given, and has to read as no searches
    // rather than fail.
    ASSERT_EQ(reopened(storeAgent("Bare", "")).GetSearches(&back), 0UL);
    EXPECT_EQ(back.GetCount(), 0UL);
}

// Appending and setting these searches succeeds; the checks come when the agent is saved, so the
// status expected in each case is that of Save.
TEST_F(AgentQuery, WritesThatAreRefused) {
    struct Case {
        const char* name;
        WYSearch search;
        unsigned long status;
    };
    WYSearchByFieldsInForm noForm;
    // No field is set, because the form does not exist; its name alone has to make the save fail.
    noForm.SetFormName(WYString("Missing"));
    const Case cases[] = {
        {"date condition", WYSearchByDate(1, static_cast<WYSEARCHDATECOND>(10), WYDatetime(), WYDatetime(), 0),
         WYERR_INVALID_PARAMETER},
        {"number condition", WYSearchByNumberInField(WYString("N"), static_cast<WYSEARCHNUMBERCOND>(6), 0, 0),
         WYERR_INVALID_PARAMETER},
        {"folder", WYSearchInFolder(WYString("Nowhere")), 0xC00000F7UL},
        {"fields in form", noForm, 0xC00000F8UL},
        {"form used", WYSearchByFormUsed(queryList({"Missing"})), 0xC00000F9UL},
        {"eleven terms", WYSearchByTextTerms(1, queryList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"})),
         WYERR_OUT_OF_RANGE},
    };
    for (const Case& c : cases) {
        // Each case gets a new agent, so one refused query cannot affect the next.
        WYAgent agent;
        ASSERT_EQ(db_.CreateAgent(WYString(c.name), 1, &agent), 0UL);
        WYSearches searches;
        ASSERT_EQ(searches.Append(c.search), 0UL);
        ASSERT_EQ(agent.SetSearches(searches), 0UL);
        EXPECT_EQ(agent.Save(0), c.status) << c.name;
    }
    // Two searches that together do not fit in the item.
    WYAgent agent;
    ASSERT_EQ(db_.CreateAgent(WYString("too long"), 1, &agent), 0UL);
    WYSearches searches;
    // Each text of 40,000 bytes stays below the 65,535 a 16-bit length can count, but the two
    // together, 80,000, do not.
    ASSERT_EQ(searches.Append(WYSearchByPlainText(text(std::string(40000, 'x')))), 0UL);
    ASSERT_EQ(searches.Append(WYSearchByPlainText(text(std::string(40000, 'y')))), 0UL);
    ASSERT_EQ(agent.SetSearches(searches), 0UL);
    EXPECT_EQ(agent.Save(0), WYERR_OUT_OF_RANGE);
}

// The values are written straight into the note, past the checks made on saving, so reading them
// is what has to refuse them.
TEST_F(AgentQuery, StoredValuesThatAreRefused) {
    // The same eight bytes as an empty query; records follow directly after them.
    const std::string header = word(15) + "\x81\x06" + std::string(4, '\0');
    // Builds one field record: six words, 32 zero bytes and two more words make 48 fixed bytes,
    // then the name. For "Due" the length word says 51.
    auto field = [](unsigned kind, unsigned type, unsigned op, const std::string& name) {
        std::string r = word(0xFF83) + word(48 + static_cast<unsigned>(name.size())) + word(kind) + word(0) + word(type) +
                        word(op) + std::string(32, '\0') + word(static_cast<unsigned>(name.size())) + word(0) + name;
        // Records start at even offsets. The padding byte is not counted in the length word: "Due"
        // gives 51 there but takes 52 bytes.
        if (r.size() % 2) r += '\0';
        return r;
    };
    struct Case {
        const char* name;
        std::string value;
        unsigned long status;
    };
    // The formula record's length of 10 matches its bytes, so its kind is what is refused. The
    // short record claims 48 bytes but ends after 4, which has to be caught before anything past
    // the end is read.
    const Case cases[] = {
        {"formula record", header + word(0xFF84) + word(10) + std::string(6, '\0'), WYERR_CORRUPT},
        {"date code 7", header + field(0, 0x400, 7, "Due"), WYERR_INVALID_PARAMETER},
        {"other date name", header + field(1, 0x400, 6, "_Other"), WYERR_CORRUPT},
        {"value type", header + field(0, 0x600, 1, "X"), WYERR_INVALID_PARAMETER},
        {"short record", header + word(0xFF83) + word(48), WYERR_ITEM_OFFSET},
    };
    for (const Case& c : cases) {
        const NOTEID id = storeAgent(c.name, "", {{"$AssistQuery", 0, c.value}});
        WYAgent agent;
        // Finding the agent succeeds even with a bad query; the value is only refused by Open, so
        // the two steps are checked separately.
        ASSERT_EQ(db_.GetAgent(static_cast<unsigned long>(id), &agent), 0UL);
        EXPECT_EQ(agent.Open(0), c.status) << c.name;
    }
    // Authors stored with commas by another writer read back as separate names.
    std::string authors = word(0xFF83) + word(48 + 10 + 7) + word(2) + word(0) + word(0x500) + word(7) +
                          std::string(32, '\0') + word(10) + word(7) + "$UpdatedBy" + "A, B, C";
    // The record is 48 + 10 + 7 = 65 bytes long, so one byte pads it to an even size.
    authors += '\0';
    WYSearches back;
    ASSERT_EQ(reopened(storeAgent("Authors", "", {{"$AssistQuery", 0, header + authors}})).GetSearches(&back), 0UL);
    ASSERT_EQ(back.GetCount(), 1UL);
    // The single stored value "A, B, C" is split at the commas, and the space after each is
    // dropped.
    EXPECT_EQ(entries(WYSearchByAuthor(back[0]).GetAuthorList()), (std::vector<std::string>{"A", "B", "C"}));
}
