// Documents whose readers name someone keep them through replication: a restricted document
// made on a user's replica, and the conflict document of a restricted one changed on both sides,
// are read on the server, in its lists and its views' entries and counts, only by those they
// name (and its Manager), with a user they leave out as control.
#include "replica_fixture.h"
#include "view_design.h"

namespace {

class ReplicatedReaders : public EngineReplicate {
protected:
    void TearDown() override {
        EngTestSetUser(nullptr);
        EngineReplicate::TearDown();
    }
    // A document of the user's with a subject, of the one kind the view shows, and its readers.
    NOTEID docAs(const char* user, const std::string& path, const std::string& subject,
                 const std::vector<std::string>& readers) {
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(openAs(user, path, &db), 0);
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db, &n), 0);
        EXPECT_EQ(EngItemSetText(n, "Subject", subject.c_str(), TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(EngItemSetText(n, "Kind", "memo", TEXT_NUL_TERMINATED), 0);
        if (!readers.empty()) appendList(n, "$Readers", ITEM_SUMMARY | ITEM_READERS, readers);
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        EngNoteClose(n);
        return id;
    }
    // The server's view as a user reads it: "-<descendants>" for a category, then each document's
    // subject ("!" before a conflict document's).
    std::vector<std::string> viewAs(const char* user) {
        DWORD returned = 0;
        const std::string entries = readView(user, view_, READ_MASK_NOTEID | READ_MASK_INDEXDESCENDANTS, &returned);
        DBHANDLE db = as(user);
        std::vector<std::string> out;
        for (DWORD i = 0; i < returned; ++i) {
            DWORD id = 0, descendants = 0;
            std::memcpy(&id, entries.data() + 8 * i, 4);
            std::memcpy(&descendants, entries.data() + 8 * i + 4, 4);
            if (id & NOTEID_CATEGORY) {
                out.push_back("-" + std::to_string(descendants));
                continue;
            }
            NOTEHANDLE n = NULLHANDLE;
            out.push_back(EngNoteOpen(db, id, 0, &n) ? "refused"
                                                     : (text(n, "$Conflict") == "1" ? "!" : "") + text(n, "Subject"));
            if (n) EngNoteClose(n);
        }
        return out;
    }
    NOTEID view_ = 0;
};

TEST_F(ReplicatedReaders, RestrictedDocumentsAndTheirConflictsKeepTheirReaders) {
    EngTestSetUser(kMia);
    ASSERT_EQ(EngDbCreate(kApp, 0, FALSE, 0, 0, 0), 0);
    DBHANDLE db = as(kMia);
    ASSERT_EQ(viewdesign::saveView(db, "All", {{"Kind", true, true}, {"Subject", true}}, "SELECT @All", true, false,
                                   &view_),
              0);
    storeAcl(db, makeAcl(ACL_LEVEL_NOACCESS,
                         {{kMia, ACL_LEVEL_MANAGER, 0}, {kEd, ACL_LEVEL_EDITOR, 0}, {kRita, ACL_LEVEL_EDITOR, 0}}));
    docAs(kMia, kApp, "open", {});
    const NOTEID shared = docAs(kMia, kApp, "shared", {kEd, kMia});
    EngTestSetUser(kEd);
    ASSERT_EQ(EngDbCopyContents(kApp, "app.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr), 0);
    // Ed's own restricted document, and changes of the shared one on both sides.
    docAs(kEd, "app.qsf", "ed only", {kEd});
    EngTestAdvanceClock(100);
    change("app.qsf", shared, "shared by Ed");
    EngTestAdvanceClock(100);
    EngTestSetUser(kMia);
    change(kApp, shared, "shared by Mia");
    EngTestSetUser(kEd);
    REPLSTATS stats{};
    char list[REPL_FILE_LIST_SIZE] = "app.qsf";
    ASSERT_EQ(EngReplReplicate(nullptr, "Srv", 0, 1, list, nullptr, &stats), 0);
    EXPECT_EQ(stats.Received.Conflicts + stats.Sent.Conflicts, 1u);

    const std::vector<std::string> all{"!shared by Ed", "ed only", "open", "shared by Mia"};
    EngTestSetUser(kEd);
    EXPECT_EQ(subjects(kApp), all);
    EngTestSetUser(kRita);
    EXPECT_EQ(subjects(kApp), std::vector<std::string>{"open"});
    EXPECT_EQ(viewAs(kRita), (std::vector<std::string>{"-1", "open"}));
    EXPECT_EQ(viewAs(kEd), (std::vector<std::string>{"-4", "ed only", "open", "shared by Mia", "!shared by Ed"}));
    EngTestSetUser(kMia);  // the Manager reads them all
    EXPECT_EQ(subjects(kApp), all);
}

}  // namespace
