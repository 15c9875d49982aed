// A fast HotSync whose Inbox pass visits only what can have changed since the last one ends as one
// that visits the whole Inbox, whatever the desktop changed, including changes that leave the
// documents themselves untouched, whatever values the kept lists are held in, and also when they
// cannot be read; and it does visit less, also after pairings this HotSync deleted (mail deleted
// on either side, mail sent from the handheld).
#include "reliability_fixture.h"

#include <functional>

using namespace conduittest;

namespace {

class InboxStateTest : public ReliabilityTest {
public:
    // The cases below change the desktop through these.
    using ReliabilityTest::ChangeBothSides;
    using ReliabilityTest::ChangeMailDocument;
    using ReliabilityTest::Handheld;

    // Calls `change` with the open mapping database.
    void ChangeMappings(const std::function<void(WYDatabase&)>& change)
    {
        WYPendrelSession session;
        ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
        {
            WYDatabase map;
            session.GetDatabase((userFolder_ + "PdaMap.qsf").c_str(), &map, WYString(""));
            ASSERT_EQ(map.Open(0), 0UL);
            change(map);
            map.Close();
        }
        session.Term(0);
    }

    void SetMailOption(const char* name, DWORD value)
    {
        SetRegDword(std::string(kUsers) + "\\" + user_ + "\\Mail", name, value);
    }

    // The handheld's user deletes the records of these subjects and writes new ones.
    void ChangeHandheld(const std::vector<std::string>& deleted, const std::vector<wy::pdb::Record>& added = {})
    {
        wy::pdb::Database db = Handheld("MailDB");
        for (auto& r : db.records) {
            const auto image = UnpackRecord(r);
            for (const std::string& gone : deleted)
                if (image->m_Subject && gone == image->m_Subject) {
                    r.flags = wy::pdb::kRecDeleted | wy::pdb::kRecDirty;
                    r.category = 0;
                }
        }
        for (wy::pdb::Record r : added) {
            r.uniqueId = wy::pdb::NewUniqueId(&db);
            db.records.push_back(r);
        }
        ASSERT_TRUE(wy::pdb::Write(HandheldPath("MailDB.pdb"), db));
    }

    // Rewrites the values of the kept lists of note IDs that `lists` names: `rewrite` is given
    // the list's text (its values one after the other) and gives the new values.
    void RewriteKeptLists(const std::vector<const char*>& lists,
                          const std::function<std::vector<std::string>(const std::string&)>& rewrite)
    {
        ChangeMappings([&](WYDatabase& map) {
            WYDocumentArray all;
            map.GetDocuments(&all);
            for (unsigned long i = 0; i < all.GetCount(); ++i) {
                WYDocument doc = all[i];
                ASSERT_EQ(doc.Open(0), 0UL);
                if (!doc.HasItem(WYString("PdaStateValid")))
                    continue;
                for (const char* name : lists) {
                    WYText kept;
                    ASSERT_EQ(doc.GetItem(WYString(name), &kept), 0UL) << name;
                    std::string text;
                    for (unsigned long v = 0; v < kept.GetCount(); ++v)
                        text += static_cast<const char*>(static_cast<WYString>(kept[v]));
                    const std::vector<std::string> values = rewrite(text);
                    WYText item;
                    ASSERT_EQ(doc.CreateItem(WYString(name), &item, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
                    item.SetValue(WYString(values.empty() ? "" : values[0].c_str()));
                    for (std::size_t v = 1; v < values.size(); ++v)
                        item.Append(WYString(values[v].c_str()));
                }
                ASSERT_EQ(doc.Save(0), 0UL);
            }
        });
    }

    // What the last Inbox pass saw no longer counts: the next pass visits the whole Inbox.
    void ForgetInboxState()
    {
        ChangeMappings([](WYDatabase& map) {
            WYDocumentArray all;
            map.GetDocuments(&all);
            for (unsigned long i = 0; i < all.GetCount(); ++i) {
                WYDocument doc = all[i];
                ASSERT_EQ(doc.Open(0), 0UL);
                if (doc.HasItem(WYString("PdaStateValid"))) {
                    ASSERT_EQ(map.DeleteDocument(&doc), 0UL);
                }
            }
        });
    }
};

struct InboxCase {
    const char* name;
    std::function<void(InboxStateTest*)> change;
    // What the narrowed pass visits against the whole one: fewer documents, all of them (the
    // kept state cannot be read), or either.
    enum Visits { kEither, kFewer, kAll } visits = kEither;
};

// The kept lists of note IDs.
std::vector<const char*> KeptLists() { return {"PdaStateInbox", "PdaStateUnread", "PdaStateTrash", "PdaStateCustom"}; }

// A kept list's text cut into values of three IDs each (a long list is kept in several values).
std::vector<std::string> ThreeIdsAValue(const std::string& text)
{
    std::vector<std::string> values(1);
    int ids = 0;
    for (char c : text) {
        if (ids == 3) {
            values.emplace_back();
            ids = 0;
        }
        values.back() += c;
        ids += c == ',';
    }
    return values;
}

// A message filed into the Inbox on the desktop (the document itself unchanged).
void MoveIntoInbox(InboxStateTest* t, const char* subject)
{
    t->ChangeMailDocument(subject, [](WYDatabase& db, WYDocument& doc) {
        WYViewFolder inbox;
        ASSERT_EQ(db.GetViewFolder("($Inbox)", &inbox), 0UL);
        ASSERT_EQ(inbox.FolderAddDocument(doc.GetNoteID()), 0UL);
    });
}

// A message written in the handheld's Outbox.
wy::pdb::Record Outgoing(const char* subject)
{
    wy::pdb::Record r;
    r.data = PackMail(MAILCAT_OUTBOX, subject, "Cid Ray", "Sent from the road.");
    r.category = MAILCAT_OUTBOX;
    r.flags = wy::pdb::kRecDirty;
    return r;
}

}  // namespace

// (The Trash and custom-folder passes narrow their visits by the same state.)
TEST_F(InboxStateTest, ANarrowedInboxPassEndsAsAWholeOne)
{
    MakeDesktop();
    Run();
    // A message of the handheld's Deleted category.
    ChangeMailDocument("Inbox seven", [](WYDatabase& db, WYDocument& doc) {
        WYViewFolder trash;
        ASSERT_EQ(db.GetViewFolder("($Trash)", &trash), 0UL);
        ASSERT_EQ(trash.FolderAddDocument(doc.GetNoteID()), 0UL);
    });
    Run();
    Run();  // a fast HotSync: from here on the state of the last pass is kept
    Save();
    const std::vector<InboxCase> cases = {
        {"nothing changed", [](InboxStateTest*) {}, InboxCase::kFewer},
        {"a message changed",
         [](InboxStateTest* t) {
             t->SetSubject("Inbox two", "Inbox two again");
         }},
        {"a message moved into the Inbox", [](InboxStateTest* t) { MoveIntoInbox(t, "Budget"); }},
        // Not on the handheld yet: the Trash pass takes no new message.
        {"a message of the Trash moved into the Inbox", [](InboxStateTest* t) { MoveIntoInbox(t, "Thrown away"); }},
        {"the kept lists in values of three IDs each",
         [](InboxStateTest* t) { t->RewriteKeptLists(KeptLists(), ThreeIdsAValue); }, InboxCase::kFewer},
        {"the kept lists in values of three IDs each, a message deleted and another moved into the Inbox",
         [](InboxStateTest* t) {
             t->RewriteKeptLists(KeptLists(), ThreeIdsAValue);
             t->ChangeMailDocument("Inbox two", [](WYDatabase& db, WYDocument& doc) {
                 ASSERT_EQ(db.DeleteDocument(&doc), 0UL);
             });
             MoveIntoInbox(t, "Thrown away");
         },
         InboxCase::kFewer},
        {"a kept Inbox list that cannot be read",
         [](InboxStateTest* t) {
             t->RewriteKeptLists({"PdaStateInbox"}, [](const std::string& text) {
                 std::vector<std::string> values = ThreeIdsAValue(text);
                 values.back() += "x1,";
                 return values;
             });
             MoveIntoInbox(t, "Thrown away");
         },
         InboxCase::kAll},
        {"a message read and another made unread on the desktop",
         [](InboxStateTest* t) {
             t->ChangeMailDocument("Inbox one", [](WYDatabase& db, WYDocument& doc) {
                 WYNoteArray unread, earlier;
                 ASSERT_EQ(db.GetUnreadList(&unread, 0), 0UL);
                 unread.Copy(&earlier);
                 unread.Remove(doc.GetNoteID());
                 ASSERT_EQ(db.SetUnreadList(&unread, &earlier, 0), 0UL);
             });
             t->ChangeMailDocument("Inbox three", [](WYDatabase& db, WYDocument& doc) {
                 WYNoteArray unread, earlier;
                 ASSERT_EQ(db.GetUnreadList(&unread, 0), 0UL);
                 unread.Copy(&earlier);
                 unread.Add(doc.GetNoteID());
                 ASSERT_EQ(db.SetUnreadList(&unread, &earlier, 0), 0UL);
             });
         }},
        {"a pairing lost",
         [](InboxStateTest* t) {
             t->ChangeMappings([](WYDatabase& map) {
                 WYDocumentArray all;
                 map.GetDocuments(&all);
                 for (unsigned long i = 0; i < all.GetCount(); ++i) {
                     WYDocument doc = all[i];
                     ASSERT_EQ(doc.Open(0), 0UL);
                     if (!doc.HasItem(WYString("PdaStateValid"))) {
                         ASSERT_EQ(map.DeleteDocument(&doc), 0UL);
                         return;
                     }
                 }
             });
         }},
        {"both sides changed", [](InboxStateTest* t) { t->ChangeBothSides(); }},
        {"a message put in the Trash and another in the custom folder",
         [](InboxStateTest* t) {
             for (const auto& [subject, folder] : {std::make_pair("Inbox two", "($Trash)"),
                                                   std::make_pair("Inbox three", "Projects")})
                 t->ChangeMailDocument(subject, [folder = folder](WYDatabase& db, WYDocument& doc) {
                     WYViewFolder view;
                     ASSERT_EQ(db.GetViewFolder(folder, &view), 0UL);
                     ASSERT_EQ(view.FolderAddDocument(doc.GetNoteID()), 0UL);
                 });
         }},
        {"a message of the Trash and one of the custom folder changed on the desktop",
         [](InboxStateTest* t) {
             for (const char* changed : {"Inbox seven", "Budget"})
                 t->SetSubject(changed, std::string(changed) + " again");
         }},
        {"a message of the Trash moved to Filed on the handheld",
         [](InboxStateTest* t) {
             wy::pdb::Database db = t->Handheld("MailDB");
             for (auto& r : db.records)
                 if (r.category == MAILCAT_DELETED) {
                     r.category = MAILCAT_FILED;
                     r.flags |= wy::pdb::kRecDirty;
                 }
             ASSERT_TRUE(wy::pdb::Write(t->HandheldPath("MailDB.pdb"), db));
         }},
        {"a message deleted on each side and one sent from the handheld",
         [](InboxStateTest* t) {
             t->ChangeMailDocument("Inbox two", [](WYDatabase& db, WYDocument& doc) {
                 ASSERT_EQ(db.DeleteDocument(&doc), 0UL);
             });
             t->ChangeHandheld({"Inbox five"}, {Outgoing("Lunch")});
         },
         InboxCase::kFewer},
        {"a message deleted on the handheld, its document kept on the desktop",
         [](InboxStateTest* t) {
             t->SetMailOption("EnablePilotDeleteOption", 0);
             t->ChangeHandheld({"Inbox six"});
         }},
    };
    for (const InboxCase& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        c.change(this);
        for (const auto& e : Run())
            EXPECT_NE(e.activity, 21) << e.text;
        // The Inbox pass keeps the handheld awake once per document it visits.
        const std::uint32_t narrowedVisits = WySyncCalls("SyncYieldCycles");
        const auto narrowed = State();

        Restore();
        c.change(this);
        ForgetInboxState();
        for (const auto& e : Run())
            EXPECT_NE(e.activity, 21) << e.text;
        const std::uint32_t wholeVisits = WySyncCalls("SyncYieldCycles");
        const auto whole = State();
        EXPECT_EQ(narrowed, whole) << Difference(whole, narrowed);
        if (c.visits == InboxCase::kFewer) {
            EXPECT_LT(narrowedVisits, wholeVisits);
        } else if (c.visits == InboxCase::kAll) {
            EXPECT_EQ(narrowedVisits, wholeVisits);
        }
    }
}

// The kept lists of note IDs are no summary items: a summary value holds at most 32 KiB, which
// the list of an Inbox of some 16,000 messages passes; the state was then never kept, and every
// HotSync visited the whole Inbox.
TEST_F(InboxStateTest, TheKeptListsOfNoteIdsAreNoSummaryItems)
{
    MakeDesktop();
    Run();
    int states = 0;
    EachDocumentOf(userFolder_ + "PdaMap.qsf", [&](WYDatabase&, WYDocument& doc) {
        if (!doc.HasItem(WYString("PdaStateValid")))
            return;
        ++states;
        for (const char* name : {"PdaStateInbox", "PdaStateUnread"}) {
            WYItem item;
            ASSERT_EQ(doc.GetItem(WYString(name), &item), 0UL) << name;
            EXPECT_EQ(item.GetFlags() & 0x0004, 0) << name;
        }
    });
    EXPECT_EQ(states, 1);
}
