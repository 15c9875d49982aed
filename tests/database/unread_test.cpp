// Modified note records (deletion stubs included) and the unread lists of two users: read,
// stored with and without the table as it was read, brought in step, and refused arguments.
#include "searchfixture.h"

#include <sqlite3.h>

namespace {

using Ids = std::vector<DWORD>;

// A note array whose body claims to be a full-text result.
class FTResultStandIn : public WYIDTable {
public:
    WYCLASSID GetClassID() const override { return WYCLASSID_WYFTARRAYBODY; }
};

class Modified : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        for (int i = 0; i < 3; ++i) docs_.push_back(store(NOTE_CLASS_DOCUMENT, i));
        form_ = store(NOTE_CLASS_FORM, 0);
    }
    std::vector<NOTEID> docs_;
    NOTEID form_ = 0;
};

using Unread = Modified;

const char* const kBob = "Bob Ray/Acme";

}  // namespace

TEST_F(Modified, ListsWhatChangedSinceATimeAndTheTimeToAskFromNext) {
    WYNoteArray array;
    WYDatetime until;
    EXPECT_EQ(db_.GetModifiedPendrel(WYDatetime(WYDATETIMESPECIAL_MINIMUM), &array, &until), 0UL);
    EXPECT_EQ(ids(array), (Ids{docs_[0], docs_[1], docs_[2]}));
    EXPECT_EQ(array.GetDatabase().GetDatabaseBody(), db_.GetDatabaseBody());
    EXPECT_TRUE(until > WYDatetime(modified_[form_]));
    // Nothing changed since: an empty array of this database, the time filled in, a warning
    // that is never thrown.
    {
        ThrowAll on;
        WYDatetime next;
        EXPECT_EQ(db_.GetModifiedPendrel(until, &array, &next), WYWARN_NOT_FOUND);
        EXPECT_EQ(array.GetCount(), 0UL);
        EXPECT_EQ(array.GetDatabase().GetDatabaseBody(), db_.GetDatabaseBody());
        EXPECT_TRUE(next == until);
    }
    // A change and a deletion after that time.
    EngTestAdvanceClock(100);
    ASSERT_EQ(EngNoteDelete(handle(), docs_[0], 0), 0);
    const NOTEID fresh = store(NOTE_CLASS_DOCUMENT, 9);
    EXPECT_EQ(db_.GetModifiedPendrel(until, &array), 0UL);
    EXPECT_EQ(ids(array), (Ids{fresh}));
    // With the stubs bit the deletion is listed, its ID marked; the array hands it out as a
    // deleted note record.
    EXPECT_EQ(db_.GetModifiedPendrel(until, &array, NOTE_CLASS_DOCUMENT | NOTE_CLASS_WITH_STUBS), 0UL);
    EXPECT_EQ(ids(array), (Ids{fresh, docs_[0] | NOTEID_DELETED_MASK}));
    EXPECT_EQ(array[1].IsDeleted(), 1);
    EXPECT_EQ(array[0].IsDeleted(), 0);
    // Other classes and the forms that take the time as text.
    EXPECT_EQ(db_.GetModifiedPendrel(WYString("03/01/2024"), &array, NOTE_CLASS_FORM), 0UL);
    EXPECT_EQ(ids(array), (Ids{form_}));
    EXPECT_EQ(db_.GetModifiedPendrel(WYString("03/01/2024"), &array), 0UL);
    EXPECT_EQ(ids(array), (Ids{docs_[1], docs_[2], fresh}));
}

TEST_F(Modified, RefusedArguments) {
    WYNoteArray array;
    const WYDatetime minimum(WYDATETIMESPECIAL_MINIMUM);
    WYDatabase closed = makeDatabase("closed.qsf");
    EXPECT_EQ(closed.GetModifiedPendrel(WYDatetime(), nullptr), 0xC000001FUL);  // checked first
    EXPECT_EQ(closed.GetModifiedPendrel(minimum, nullptr), 0xC0000017UL);
    EXPECT_EQ(closed.GetModifiedPendrel(minimum, &array), 0xC0000030UL);
    EXPECT_EQ(WYDatabase().GetModifiedPendrel(minimum, &array), 0xC000001EUL);
    // A text that is not a date is thrown, whatever the throw-all switch says.
    EXPECT_NE(thrownBy([&] { db_.GetModifiedPendrel(WYString("no date"), &array); }), 0UL);
    // Engine failures pass up; the array keeps what it held.
    ASSERT_EQ(db_.GetModifiedPendrel(minimum, &array, NOTE_CLASS_FORM), 0UL);
    EngTestFailCall("EngDbGetModifiedNoteIds", 1, ERR_DB_IN_USE);
    EXPECT_EQ(db_.GetModifiedPendrel(minimum, &array), static_cast<unsigned long>(ERR_DB_IN_USE));
    EXPECT_EQ(ids(array), (Ids{form_}));
    ThrowAll on;
    EXPECT_EQ(thrownBy([&] { closed.GetModifiedPendrel(minimum, &array); }), 0xC0000030UL);
}

TEST_F(Unread, TwoUsersReadAndStoreTheirOwnLists) {
    const Ids all{docs_[0], docs_[1], docs_[2]};
    WYNoteArray ann;
    // No table yet and none made: an empty array and the warning.
    EXPECT_EQ(db_.GetUnreadList(&ann, 0), WYWARN_NOT_FOUND);
    EXPECT_EQ(ann.GetCount(), 0UL);
    EXPECT_EQ(ann.GetDatabase().GetDatabaseBody(), db_.GetDatabaseBody());
    // Made: every document unread, for the session's user and for Bob alike.
    EXPECT_EQ(db_.GetUnreadList(&ann, 1), 0UL);
    EXPECT_EQ(ids(ann), all);
    WYNoteArray bob;
    EXPECT_EQ(db_.GetUnreadList(&bob, WYString(kBob), 1), 0UL);
    EXPECT_EQ(ids(bob), all);

    // Ann reads the first document; the table as she read it goes along.
    WYNoteArray earlier;
    ASSERT_EQ(ann.Copy(&earlier), 0UL);
    ASSERT_EQ(ann.Remove(static_cast<unsigned long>(docs_[0])), 0UL);
    EXPECT_EQ(db_.SetUnreadList(&ann, &earlier, 0), 0UL);
    EXPECT_EQ(ids(earlier), (Ids{docs_[1], docs_[2]}));  // both read again from what is stored
    // The explicit name in any form is the session user's table; Bob's is untouched.
    WYNoteArray again;
    EXPECT_EQ(db_.GetUnreadList(&again, WYString("Ann Lee/Sales/Acme"), 0), 0UL);
    EXPECT_EQ(ids(again), (Ids{docs_[1], docs_[2]}));
    EXPECT_EQ(db_.GetUnreadList(&again, WYString("CN=Ann Lee/OU=Sales/O=Acme"), 0), 0UL);
    EXPECT_EQ(ids(again), (Ids{docs_[1], docs_[2]}));
    EXPECT_EQ(db_.GetUnreadList(&again, WYString(kBob), 0), 0UL);
    EXPECT_EQ(ids(again), all);

    // Two of Bob's lists change apart: with the earlier table only each one's own change is
    // applied, so neither undoes the other.
    WYNoteArray bobEarlier, other, otherEarlier;
    ASSERT_EQ(bob.Copy(&bobEarlier), 0UL);
    ASSERT_EQ(db_.GetUnreadList(&other, WYString(kBob), 0), 0UL);
    ASSERT_EQ(other.Copy(&otherEarlier), 0UL);
    ASSERT_EQ(bob.Remove(static_cast<unsigned long>(docs_[1])), 0UL);
    ASSERT_EQ(db_.SetUnreadList(&bob, &bobEarlier, WYString(kBob), 0), 0UL);
    ASSERT_EQ(other.Remove(static_cast<unsigned long>(docs_[2])), 0UL);
    ASSERT_EQ(db_.SetUnreadList(&other, &otherEarlier, WYString(kBob), 0), 0UL);
    EXPECT_EQ(ids(other), (Ids{docs_[0]}));
    // Without it the list is stored as it is.
    ASSERT_EQ(db_.SetUnreadList(&bob, nullptr, WYString(kBob), 0), 0UL);
    EXPECT_EQ(db_.GetUnreadList(&again, WYString(kBob), 0), 0UL);
    EXPECT_EQ(ids(again), (Ids{docs_[0], docs_[2]}));
}

TEST_F(Unread, UpdateBringsAListInStepWithTheDatabase) {
    WYNoteArray ann;
    ASSERT_EQ(db_.GetUnreadList(&ann, 1), 0UL);
    ASSERT_EQ(ann.Remove(static_cast<unsigned long>(docs_[2])), 0UL);  // read, not stored yet
    EngTestAdvanceClock(100);
    const NOTEID fresh = store(NOTE_CLASS_DOCUMENT, 9);
    ASSERT_EQ(EngNoteDelete(handle(), docs_[0], 0), 0);
    EXPECT_EQ(db_.UpdateUnreadList(&ann), 0UL);
    EXPECT_EQ(ann.GetCount(), 2UL);
    EXPECT_EQ(ids(ann), (Ids{docs_[1], fresh}));
}

TEST_F(Unread, RefusedArgumentsAndEngineFailures) {
    WYNoteArray list, empty, ft;
    ASSERT_EQ(db_.GetUnreadList(&list, 1), 0UL);
    static_cast<WYSmartPtr&>(ft) = new FTResultStandIn();
    WYDatabase closed = makeDatabase("closed.qsf");
    const WYString blank("");
    struct Case {
        const char* name;
        std::function<unsigned long()> call;
        unsigned long status;
    } cases[] = {
        {"get: null array", [&] { return db_.GetUnreadList(nullptr, 1); }, 0xC0000017},
        {"get: null user", [&] { return db_.GetUnreadList(&list, blank, 1); }, 0xC0000025},
        {"get: closed", [&] { return closed.GetUnreadList(&list, 1); }, 0xC0000030},
        {"get: no body", [&] { return WYDatabase().GetUnreadList(&list, 1); }, 0xC000001E},
        {"set: null array", [&] { return db_.SetUnreadList(nullptr, nullptr, 0); }, 0xC0000017},
        {"set: array without table", [&] { return db_.SetUnreadList(&empty, nullptr, 0); }, 0xC000001F},
        {"set: earlier without table", [&] { return db_.SetUnreadList(&list, &empty, 0); }, 0xC000001F},
        {"set: full-text result", [&] { return db_.SetUnreadList(&ft, nullptr, 0); }, 0xC0000019},
        {"set: full-text earlier", [&] { return db_.SetUnreadList(&list, &ft, 0); }, 0xC0000019},
        {"set: null user", [&] { return db_.SetUnreadList(&list, nullptr, blank, 0); }, 0xC0000025},
        {"set: closed", [&] { return closed.SetUnreadList(&list, nullptr, 0); }, 0xC0000030},
        {"update: null array", [&] { return db_.UpdateUnreadList(nullptr); }, 0xC0000017},
        {"update: no table", [&] { return db_.UpdateUnreadList(&empty); }, 0xC000001F},
        {"update: full-text result", [&] { return db_.UpdateUnreadList(&ft); }, 0xC0000019},
        {"update: closed", [&] { return closed.UpdateUnreadList(&list); }, 0xC0000030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.status);
        ThrowAll on;
        EXPECT_EQ(thrownBy([&] { c.call(); }), c.status);
    }

    // Engine failures pass up; a list given to a failed store is read again, unchanged.
    const Ids before = ids(list);
    ASSERT_EQ(list.Remove(static_cast<unsigned long>(docs_[0])), 0UL);
    EngTestFailCall("EngDbSetUnreadTable", 1, ERR_DB_IN_USE);
    EXPECT_EQ(db_.SetUnreadList(&list, nullptr, 0), static_cast<unsigned long>(ERR_DB_IN_USE));
    EXPECT_EQ(list.GetCount(), before.size() - 1);
    EngTestFailCall("EngNameCanonicalize", 1, ERR_NAME_INVALID);
    WYNoteArray other;
    EXPECT_EQ(db_.GetUnreadList(&other, WYString(kBob), 1), static_cast<unsigned long>(ERR_NAME_INVALID));
    EXPECT_EQ(other.GetCount(), 0UL);
    EngTestFailCall("EngDbGetUnreadTable", 1, ERR_DB_IN_USE);
    EXPECT_EQ(db_.GetUnreadList(&list, 1), static_cast<unsigned long>(ERR_DB_IN_USE));
    EXPECT_EQ(list.GetCount(), before.size() - 1);  // the array keeps what it held
}

// A document deleted by another process between reading a list and bringing it up to date
// leaves the list: what the first read saw is not taken for what the file holds.
TEST_F(Unread, UpdateSeesWhatAnotherConnectionChanged) {
    WYNoteArray ann;
    ASSERT_EQ(db_.GetUnreadList(&ann, 1), 0UL);  // made
    ASSERT_EQ(db_.GetUnreadList(&ann, 0), 0UL);  // read as it is
    EXPECT_EQ(ids(ann), (Ids{docs_[0], docs_[1], docs_[2]}));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(env_.file("search.qsf").c_str(), &other), SQLITE_OK);
    // As an engine deletes: a stub stamped after every note.
    const std::string gone = "UPDATE notes SET deleted = 1, items = NULL, modified = (SELECT max(modified) + 1 FROM notes)"
                             " WHERE id = " + std::to_string(docs_[1]);
    EXPECT_EQ(sqlite3_exec(other, gone.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    sqlite3_close(other);
    EXPECT_EQ(db_.UpdateUnreadList(&ann), 0UL);
    EXPECT_EQ(ids(ann), (Ids{docs_[0], docs_[2]}));
}
