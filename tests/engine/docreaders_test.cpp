// A document's readers on a server's database: "$Readers" and the items flagged ITEM_READERS
// name who reads it (by name, group or role), its authors items keep their names in, and a
// Manager and the server read it whatever they say. Every road that hands out documents is tried
// as the users each document leaves out, with those it names as control.
#include "server_fixture.h"
#include "view_design.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

namespace {

constexpr const char* kReadersAnn = "CN=Ann Other/O=Acme";
constexpr const char* kReadersRob = "CN=Rob Role/O=Acme";
constexpr const char* kReadersServer = "Srv";

class EngineDocReaders : public EngineServerDb {
protected:
    void TearDown() override {
        EngTestSetUser(nullptr);
        EngineServerDb::TearDown();
    }

    // A document with a subject, its kind (a view's category), the word every document holds, and
    // the names lists given.
    struct List {
        const char* name;
        WORD flags;
        std::vector<std::string> entries;
    };
    NOTEID saveDoc(DBHANDLE db, const std::string& subject, const char* kind, const std::vector<List>& lists) {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db, &n), 0);
        EXPECT_EQ(EngItemSetText(n, "Subject", subject.c_str(), TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(EngItemSetText(n, "Kind", kind, TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(EngItemSetText(n, "Body", "walrus", TEXT_NUL_TERMINATED), 0);
        for (const List& l : lists) appendList(n, l.name, l.flags, l.entries);
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        EngNoteClose(n);
        subjects_[id] = subject;
        return id;
    }

    // The application: "Staff" holds Rita and Ann; Rob has the role [Audit]; the server is an
    // Editor. Its documents, and who each lets in:
    //   open    readers "" and authors Ann: everyone (an empty list and an authors item restrict nothing)
    //   staff   "$Readers" Staff: Rita, Ann
    //   audit   Auditors (ITEM_READERS) [Audit], Writer (ITEM_AUTHORS) Ed: Rob, Ed
    //   boss    "$Readers" Mia, a text: nobody but Mia and the server
    //   garbled "$Readers" a number: nobody but Mia and the server
    DBHANDLE makeApp() {
        addGroup("Staff", {kRita, kReadersAnn});
        EngTestSetUser(kMia);
        EXPECT_EQ(EngDbCreate(kApp, 0, FALSE, 0, 0, 0), 0);
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(openAs(kMia, kApp, &db), 0);
        saveDoc(db, "open", "plain", {{"$Readers", ITEM_SUMMARY, {""}}, {"Writer", ITEM_AUTHORS, {kReadersAnn}}});
        staff_ = saveDoc(db, "staff", "hush", {{"$Readers", ITEM_SUMMARY | ITEM_READERS, {"Staff"}}});
        saveDoc(db, "audit", "plain",
                {{"Auditors", ITEM_READERS, {"[Audit]"}}, {"Writer", ITEM_SUMMARY | ITEM_AUTHORS, {kEd}}});
        for (const char* s : {"boss", "garbled"}) {
            NOTEHANDLE d = NULLHANDLE;
            EXPECT_EQ(EngNoteCreate(db, &d), 0);
            EXPECT_EQ(EngItemSetText(d, "Subject", s, TEXT_NUL_TERMINATED), 0);
            EXPECT_EQ(EngItemSetText(d, "Kind", "plain", TEXT_NUL_TERMINATED), 0);
            EXPECT_EQ(EngItemSetText(d, "Body", "walrus", TEXT_NUL_TERMINATED), 0);
            if (std::string(s) == "boss") {
                EXPECT_EQ(EngItemSetText(d, "$Readers", kMia, TEXT_NUL_TERMINATED), 0);
            } else {
                const double number = 1;
                EXPECT_EQ(EngItemAppend(d, 0, "$Readers", 8, TYPE_NUMBER, &number, sizeof number), 0);
            }
            EXPECT_EQ(EngNoteUpdate(d, 0), 0);
            NOTEID id = 0;
            EngNoteReadHeader(d, NOTE_MEMBER_ID, &id);
            subjects_[id] = s;
            EngNoteClose(d);
        }
        DHANDLE acl = makeAcl(ACL_LEVEL_NOACCESS, {{kMia, ACL_LEVEL_MANAGER, 0},
                                                   {kReadersServer, ACL_LEVEL_EDITOR, ACL_ENTRY_SERVER},
                                                   {kEd, ACL_LEVEL_EDITOR, 0},
                                                   {kReadersAnn, ACL_LEVEL_EDITOR, 0},
                                                   {kRita, ACL_LEVEL_READER, 0}});
        addWithRole(acl, "[Audit]", kReadersRob, ACL_LEVEL_READER);
        storeAcl(db, acl);
        return db;
    }
    // The subjects of note IDs, sorted.
    std::vector<std::string> named(const std::vector<DWORD>& ids) const {
        std::vector<std::string> out;
        for (DWORD id : ids) {
            auto it = subjects_.find(id);
            if (it != subjects_.end()) out.push_back(it->second);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // A view's entries as a user reads them: the bytes QIFReadEntries gives for the read mask,
    // every entry from the first on, and their number; with idTable, the collection's ID table.
    std::string readView(const char* user, NOTEID view, DWORD mask, DWORD* returned,
                         std::vector<DWORD>* idTable = nullptr) {
        DBHANDLE db = as(user);
        HCOLLECTION col = 0;
        EXPECT_EQ(EngCollectionOpen(db, db, view, COLLECTION_OPEN_UPDATE, NULLHANDLE, &col, nullptr, nullptr, nullptr,
                                    nullptr),
                  0);
        COLLECTIONPOSITION pos{};
        MEMHANDLE buffer = NULLHANDLE;
        WORD length = 0;
        *returned = 0;
        EXPECT_EQ(QIFReadEntries(col, &pos, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, 0xFFFFFFFF, mask, &buffer, &length, nullptr,
                                 returned, nullptr),
                  0);
        std::string bytes;
        if (buffer) {
            bytes.assign(static_cast<const char*>(EngMemLock(buffer)), length);
            EngMemUnlock(buffer);
            EngMemFree(buffer);
        }
        if (idTable) {
            DHANDLE table = NULLHANDLE;
            EXPECT_EQ(EngCollectionGetIdTable(col, &table), 0);
            *idTable = ids(table);
            EngIdTableDestroy(table);
        }
        EngCollectionClose(col);
        return bytes;
    }
    // The subjects of every document of a database the caller may read (a local one: all).
    std::vector<std::string> subjectsIn(DBHANDLE db) {
        std::vector<std::string> out;
        DHANDLE table = NULLHANDLE;
        TIMEDATE since{}, until{};
        EngTimeSetSpecial(TIMEDATE_MINIMUM, &since);
        if (EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, since, &until, &table) != 0) return out;
        for (DWORD id : ids(table)) {
            NOTEHANDLE n = NULLHANDLE;
            if (EngNoteOpen(db, id, 0, &n) != 0) continue;
            out.push_back(text(n, "Subject"));
            EngNoteClose(n);
        }
        EngIdTableDestroy(table);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::map<NOTEID, std::string> subjects_;
    NOTEID staff_ = 0;
    const char* user_ = nullptr;  // the user a road is tried as
};

STATUS collectMatch(void* context, const SEARCH_MATCH* match, const void*) {
    if (!(match->NoteID & NOTEID_DELETED_MASK)) static_cast<std::vector<DWORD>*>(context)->push_back(match->NoteID);
    return NOERROR;
}

TEST_F(EngineDocReaders, EveryRoadHandsOutOnlyWhatTheReadersLetIn) {
    DBHANDLE db = makeApp();
    NOTEID view = 0;
    ASSERT_EQ(viewdesign::saveView(db, "All", {{"Subject", true}}, "SELECT @All", false, false, &view), 0);
    ASSERT_EQ(EngFullTextIndex(db, 0, nullptr, nullptr), 0);
    using Road = std::function<std::vector<std::string>(DBHANDLE)>;
    const std::vector<std::pair<const char*, Road>> roads = {
        {"open by ID",
         [&](DBHANDLE as_) {
             std::vector<DWORD> read;
             for (const auto& [id, subject] : subjects_) {
                 NOTEHANDLE n = NULLHANDLE;
                 const STATUS st = EngNoteOpen(as_, id, 0, &n);
                 EXPECT_TRUE(st == NOERROR || st == ERR_NO_READ_ACCESS) << subject << " " << st;
                 if (n) read.push_back(id);
                 if (n) EngNoteClose(n);
             }
             return named(read);
         }},
        {"modified notes",
         [&](DBHANDLE as_) {
             DHANDLE table = NULLHANDLE;
             TIMEDATE since{}, until{};
             EngTimeSetSpecial(TIMEDATE_MINIMUM, &since);
             EXPECT_EQ(EngDbGetModifiedNoteIds(as_, NOTE_CLASS_DOCUMENT, since, &until, &table), 0);
             const std::vector<DWORD> listed = ids(table);
             EngIdTableDestroy(table);
             return named(listed);
         }},
        {"formula search",
         [&](DBHANDLE as_) {
             std::vector<DWORD> found;
             EXPECT_EQ(EngDbSearch(as_, NULLHANDLE, nullptr, 0, NOTE_CLASS_DOCUMENT, nullptr, collectMatch, &found,
                                   nullptr),
                       0);
             return named(found);
         }},
        {"full-text search",
         [&](DBHANDLE as_) {
             DHANDLE search = NULLHANDLE;
             EXPECT_EQ(EngFullTextOpenSearch(&search), 0);
             MEMHANDLE table = NULLHANDLE;
             DWORD hits = 0;
             EXPECT_EQ(EngFullTextSearch(as_, &search, 0, "walrus", FT_SEARCH_RET_IDTABLE, 0, 0, &hits, 0, &table), 0);
             EngFullTextCloseSearch(search);
             const std::vector<DWORD> found = ids(table);
             EXPECT_EQ(hits, found.size());
             EngIdTableDestroy(table);
             return named(found);
         }},
        {"view entries",
         [&](DBHANDLE) {
             DWORD returned = 0;
             std::vector<DWORD> table;
             const std::string bytes = readView(user_, view, READ_MASK_NOTEID, &returned, &table);
             std::vector<DWORD> read(returned);
             if (returned) std::memcpy(read.data(), bytes.data(), returned * sizeof(DWORD));
             EXPECT_EQ(named(table), named(read));
             return named(read);
         }},
        {"deposit lookup",
         [&](DBHANDLE as_) {
             std::vector<std::string> found;
             for (const auto& [id, subject] : subjects_) {
                 BOOL there = FALSE;
                 EXPECT_EQ(EngDbFindOwnDeposit(as_, "Subject", subject.c_str(), &there), 0);
                 if (there) found.push_back(subject);
             }
             std::sort(found.begin(), found.end());
             return found;
         }},
        {"copy",
         [&](DBHANDLE) {
             EXPECT_EQ(EngDbCopyContents(kApp, "copy.qsf", NOTE_CLASS_ALL, 0, 0, nullptr), 0);
             DBHANDLE copy = NULLHANDLE;
             EXPECT_EQ(EngDbOpen("copy.qsf", &copy), 0);
             const std::vector<std::string> held = subjectsIn(copy);
             EngDbClose(copy);
             EXPECT_EQ(EngDbDelete("copy.qsf"), 0);
             return held;
         }},
        {"replication",
         [&](DBHANDLE) {
             // A replica of the design alone: every document comes by replication.
             EXPECT_EQ(EngDbCopyContents(kApp, "replica.qsf", NOTE_CLASS_ALL & ~NOTE_CLASS_DOCUMENT, 0, DBCOPY_REPLICA,
                                         nullptr),
                       0);
             REPLSTATS stats{};
             EXPECT_EQ(EngReplReplicate(nullptr, "Srv", REPL_RECEIVE, 0, nullptr, nullptr, &stats), 0);
             DBHANDLE replica = NULLHANDLE;
             EXPECT_EQ(EngDbOpen("replica.qsf", &replica), 0);
             const std::vector<std::string> held = subjectsIn(replica);
             EngDbClose(replica);
             EXPECT_EQ(EngDbDelete("replica.qsf"), 0);
             return held;
         }},
    };
    const std::vector<std::string> all = {"audit", "boss", "garbled", "open", "staff"};
    const struct {
        const char* user;
        std::vector<std::string> reads;
    } cases[] = {
        {kEd, {"audit", "open"}},      // an author of audit; staff and boss leave him out
        {kRita, {"open", "staff"}},    // through the group
        {kReadersAnn, {"open", "staff"}},
        {kReadersRob, {"audit", "open"}},  // through the role
        {kMia, all},                   // the Manager
        {kReadersServer, all},         // the server
    };
    for (const auto& c : cases) {
        user_ = c.user;
        for (const auto& [road, read] : roads) {
            SCOPED_TRACE(std::string(c.user) + ", " + road);
            EXPECT_EQ(read(as(c.user)), c.reads);
        }
    }
}

TEST_F(EngineDocReaders, OneLeftOutNeitherChangesNorDeletesIt) {
    makeApp();
    ORIGINATORID oid{};
    ASSERT_EQ(EngNoteGetInfoById(as(kMia), staff_, &oid, nullptr, nullptr), 0);
    // Ed, an Editor whom staff leaves out, and Ann, an Editor it names.
    for (const char* user : {kEd, kReadersAnn}) {
        SCOPED_TRACE(user);
        const bool named = user == kReadersAnn;
        DBHANDLE db = as(user);
        // A new note that brings the document's universal ID takes its place.
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteCreate(db, &n), 0);
        EXPECT_EQ(EngItemSetText(n, "Subject", "mine now", TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_OID, &oid), 0);
        EXPECT_EQ(EngNoteUpdate(n, 0), named ? NOERROR : ERR_NO_UPDATE_ACCESS);
        EngNoteClose(n);
        if (named) break;
        DHANDLE table = NULLHANDLE;
        ASSERT_EQ(EngIdTableCreate(sizeof(NOTEID), &table), 0);
        ASSERT_EQ(EngIdTableInsert(table, staff_, nullptr), 0);
        EXPECT_EQ(EngDbDeleteByIdTable(db, table, 0), ERR_NO_DELETE_ACCESS);
        EngIdTableDestroy(table);
        EXPECT_EQ(EngNoteDelete(db, staff_, 0), ERR_NO_DELETE_ACCESS);
        EXPECT_EQ(text(open(as(kMia), staff_), "Subject"), "staff");
    }
    EXPECT_EQ(text(open(as(kMia), staff_), "Subject"), "mine now");
    EXPECT_EQ(EngNoteDelete(as(kReadersAnn), staff_, 0), 0);
}

// A categorised view with responses: the entries of what the user may not read go with their
// responses and the categories they leave empty, and the counts, values and finds are those of
// what is left.
TEST_F(EngineDocReaders, AViewShowsOnlyWhatItsReaderMayRead) {
    DBHANDLE db = makeApp();
    {
        ORIGINATORID parent{};
        ASSERT_EQ(EngNoteGetInfoById(db, staff_, &parent, nullptr, nullptr), 0);
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteCreate(db, &n), 0);
        EXPECT_EQ(EngItemSetText(n, "Subject", "reply", TEXT_NUL_TERMINATED), 0);
        std::string ref;
        viewdesign::put16(&ref, 1);
        ref.append(reinterpret_cast<const char*>(&parent), 16);
        EXPECT_EQ(EngItemAppend(n, ITEM_SUMMARY, "$REF", 4, TYPE_NOTE_REFS, ref.data(), static_cast<DWORD>(ref.size())),
                  0);
        ASSERT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        subjects_[id] = "reply";
        EngNoteClose(n);
    }
    NOTEID view = 0;
    ASSERT_EQ(viewdesign::saveView(db, "By kind", {{"Kind", true, true}, {"Subject", true}}, "SELECT @All", true,
                                   false, &view),
              0);
    std::string hush;  // a key table of one text key: "hush"
    const std::string value = std::string("\x00\x05", 2) + "hush";
    viewdesign::put16(&hush, 8 + value.size());
    viewdesign::put16(&hush, 1);
    viewdesign::put16(&hush, 0);
    viewdesign::put16(&hush, value.size());
    hush += value;
    // Each entry as "subject descendants" ("-" for a category), whether "hush" is among the values
    // read, and the find of the category "hush".
    const auto seen = [&](const char* user) {
        std::vector<std::string> out;
        DWORD returned = 0;
        const std::string entries = readView(user, view, READ_MASK_NOTEID | READ_MASK_INDEXDESCENDANTS, &returned);
        for (DWORD i = 0; i < returned; ++i) {
            DWORD id = 0, descendants = 0;
            std::memcpy(&id, entries.data() + 8 * i, 4);
            std::memcpy(&descendants, entries.data() + 8 * i + 4, 4);
            out.push_back(((id & NOTEID_CATEGORY) ? std::string("-") : subjects_[id]) + " " +
                          std::to_string(descendants));
        }
        const std::string values = readView(user, view, READ_MASK_SUMMARY, &returned);
        out.push_back(values.find("hush") != std::string::npos ? "hush shown" : "no hush");
        DBHANDLE as_ = as(user);
        HCOLLECTION col = 0;
        EXPECT_EQ(EngCollectionOpen(as_, as_, view, 0, NULLHANDLE, &col, nullptr, nullptr, nullptr, nullptr), 0);
        COLLECTIONPOSITION pos{};
        out.push_back("find " + std::to_string(EngCollectionFindByKey(col, hush.data(), 0, &pos, nullptr)));
        EngCollectionClose(col);
        return out;
    };
    EXPECT_EQ(seen(kEd), (std::vector<std::string>{"- 2", "audit 0", "open 0", "no hush",
                                                   "find " + std::to_string(ERR_NOT_FOUND)}));
    EXPECT_EQ(seen(kReadersAnn),
              (std::vector<std::string>{"- 2", "staff 1", "reply 0", "- 1", "open 0", "hush shown", "find 0"}));
    EXPECT_EQ(seen(kMia), (std::vector<std::string>{"- 2", "staff 1", "reply 0", "- 4", "audit 0", "boss 0",
                                                    "garbled 0", "open 0", "hush shown", "find 0"}));
}

// A document's responses (the count and table its open gives) are those the user may read, so
// that one left out of a response neither counts it nor finds it there to open.
TEST_F(EngineDocReaders, ADocumentsResponsesAreThoseItsReaderMayRead) {
    DBHANDLE db = makeApp();
    const NOTEID thread = saveDoc(db, "thread", "plain", {});
    ORIGINATORID parent{};
    ASSERT_EQ(EngNoteGetInfoById(db, thread, &parent, nullptr, nullptr), 0);
    std::string ref;
    viewdesign::put16(&ref, 1);
    ref.append(reinterpret_cast<const char*>(&parent), 16);
    for (const auto& [subject, readers] : std::vector<std::pair<const char*, const char*>>{
             {"reply", ""}, {"hushed", "Staff"}, {"bossy", kMia}}) {
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteCreate(db, &n), 0);
        EXPECT_EQ(EngItemSetText(n, "Subject", subject, TEXT_NUL_TERMINATED), 0);
        if (*readers) appendList(n, "$Readers", ITEM_SUMMARY | ITEM_READERS, {readers});
        EXPECT_EQ(EngItemAppend(n, ITEM_SUMMARY, "$REF", 4, TYPE_NOTE_REFS, ref.data(), static_cast<DWORD>(ref.size())),
                  0);
        ASSERT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        subjects_[id] = subject;
        EngNoteClose(n);
    }
    for (const auto& [user, responses] : std::vector<std::pair<const char*, std::vector<std::string>>>{
             {kEd, {"reply"}}, {kRita, {"hushed", "reply"}}, {kMia, {"bossy", "hushed", "reply"}}}) {
        SCOPED_TRACE(user);
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteOpen(as(user), thread, OPEN_RESPONSE_INFO, &n), 0);
        DWORD count = 0;
        DHANDLE table = NULLHANDLE;
        EXPECT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_RESPONSE_COUNT, &count), 0);
        EXPECT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_RESPONSES, &table), 0);
        EXPECT_EQ(count, responses.size());
        EXPECT_EQ(named(ids(table)), responses);
        EngNoteClose(n);
    }
}

// A file of the previous version learns its restricted documents when it is first opened.
TEST_F(EngineDocReaders, AnUpgradedFileKnowsItsRestrictedDocuments) {
    makeApp();
    for (DBHANDLE d : dbs_) EngDbClose(d);
    dbs_.clear();
    const std::string file = env_.file("servers/Srv/app.qsf");
    sqlExec(file, "DROP TABLE note_readers; UPDATE meta SET value = 15 WHERE key = 'schema_version'");
    for (const auto& [user, listed] : std::vector<std::pair<const char*, std::vector<std::string>>>{
             {kEd, {"audit", "open"}}, {kRita, {"open", "staff"}}}) {
        DHANDLE table = NULLHANDLE;
        TIMEDATE since{}, until{};
        EngTimeSetSpecial(TIMEDATE_MINIMUM, &since);
        ASSERT_EQ(EngDbGetModifiedNoteIds(as(user), NOTE_CLASS_DOCUMENT, since, &until, &table), 0);
        EXPECT_EQ(named(ids(table)), listed) << user;
        EngIdTableDestroy(table);
    }
    EXPECT_EQ(sqlInt(file, "SELECT value FROM meta WHERE key = 'schema_version'"), 17);
}

}  // namespace
