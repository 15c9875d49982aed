// Agents run through the engine: formula, simple-action and older macro agents change exactly
// the documents their options and search criteria select, with the run data read back; code
// the engine cannot run is refused; a script agent's output is captured through a scripted run;
// a run that fails part-way keeps what it stored before; a run on the documents changed since
// the last one takes only those, copies of an agent keep run information of their own, and a
// deleted agent's goes with it; documents another process saves or deletes while a run goes on
// are taken by the next run or passed over; sent mail goes to the user's mail server. An agent
// that arrives by replication, or that an earlier version copied, runs on run information of its
// own and touches no other note's object.
#include "agentfixture.h"
#include "sqlfile.h"
#include "wydocument.h"
#include "npendrel_agent.h"
#include "npendrel_repl.h"
#include "npendrel_test.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

using AgentRun = AgentTest;

namespace {

std::string str(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }

std::vector<std::string> lines(const WYText& t) {
    std::vector<std::string> out;
    if (t.IsNull()) return out;
    for (unsigned long i = 0; i < t.GetCount(); ++i) out.push_back(str(WYString(t[i])));
    return out;
}

WYText list(const std::vector<std::string>& entries) {
    WYText t;
    for (const std::string& e : entries) t.Insert(t.GetCount(), text(e));
    return t;
}

std::string codeOf(const char* formula) {
    WYFormula f{WYString(formula)};
    return std::string(f.GetCode(), f.GetCodeLength());
}

std::string digit(char d) { return word(TYPE_TEXT) + std::string(1, d); }

// What the other process does to the database: change a document's Status, make a memo, or
// delete a document.
struct Request {
    char what = 0;  // 'c', 'n', 'd'; 'q' ends the process
    NOTEID id = 0;
};
struct Reply {
    STATUS status = 0;
    NOTEID id = 0;  // of the memo made
};

STATUS carryOut(DBHANDLE db, const Request& r, NOTEID* made) {
    NOTEHANDLE n = NULLHANDLE;
    STATUS st = NOERROR;
    switch (r.what) {
    case 'c':
        if ((st = EngNoteOpen(db, r.id, 0, &n)) == 0) st = EngItemSetText(n, "Status", "changed elsewhere", TEXT_NUL_TERMINATED);
        break;
    case 'n':
        if ((st = EngNoteCreate(db, &n)) == 0) st = EngItemSetText(n, "Form", "Memo", TEXT_NUL_TERMINATED);
        break;
    case 'd': return EngNoteDelete(db, r.id, 0);
    default: return ERR_BAD_PARAM;
    }
    if (st == 0) st = EngNoteUpdate(n, 0);
    if (st == 0) st = EngNoteReadHeader(n, NOTE_MEMBER_ID, made);
    if (n) EngNoteClose(n);
    return st;
}

// Another process writing the test's database on request: forked while this process has the
// database closed, it opens a connection of its own for each request.
class OtherWriter {
public:
    OtherWriter() {
        int toChild[2], toParent[2];
        if (::pipe(toChild) || ::pipe(toParent)) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            serve(toChild[0], toParent[1]);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        requests_ = toChild[1];
        replies_ = toParent[0];
    }
    ~OtherWriter() {
        if (child_ > 0) {
            const Request quit{'q', 0};
            (void)!::write(requests_, &quit, sizeof quit);
            int status = 0;
            ::waitpid(child_, &status, 0);
        }
        ::close(requests_);
        ::close(replies_);
    }
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;
    bool started() const { return child_ > 0; }

    // Has the requests carried out at the nth call of the engine function in this process, before
    // the call does anything; the replies come in order.
    void at(const char* function, uint32_t nth, std::vector<Request> requests) {
        pending_ = std::move(requests);
        replies.clear();
        EngTestCallAtCall(function, nth, [](void* self) { static_cast<OtherWriter*>(self)->send(); }, this);
    }
    std::vector<Reply> replies;

private:
    void send() {
        for (const Request& r : pending_) {
            Reply reply{ERR_IO, 0};
            if (::write(requests_, &r, sizeof r) != sizeof r || ::read(replies_, &reply, sizeof reply) != sizeof reply)
                reply.status = ERR_IO;
            replies.push_back(reply);
        }
    }
    [[noreturn]] static void serve(int in, int out) {
        for (;;) {
            Request r;
            if (::read(in, &r, sizeof r) != sizeof r || r.what == 'q') ::_exit(0);
            Reply reply;
            DBHANDLE db = NULLHANDLE;
            if ((reply.status = EngDbOpen("notes.qsf", &db)) == 0) {
                reply.status = carryOut(db, r, &reply.id);
                EngDbClose(db);
            }
            if (::write(out, &reply, sizeof reply) != sizeof reply) ::_exit(3);
        }
    }
    pid_t child_ = -1;
    int requests_ = -1, replies_ = -1;
    std::vector<Request> pending_;
};

}  // namespace

class AgentRunTest : public AgentTest {
protected:
    // Three memos and one document of another form.
    void SetUp() override {
        AgentTest::SetUp();
        store(NOTE_CLASS_FORM, {{"$TITLE", 0, textValue("Memo")}});
        open_ = memo("Memo", "budget plan", "open");
        closed_ = memo("Memo", "budget review", "closed");
        other_ = memo("Memo", "holiday", "open");
        foreign_ = memo("Note", "budget", "open");
    }
    NOTEID memo(const char* form, const char* subject, const char* status) {
        return store(NOTE_CLASS_DOCUMENT, {{"Form", 4, textValue(form)},
                                           {"Subject", 4, textValue(subject)},
                                           {"Status", 4, textValue(status)}});
    }
    // A saved agent running on all documents, set up further by the caller.
    NOTEID agentWith(const std::string& name, const std::function<void(WYAgent&)>& set) {
        return saved(name, 1, [&](WYAgent& a) {
            ASSERT_EQ(a.SetAgentDocumentsOption(WYAGENTDOCUMENTSOPTION_1), 0UL);
            set(a);
        });
    }
    // A saved agent running one simple action on the documents whose Subject holds "holiday".
    NOTEID holidayAgent(const std::string& name, const WYSimpleAction& action) {
        return agentWith(name, [&](WYAgent& a) {
            WYSimpleActions actions;
            ASSERT_EQ(actions.Append(action), 0UL);
            ASSERT_EQ(a.SetSimpleActions(actions), 0UL);
            WYSearches searches;
            ASSERT_EQ(searches.Append(WYSearchByTextInField(1, WYString("Subject"), WYString("holiday"))), 0UL);
            ASSERT_EQ(a.SetSearches(searches), 0UL);
        });
    }
    // A saved agent running the action on the documents changed since its last run.
    NOTEID sinceAgent(const std::string& name, const WYSimpleAction& action) {
        return saved(name, 1, [&](WYAgent& a) {
            ASSERT_EQ(a.SetAgentDocumentsOption(WYAGENTDOCUMENTSOPTION_3), 0UL);
            WYSimpleActions actions;
            ASSERT_EQ(actions.Append(action), 0UL);
            ASSERT_EQ(a.SetSimpleActions(actions), 0UL);
        });
    }
    // The action that appends "t" to a document's Seen field.
    static WYSimpleModifyFieldAction appendSeen() {
        WYSimpleModifyFieldAction mark;
        EXPECT_EQ(mark.SetFieldName(WYString("Seen")), 0UL);
        EXPECT_EQ(mark.SetValueString(WYString("t")), 0UL);
        EXPECT_EQ(mark.SetAppendToField(1), 0UL);
        return mark;
    }
    // Runs the stored agent on its own through a new handle: the documents it processed.
    unsigned long runOn(NOTEID id) {
        WYAgent agent = reopened(id);
        EXPECT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL) << str(agent.GetAgentRunData().GetRunLog());
        return agent.GetAgentRunData().GetProcessedDocumentsCount();
    }
    // Changes a document through a note handle of this process.
    void change(NOTEID id, const char* status) {
        TestNote changed = open(id);
        ASSERT_EQ(changed.CreateItem(WYString("Status"), TYPE_TEXT, const_cast<char*>(status),
                                     static_cast<unsigned long>(std::strlen(status)), 0, WYITEMOPTION_REPLACE_EXISTING,
                                     nullptr),
                  0UL);
        ASSERT_EQ(changed.Save(0), 0UL);
        ASSERT_EQ(changed.Close(), 0UL);
    }
    // The ID of the run-information object that a stored agent's "$AssistRunInfo" names.
    DWORD runInfoObject(NOTEID id) {
        const std::string value = storedValue(id, "$AssistRunInfo");
        DWORD object = 0;
        if (value.size() >= 8) std::memcpy(&object, value.data() + 4, sizeof object);
        return object;
    }
    // A new database object holding the bytes; its ID (0 when it could not be made).
    static DWORD newObject(DBHANDLE db, const std::string& bytes) {
        const auto size = static_cast<DWORD>(bytes.size());
        DWORD id = 0;
        MEMHANDLE block = NULLHANDLE;
        if (EngObjectAlloc(db, size, 1, 0, &id) || EngMemAlloc(0, size, &block)) return 0;
        std::memcpy(EngMemLock(block), bytes.data(), size);
        EngMemUnlock(block);
        const STATUS written = EngObjectWrite(db, id, block, 0, size);
        EngMemFree(block);
        return written ? 0 : id;
    }
    std::string field(NOTEID id, const char* name) { return storedText(id, name); }
    // The 5,000 bytes of the file attachFile() attaches.
    static std::string fileBytes() {
        std::string bytes(5000, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
        return bytes;
    }
    // Attaches those bytes to the memo open_ and saves it; the ID of the object holding them (0
    // when that failed).
    DWORD attachFile() {
        wytest::writeFile(env_.file("kept.bin"), fileBytes());
        TestNote memo = open(open_);
        if (memo.CreateAttachment(WYString(env_.file("kept.bin").c_str()), nullptr) || memo.Save(0)) return 0;
        const std::string value = storedValue(open_, "$FILE");
        DWORD object = 0;
        if (value.size() >= 8) std::memcpy(&object, value.data() + 4, sizeof object);
        return object;
    }
    // Starts another process writing this database: the database is closed here meanwhile (no
    // handle of the test may hold it then).
    std::unique_ptr<OtherWriter> otherWriter() {
        db_ = WYDatabase();
        auto other = std::make_unique<OtherWriter>();
        EXPECT_TRUE(other->started());
        EXPECT_EQ(session_.GetDatabase("notes.qsf", &db_, ""), 0UL);
        EXPECT_EQ(db_.Open(0), 0UL);
        return other;
    }
    // The IDs of the documents of a database (the test's own by default).
    std::vector<NOTEID> documents(DBHANDLE db = NULLHANDLE) {
        std::vector<NOTEID> ids;
        EXPECT_EQ(EngDbSearch(db ? db : dbHandle(), 0, nullptr, SEARCH_MATCHING, NOTE_CLASS_DOCUMENT, nullptr,
                              [](void* ctx, const SEARCH_MATCH* m, const void*) -> STATUS {
                                  static_cast<std::vector<NOTEID>*>(ctx)->push_back(m->NoteID);
                                  return NOERROR;
                              },
                              &ids, nullptr),
                  0);
        return ids;
    }

    NOTEID open_ = 0, closed_ = 0, other_ = 0, foreign_ = 0;
};

TEST_F(AgentRunTest, FormulaAgentChangesTheSelectedDocumentsAndRecordsTheRun) {
    const NOTEID id = agentWith("Mark", [](WYAgent& a) {
        ASSERT_EQ(a.SetFormula(WYFormula(WYString("SELECT Status = \"open\"; FIELD Done := \"yes\"")),
                               WYAGENTFORMULATYPE_1),
                  0UL);
        WYSearches searches;
        ASSERT_EQ(searches.Append(WYSearchByFormUsed(list({"Memo"}))), 0UL);
        ASSERT_EQ(searches.Append(WYSearchByTextInField(1, WYString("Subject"), WYString("BUDGET"))), 0UL);
        ASSERT_EQ(a.SetSearches(searches), 0UL);
    });
    WYAgent agent = reopened(id);
    // Not a script agent: run without redirection whatever the option; the output is untouched.
    ASSERT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_TO_MEMORY), 0UL);
    EXPECT_EQ(field(open_, "Done"), "yes");
    EXPECT_EQ(field(closed_, "Done"), "");   // the formula's SELECT leaves it
    EXPECT_EQ(field(other_, "Done"), "");    // the text criterion leaves it
    EXPECT_EQ(field(foreign_, "Done"), "");  // the form criterion leaves it
    EXPECT_EQ(lines(agent.GetAgentOutputFromMemory()).size(), 0u);

    const WYAgentRunData data = agent.GetAgentRunData();
    EXPECT_EQ(data.GetProcessedDocumentsCount(), 1UL);
    EXPECT_EQ(data.GetRunExitCode(), 0UL);
    EXPECT_NE(str(data.GetRunLog()).find("1 documents processed"), std::string::npos) << str(data.GetRunLog());
    EXPECT_EQ(data.GetRunDatetime().GetTIMEDATE()->Innards[1] & 0xFFFFFF, 2460371u);  // the pinned clock's day

    // A fresh handle reads the same run back from the stored object.
    WYAgent again = reopened(id);
    ASSERT_EQ(again.Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);
    EXPECT_EQ(again.GetAgentRunData().GetProcessedDocumentsCount(), 1UL);
}

TEST_F(AgentRunTest, FormulaTypesSelectCopyOrChange) {
    struct Case {
        WYAGENTFORMULATYPE type;
        const char* done;  // the value the open memo holds afterwards
        int newDocuments;
    };
    // Type 1 last: it changes the memo the others must leave alone.
    const Case cases[] = {{WYAGENTFORMULATYPE_3, "", 0}, {WYAGENTFORMULATYPE_2, "", 1}, {WYAGENTFORMULATYPE_1, "1", 0}};
    for (const Case& c : cases) {
        const std::string name = "Type " + std::to_string(c.type);
        const NOTEID id = agentWith(name, [&](WYAgent& a) {
            ASSERT_EQ(a.SetFormula(WYFormula(WYString("SELECT Subject = \"budget plan\"; FIELD Done := \"1\"")), c.type),
                      0UL);
        });
        const std::vector<NOTEID> before = documents();
        WYAgent agent = reopened(id);
        ASSERT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL) << name;
        EXPECT_EQ(field(open_, "Done"), c.done) << name;
        const std::vector<NOTEID> after = documents();
        ASSERT_EQ(after.size(), before.size() + c.newDocuments) << name;
        if (c.newDocuments) {
            EXPECT_EQ(field(after.back(), "Done"), "1");
        }
        EXPECT_EQ(agent.GetAgentRunData().GetProcessedDocumentsCount(), 1UL) << name;
        // Undo for the next case.
        if (c.newDocuments) EngNoteDelete(dbHandle(), after.back(), 0);
    }
}

TEST_F(AgentRunTest, SimpleActionsChangeFileAndDelete) {
    ASSERT_EQ(db_.CreateFolder(WYString("Kept")), 0UL);
    // Budget memos: status replaced, a note appended, filed in "Kept"; the holiday memo deleted.
    const NOTEID filer = agentWith("File", [](WYAgent& a) {
        WYSimpleModifyFieldAction status;
        ASSERT_EQ(status.SetFieldName(WYString("Status")), 0UL);
        ASSERT_EQ(status.SetValueString(WYString("seen")), 0UL);
        ASSERT_EQ(status.SetReplaceField(1), 0UL);
        WYSimpleModifyFieldAction note;
        ASSERT_EQ(note.SetFieldName(WYString("Subject")), 0UL);
        ASSERT_EQ(note.SetValueString(WYString("filed")), 0UL);
        ASSERT_EQ(note.SetAppendToField(1), 0UL);
        WYSimpleFolderAction folder(WYSIMPLEACTIONTYPE_FOLDER_8C);
        ASSERT_EQ(folder.SetFolderName(WYString("Kept")), 0UL);
        WYSimpleActions actions;
        ASSERT_EQ(actions.Append(status), 0UL);
        ASSERT_EQ(actions.Append(note), 0UL);
        ASSERT_EQ(actions.Append(folder), 0UL);
        ASSERT_EQ(a.SetSimpleActions(actions), 0UL);
        WYSearches searches;
        ASSERT_EQ(searches.Append(WYSearchByTextTerms(1, list({"budget"}))), 0UL);
        ASSERT_EQ(searches.Append(WYSearchByFormUsed(list({"Memo"}))), 0UL);
        ASSERT_EQ(a.SetSearches(searches), 0UL);
    });
    const NOTEID remover = holidayAgent("Remove", WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_88));
    // Documents in "Kept" get a mark (the folder criterion).
    const NOTEID marker = agentWith("Mark kept", [](WYAgent& a) {
        ASSERT_EQ(a.SetFormula(WYFormula(WYString("FIELD Kept := \"1\"")), WYAGENTFORMULATYPE_1), 0UL);
        WYSearches searches;
        ASSERT_EQ(searches.Append(WYSearchInFolder(WYString("Kept"))), 0UL);
        ASSERT_EQ(a.SetSearches(searches), 0UL);
    });
    ASSERT_EQ(reopened(filer).Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);
    ASSERT_EQ(reopened(remover).Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);
    ASSERT_EQ(reopened(marker).Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);

    for (NOTEID memo : {open_, closed_}) {
        EXPECT_EQ(field(memo, "Status"), "seen") << memo;
        EXPECT_EQ(field(memo, "Subject").substr(field(memo, "Subject").size() - 6), ";filed") << memo;
        EXPECT_EQ(field(memo, "Kept"), "1") << memo;
    }
    EXPECT_EQ(field(foreign_, "Status"), "open");
    EXPECT_EQ(field(foreign_, "Kept"), "");
    NOTEHANDLE gone = NULLHANDLE;
    EXPECT_EQ(EngNoteOpen(dbHandle(), other_, 0, &gone), ERR_NOTE_NOT_OPENABLE);
}

TEST_F(AgentRunTest, AMoveToAFolderLeavesAnotherUsersPrivateFoldersAlone) {
    constexpr const char* kRita = "CN=Rita Reader/O=Acme";
    char ann[MAXUSERNAME + 1] = {};
    ASSERT_EQ(EngSecGetIdUserName(SEC_ID_USER_NAME, ann, 0), 0);
    // Ann's shared agent moves the holiday memo to the folder "Mine".
    WYSimpleFolderAction move(WYSIMPLEACTIONTYPE_FOLDER_8D);
    ASSERT_EQ(move.SetFolderName(WYString("Mine")), 0UL);
    const NOTEID mover = holidayAgent("Move", move);
    auto file = [](DBHANDLE db, NOTEID folder, NOTEID id) {
        DHANDLE table = NULLHANDLE;
        ASSERT_EQ(EngIdTableCreate(sizeof(NOTEID), &table), 0);
        ASSERT_EQ(EngIdTableInsert(table, id, nullptr), 0);
        EXPECT_EQ(EngCollectionFolderAdd(db, NULLHANDLE, folder, table, 0), 0);
        EngIdTableDestroy(table);
    };
    auto folder = [](DBHANDLE db, const char* name) {
        NOTEID id = 0;
        EXPECT_EQ(EngDesignCreateFolder(db, NULLHANDLE, 0, NULLHANDLE, name, static_cast<WORD>(std::strlen(name)), 1, 0,
                                        &id),
                  0)
            << name;
        return id;
    };
    // Ann's private folder holds the memo; the ACL is honoured here, Rita an Author with folders of her own.
    const NOTEID hers = folder(dbHandle(), "Hers");
    file(dbHandle(), hers, other_);
    DHANDLE acl = NULLHANDLE;
    ASSERT_EQ(EngAclCreate(0, 0, 0, ACL_FORMAT, &acl), 0);
    ASSERT_EQ(EngAclAddEntry(acl, ann, ACL_LEVEL_MANAGER, nullptr, 0), 0);
    ASSERT_EQ(EngAclAddEntry(acl, kRita, ACL_LEVEL_AUTHOR, nullptr, ACL_ENTRY_PERSONAL_FOLDERS), 0);
    ASSERT_EQ(EngAclSetFlags(acl, ACL_UNIFORM_ACCESS), 0);
    ASSERT_EQ(EngAclStore(dbHandle(), acl, 0, 0), 0);
    EngMemFree(acl);
    // Rita's own folders "Old" (holding the memo too) and "Mine"; she runs Ann's agent.
    EngTestSetUser(kRita);
    DBHANDLE rita = NULLHANDLE;
    ASSERT_EQ(EngDbOpen("notes.qsf", &rita), 0);
    const NOTEID old = folder(rita, "Old"), mine = folder(rita, "Mine");
    file(rita, old, other_);
    DHANDLE agent = NULLHANDLE, context = NULLHANDLE;
    ASSERT_EQ(EngAgentOpen(rita, mover, &agent), 0);
    ASSERT_EQ(EngAgentCreateRunContext(agent, 0, 0, &context), 0);
    EXPECT_EQ(EngAgentRun(agent, context, 0, 0), 0);
    EngAgentDestroyRunContext(context);
    EngAgentClose(agent);
    // Out of her "Old" into her "Mine"; Ann's folder, which Rita neither reads nor changes, keeps it.
    auto holds = [](DBHANDLE db, NOTEID f, NOTEID id) {
        HCOLLECTION c = 0;
        EXPECT_EQ(EngCollectionOpen(db, db, f, 0, NULLHANDLE, &c, nullptr, nullptr, nullptr, nullptr), 0);
        DHANDLE table = NULLHANDLE;
        bool present = false;
        if (c && EngCollectionGetIdTable(c, &table) == 0) present = EngIdTableIsPresent(table, id);
        if (table) EngIdTableDestroy(table);
        if (c) EngCollectionClose(c);
        return present;
    };
    EXPECT_FALSE(holds(rita, old, other_));
    EXPECT_TRUE(holds(rita, mine, other_));
    EngDbClose(rita);
    EngTestSetUser(nullptr);
    EXPECT_TRUE(holds(dbHandle(), hers, other_));
}

TEST_F(AgentRunTest, UnreadMarksAndMovesToAnotherDatabase) {
    ASSERT_EQ(EngDbCreate("archive.qsf", 0, FALSE, 0, 0, 0), 0);
    WYSimpleDatabaseAction move;
    ASSERT_EQ(move.SetServerName(WYString("")), 0UL);
    ASSERT_EQ(move.SetDatabasePathname(WYString("archive.qsf")), 0UL);
    ASSERT_EQ(move.SetDeleteFromSource(1), 0UL);
    const NOTEID mover = holidayAgent("Archive", move);
    auto marker = [&](const std::string& name, WYSIMPLEACTIONTYPE kind) {
        return agentWith(name, [&](WYAgent& a) {
            WYSimpleActions actions;
            ASSERT_EQ(actions.Append(WYSimpleAction(kind)), 0UL);
            ASSERT_EQ(a.SetSimpleActions(actions), 0UL);
        });
    };
    const NOTEID read = marker("Read", WYSIMPLEACTIONTYPE_PLAIN_8A), unread = marker("Unread", WYSIMPLEACTIONTYPE_PLAIN_8B);

    ASSERT_EQ(reopened(mover).Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);
    DBHANDLE archive = NULLHANDLE;
    ASSERT_EQ(EngDbOpen("archive.qsf", &archive), 0);
    const std::vector<NOTEID> moved = documents(archive);
    ASSERT_EQ(moved.size(), 1u);
    NOTEHANDLE copy = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(archive, moved[0], 0, &copy), 0);
    char buf[100];
    EXPECT_EQ(std::string(buf, EngItemGetText(copy, "Subject", buf, sizeof buf)), "holiday");
    EngNoteClose(copy);
    EngDbClose(archive);
    EXPECT_EQ(documents().size(), 3u);  // gone from the source

    char user[MAXUSERNAME + 1] = {};
    ASSERT_EQ(EngSecGetIdUserName(SEC_ID_USER_NAME, user, 0), 0);
    auto isUnread = [&](NOTEID id) {
        DHANDLE table = NULLHANDLE;
        EXPECT_EQ(EngDbGetUnreadTable(dbHandle(), user, static_cast<WORD>(strlen(user)), FALSE, &table), 0);
        const bool present = table && EngIdTableIsPresent(table, id);
        if (table) EngIdTableDestroy(table);
        return present;
    };
    ASSERT_EQ(reopened(read).Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);
    EXPECT_FALSE(isUnread(open_));
    ASSERT_EQ(reopened(unread).Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);
    EXPECT_TRUE(isUnread(open_));
}

TEST_F(AgentRunTest, SendMailDepositsAMemoPerDocument) {
    WYSimpleSendMailAction mail;
    ASSERT_EQ(mail.SetToString(WYString("Ann Lee, Bo Chan")), 0UL);
    ASSERT_EQ(mail.SetSubjectFormula(WYFormula(WYString("\"About \" + Subject"))), 0UL);
    ASSERT_EQ(mail.SetMessageBody(WYString("See the memo.")), 0UL);
    const NOTEID id = holidayAgent("Notify", mail);
    ASSERT_EQ(reopened(id).Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);
    DBHANDLE box = NULLHANDLE;
    ASSERT_EQ(EngDbOpen("mail.box", &box), 0);
    const std::vector<NOTEID> memos = documents(box);
    ASSERT_EQ(memos.size(), 1u);
    NOTEHANDLE memo = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(box, memos[0], 0, &memo), 0);
    char buf[200];
    EXPECT_EQ(std::string(buf, EngItemGetText(memo, "Recipients", buf, sizeof buf)), "Ann Lee;Bo Chan");
    EXPECT_EQ(std::string(buf, EngItemGetText(memo, "Subject", buf, sizeof buf)), "About holiday");
    EXPECT_EQ(std::string(buf, EngItemGetText(memo, "Body", buf, sizeof buf)), "See the memo.");
    EngNoteClose(memo);
    EngDbClose(box);
}

TEST_F(AgentRunTest, OlderMacroRunsOnItsTextQuery) {
    // With and without a full-text index: the same documents.
    for (const bool indexed : {false, true}) {
        if (indexed) {
            ASSERT_EQ(EngFullTextIndex(dbHandle(), 0, nullptr, nullptr), 0);
        }
        const std::string mark = indexed ? "2" : "1";
        const NOTEID id = store(NOTE_CLASS_AGENT, {{"$TITLE", 0, textListValue({"Old " + mark})},
                                                   {"$Flags", 0, textValue("M")},
                                                   {"$Type", 0, digit('0')},
                                                   {"$Scan", 0, digit('0')},
                                                   {"$Operation", 0, digit('0')},
                                                   {"$Formula2", 0, word(0x600) + codeOf(("FIELD Old := \"" + mark + "\"").c_str())},
                                                   {"$Query", 0, textValue("review")}});
        WYAgent agent = reopened(id);
        ASSERT_EQ(agent.IsR3Macro(), 1);
        // No run information in this form: the run data stays the default, and that is no error.
        ASSERT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL) << indexed;
        EXPECT_EQ(agent.GetAgentRunData().GetProcessedDocumentsCount(), 0UL);
        EXPECT_EQ(field(closed_, "Old"), mark) << indexed;
        EXPECT_EQ(field(open_, "Old"), "") << indexed;
    }
}

TEST_F(AgentRunTest, ScriptAndJavaAgentsAreRefused) {
    const NOTEID script = agentWith("Script", [](WYAgent& a) {
        ASSERT_EQ(a.SetMivoraScript(WYMivoraScript(WYString("Sub Initialize\nEnd Sub"))), 0UL);
    });
    WYAgent agent = reopened(script);
    EXPECT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_TO_MEMORY), static_cast<unsigned long>(ERR_AGENT_NO_RUNTIME));
    const WYAgentRunData data = agent.GetAgentRunData();
    EXPECT_EQ(data.GetRunExitCode(), static_cast<unsigned long>(ERR_AGENT_NO_RUNTIME));
    EXPECT_EQ(data.GetProcessedDocumentsCount(), 0UL);
    EXPECT_NE(str(data.GetRunLog()).find("script"), std::string::npos);
    EXPECT_EQ(field(open_, "Status"), "open");

    std::string number = word(TYPE_NUMBER) + doubleBytes(65427);
    const NOTEID java = storeAgent("Java", "", {{"$AssistType", 0, number}});
    DHANDLE handle = NULLHANDLE;
    ASSERT_EQ(EngAgentOpen(dbHandle(), java, &handle), 0);
    EXPECT_EQ(EngAgentRun(handle, NULLHANDLE, 0, 0), ERR_AGENT_NO_RUNTIME);
    // The context's calls: an unknown kind, the output block the context keeps, a dead handle.
    DHANDLE context = NULLHANDLE;
    ASSERT_EQ(EngAgentCreateRunContext(handle, 0, 0, &context), 0);
    EXPECT_EQ(EngAgentRedirectOutput(context, 4), ERR_BAD_PARAM);
    MEMHANDLE output = NULLHANDLE;
    DWORD length = 99;
    ASSERT_EQ(EngAgentGetOutput(context, &output, &length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(EngMemFree(output), ERR_MEM_OWNED);
    EXPECT_EQ(EngAgentDestroyRunContext(context), 0);
    EXPECT_EQ(EngAgentRedirectOutput(context, 2), ERR_BAD_HANDLE);
    EXPECT_EQ(EngAgentClose(handle), 0);
    // A note that is not an agent is refused at the open.
    EXPECT_EQ(EngAgentOpen(dbHandle(), open_, &handle), ERR_NOT_AN_AGENT);
}

TEST_F(AgentRunTest, ScriptedOutputIsCapturedPerOption) {
    const NOTEID id = agentWith("Scripted", [](WYAgent& a) {
        ASSERT_EQ(a.SetMivoraScript(WYMivoraScript(WYString("Print 1"))), 0UL);
    });
    EngTestScriptAgentRun("Scripted", NOERROR, "one\n\ntwo\n", 3, "printed two lines\n");
    WYAgent agent = reopened(id);
    ASSERT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_TO_MEMORY_APPEND), 0UL);
    ASSERT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_TO_MEMORY_APPEND), 0UL);
    EXPECT_EQ(lines(agent.GetAgentOutputFromMemory()), (std::vector<std::string>{"one", "two", "one", "two"}));
    ASSERT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_TO_MEMORY), 0UL);
    EXPECT_EQ(lines(agent.GetAgentOutputFromMemory()), (std::vector<std::string>{"one", "two"}));
    ASSERT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_KIND_1), 0UL);  // into the log, not the output
    EXPECT_EQ(lines(agent.GetAgentOutputFromMemory()).size(), 2u);
    EXPECT_NE(str(agent.GetAgentRunData().GetRunLog()).find("one\n\ntwo\nprinted two lines"), std::string::npos);
    EXPECT_EQ(agent.GetAgentRunData().GetProcessedDocumentsCount(), 3UL);

    // On one document and on each of an array: the documents are closed again.
    WYDocument document;
    ASSERT_EQ(db_.GetDocument(open_, &document), 0UL);
    ASSERT_EQ(document.Open(0), 0UL);
    ASSERT_EQ(agent.Execute(document, 0, WYAGENTOUTPUTOPTION_TO_MEMORY), 0UL);
    EXPECT_EQ(lines(agent.GetAgentOutputFromMemory()), (std::vector<std::string>{"one", "two"}));
    ASSERT_EQ(document.Close(), 0UL);
    EXPECT_EQ(agent.Execute(document, 0, WYAGENTOUTPUTOPTION_TO_MEMORY), WYERR_NOTE_NOT_OPEN);
    WYDocumentArray all;
    ASSERT_EQ(db_.GetDocuments(&all), 0UL);
    const uint32_t live = EngTestLiveHandles();
    ASSERT_EQ(agent.Execute(all, 0, WYAGENTOUTPUTOPTION_TO_MEMORY_APPEND), 0UL);
    EXPECT_EQ(lines(agent.GetAgentOutputFromMemory()).size(), 2u + 2 * all.GetCount());
    EXPECT_EQ(EngTestLiveHandles(), live);

    // A failing run's status wins, though its output was captured and its data read.
    EngTestScriptAgentRun("Scripted", ERR_DISK_FULL, "last\n", 0, "");
    EXPECT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_TO_MEMORY), static_cast<unsigned long>(ERR_DISK_FULL));
    EXPECT_EQ(lines(agent.GetAgentOutputFromMemory()), std::vector<std::string>{"last"});
    EXPECT_EQ(agent.GetAgentRunData().GetRunExitCode(), static_cast<unsigned long>(ERR_DISK_FULL));
    EngTestScriptAgentRun(nullptr, 0, nullptr, 0, nullptr);

    // Documents forms need a script agent.
    const NOTEID formula = agentWith("Plain", [](WYAgent& a) {
        ASSERT_EQ(a.SetFormula(WYFormula(WYString("FIELD X := 1")), WYAGENTFORMULATYPE_1), 0UL);
    });
    ASSERT_EQ(document.Open(0), 0UL);
    EXPECT_EQ(reopened(formula).Execute(document, 0, WYAGENTOUTPUTOPTION_KIND_0), 0xC0000094UL);
}

TEST_F(AgentRunTest, ARunThatFailsPartWayKeepsEachStoredDocument) {
    const NOTEID id = agentWith("Stamp", [](WYAgent& a) {
        ASSERT_EQ(a.SetFormula(WYFormula(WYString("FIELD Stamp := \"x\"")), WYAGENTFORMULATYPE_1), 0UL);
    });
    WYAgent agent = reopened(id);
    EngTestFailCall("EngNoteUpdate", 2, ERR_DISK_FULL);
    EXPECT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_KIND_0), static_cast<unsigned long>(ERR_DISK_FULL));
    EXPECT_EQ(field(open_, "Stamp"), "x");  // stored before the failure
    EXPECT_EQ(field(closed_, "Stamp"), "");
    EXPECT_EQ(field(other_, "Stamp"), "");
    const WYAgentRunData data = agent.GetAgentRunData();
    EXPECT_EQ(data.GetProcessedDocumentsCount(), 1UL);
    EXPECT_EQ(data.GetRunExitCode(), static_cast<unsigned long>(ERR_DISK_FULL));

    // An agent that runs itself stops at the depth limit.
    const NOTEID loop = agentWith("Loop", [](WYAgent& a) {
        WYSimpleRunAgentAction self;
        ASSERT_EQ(self.SetAgentName(WYString("Loop")), 0UL);
        WYSimpleActions actions;
        ASSERT_EQ(actions.Append(self), 0UL);
        ASSERT_EQ(a.SetSimpleActions(actions), 0UL);
    });
    EXPECT_EQ(reopened(loop).Execute(0, WYAGENTOUTPUTOPTION_KIND_0), static_cast<unsigned long>(ERR_AGENT_NESTING));
}

TEST_F(AgentRunTest, DocumentsChangedSinceTheLastRunAreTheOnlyOnesTakenAgain) {
    // The clock stands still while every save takes a later stamp: stamps run ahead of it.
    const NOTEID id = sinceAgent("Since", appendSeen());
    // The first run takes every document; runs with nothing changed between take none.
    for (const unsigned long expected : {4UL, 0UL, 0UL}) EXPECT_EQ(runOn(id), expected);
    for (NOTEID memo : {open_, closed_, other_, foreign_}) EXPECT_EQ(field(memo, "Seen"), "t") << memo;

    // A document changed through another handle is taken by the next run, and only it.
    change(closed_, "done");
    EXPECT_EQ(runOn(id), 1UL);
    EXPECT_EQ(field(closed_, "Seen"), "t;t");
    EXPECT_EQ(field(open_, "Seen"), "t");
}

TEST_F(AgentRunTest, ACopyInAnotherDatabaseTakesEachOfItsDocumentsOnce) {
    const NOTEID id = sinceAgent("Since", appendSeen());
    EXPECT_EQ(runOn(id), 4UL);
    ASSERT_EQ(EngDbCreate("other.qsf", 0, FALSE, 0, 0, 0), 0);
    WYDatabase other;
    ASSERT_EQ(session_.GetDatabase("other.qsf", &other, ""), 0UL);
    ASSERT_EQ(other.Open(0), 0UL);
    const DBHANDLE otherDb = other.GetDatabaseBody()->GetDatabaseHandle();
    std::vector<NOTEID> memos;
    for (const char* subject : {"one", "two"})
        memos.push_back(wytest::storeNote(otherDb, NOTE_CLASS_DOCUMENT,
                                          {{"Form", 4, textValue("Memo")}, {"Subject", 4, textValue(subject)}}));
    // An object of the other database under the ID of the source's run information.
    const std::string kept(100, 'k');
    DWORD object = 0;
    while (object < runInfoObject(id)) {
        object = newObject(otherDb, kept);
        ASSERT_NE(object, 0u);
    }
    ASSERT_EQ(object, runInfoObject(id));

    WYAgent source = reopened(id), copy;
    ASSERT_EQ(other.CreateAgent(source, &copy), 0UL);
    ASSERT_EQ(copy.Save(0), 0UL);
    // The copy has not run: every document, then none.
    for (const unsigned long expected : {2UL, 0UL}) {
        ASSERT_EQ(copy.Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);
        EXPECT_EQ(copy.GetAgentRunData().GetProcessedDocumentsCount(), expected);
        EXPECT_EQ(copy.GetAgentRunData().GetRunExitCode(), 0UL);
    }
    for (NOTEID memo : memos) {
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteOpen(otherDb, memo, 0, &n), 0);
        char seen[16];
        EXPECT_EQ(std::string(seen, EngItemGetText(n, "Seen", seen, sizeof seen)), "t") << memo;
        EngNoteClose(n);
    }
    MEMHANDLE read = NULLHANDLE;
    ASSERT_EQ(EngObjectRead(otherDb, object, 0, 100, &read), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(EngMemLock(read)), 100), kept);
    EngMemUnlock(read);
    EngMemFree(read);
    // The source keeps its own.
    EXPECT_EQ(runOn(id), 0UL);
}

TEST_F(AgentRunTest, ACopyInItsOwnDatabaseKeepsRunInformationOfItsOwn) {
    // Marking read changes no document: each run's count is what it selected.
    const NOTEID id = sinceAgent("Reader", WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_8A));
    EXPECT_EQ(runOn(id), 4UL);
    WYAgent source = reopened(id), copy;
    ASSERT_EQ(db_.CreateAgent(source, &copy), 0UL);
    ASSERT_EQ(copy.SetName(WYString("Twin")), 0UL);
    ASSERT_EQ(copy.Save(0), 0UL);
    const NOTEID twin = copy.GetNoteID();
    copy = WYAgent();
    EXPECT_NE(runInfoObject(twin), runInfoObject(id));
    change(closed_, "done");
    // The copy has not run; the source takes the document changed since its own run.
    EXPECT_EQ(runOn(twin), 4UL);
    EXPECT_EQ(runOn(id), 1UL);
    EXPECT_EQ(runOn(twin), 0UL);
    EXPECT_EQ(runOn(id), 0UL);
}

TEST_F(AgentRunTest, CopiesByEveryCallHaveRunInformationOfTheirOwn) {
    // Marking read changes no document: each run's count is what it selected.
    const NOTEID id = sinceAgent("Reader", WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_8A));
    EXPECT_EQ(runOn(id), 4UL);
    ASSERT_EQ(EngDbCreate("other.qsf", 0, FALSE, 0, 0, 0), 0);
    WYDatabase other;
    ASSERT_EQ(session_.GetDatabase("other.qsf", &other, ""), 0UL);
    ASSERT_EQ(other.Open(0), 0UL);
    for (const char* subject : {"one", "two"})
        wytest::storeNote(other.GetDatabaseBody()->GetDatabaseHandle(), NOTE_CLASS_DOCUMENT,
                          {{"Form", 4, textValue("Memo")}, {"Subject", 4, textValue(subject)}});
    // The agents of a database, by note ID.
    const auto agents = [](WYDatabase& db) {
        std::vector<NOTEID> ids;
        TIMEDATE since{}, until{};
        DHANDLE table = NULLHANDLE;
        if (EngDbGetModifiedNoteIds(db.GetDatabaseBody()->GetDatabaseHandle(), NOTE_CLASS_AGENT, since, &until,
                                    &table) == NOERROR) {
            DWORD at = 0;
            for (BOOL more = EngIdTableScan(table, TRUE, &at); more; more = EngIdTableScan(table, FALSE, &at))
                ids.push_back(at);
            EngIdTableDestroy(table);
        }
        return ids;
    };
    struct Road {
        const char* name;
        WYDatabase* into;
        bool handle;     // the copy is given to a plain note handle, retitled and saved
        bool encrypted;  // made by the encrypting copy
        unsigned long documents;
    } roads[] = {
        {"note handle, same database", &db_, true, false, 4},
        {"stored at once, same database", &db_, false, false, 4},
        {"encrypted, same database", &db_, true, true, 4},
        {"note handle, other database", &other, true, false, 2},
        {"stored at once, other database", &other, false, false, 2},
    };
    for (const Road& r : roads) {
        const std::vector<NOTEID> before = agents(*r.into);
        WYNote source, copy;
        ASSERT_EQ(db_.GetNote(static_cast<unsigned long>(id), &source), 0UL) << r.name;
        WYNote* to = r.handle ? &copy : nullptr;
        ASSERT_EQ(r.encrypted ? r.into->CreateEncryptedNote(source, WYENCRYPTOPTION(1), to) : r.into->CreateNote(source, to),
                  0UL)
            << r.name;
        if (r.handle) {
            ASSERT_EQ(copy.CreateItem(WYString("$TITLE"), list({r.name}), 5, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL)
                << r.name;
            ASSERT_EQ(copy.Save(0), 0UL) << r.name;
            ASSERT_EQ(copy.Close(), 0UL) << r.name;
        }
        std::vector<NOTEID> after = agents(*r.into);
        for (NOTEID b : before) after.erase(std::remove(after.begin(), after.end(), b), after.end());
        ASSERT_EQ(after.size(), 1u) << r.name;
        const NOTEID made = after[0];
        // The copy has not run: every document of its database, then none; the engine finds its
        // run information each time.
        for (const unsigned long expected : {r.documents, 0UL}) {
            WYAgent agent;
            ASSERT_EQ(r.into->GetAgent(static_cast<unsigned long>(made), &agent), 0UL) << r.name;
            ASSERT_EQ(agent.Open(0), 0UL) << r.name;
            EXPECT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL) << r.name;
            EXPECT_EQ(agent.GetAgentRunData().GetProcessedDocumentsCount(), expected) << r.name;
        }
        // The source's run information is its own still.
        EXPECT_EQ(runOn(id), 0UL) << r.name;
    }
    // A copy takes the attributes its open source holds unsaved, as a save would write them.
    WYAgent changed = reopened(id);
    ASSERT_EQ(changed.SetComment(WYString("not saved")), 0UL);
    WYNote plain;
    ASSERT_EQ(db_.CreateNote(changed, &plain), 0UL);
    ASSERT_EQ(plain.Save(0), 0UL);
    EXPECT_EQ(storedText(plain.GetNoteID(), "$Comment"), "not saved");
}

TEST_F(AgentRunTest, ADeletedAgentsRunInformationGoesWithIt) {
    const std::function<unsigned long(WYDatabase&, const char*, NOTEID)> removals[] = {
        [](WYDatabase& db, const char* name, NOTEID) { return db.DeleteAgent(WYString(name)); },
        [this](WYDatabase& db, const char*, NOTEID id) {
            WYAgent agent = reopened(id);
            return db.DeleteAgent(&agent);
        },
    };
    for (const auto& remove : removals) {
        const NOTEID id = sinceAgent("Gone", appendSeen());
        ASSERT_EQ(runOn(id), 4UL);
        const DWORD object = runInfoObject(id);
        DWORD size = 0;
        ASSERT_EQ(EngObjectGetSize(dbHandle(), object, OBJECT_ANY_CLASS, &size, nullptr, nullptr), 0);
        EXPECT_GT(size, 16u);  // a run's record and log
        ASSERT_EQ(remove(db_, "Gone", id), 0UL);
        EXPECT_EQ(EngObjectGetSize(dbHandle(), object, OBJECT_ANY_CLASS, &size, nullptr, nullptr), ERR_OBJECT_NOT_FOUND);
    }
}

TEST_F(AgentRunTest, DeletedAgentsGiveTheirSideFileSpaceBack) {
    const std::string side = env_.file("notes.qsf-objects");
    auto onDisk = [&] {
        struct stat sb {};
        return ::stat(side.c_str(), &sb) == 0 ? int64_t(sb.st_blocks) * 512 : int64_t(-1);
    };
    {
        // Where the file system cannot make holes, nothing can be given back.
        const DWORD object = newObject(dbHandle(), std::string(200000, 'p'));
        ASSERT_NE(object, 0u);
        const int64_t full = onDisk();
        ASSERT_EQ(EngObjectFree(dbHandle(), object), 0);
        if (onDisk() > full - 150000) GTEST_SKIP() << "no holes in this file system";
    }
    const NOTEID kept = sinceAgent("Kept", appendSeen());
    ASSERT_EQ(runOn(kept), 4UL);
    const int64_t base = onDisk();
    for (int round = 0; round < 200; ++round) {
        const std::string name = "Round " + std::to_string(round);
        const NOTEID id = sinceAgent(name, WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_8A));
        ASSERT_EQ(runOn(id), 4UL) << name;
        ASSERT_EQ(db_.DeleteAgent(text(name)), 0UL) << name;
    }
    EXPECT_LE(onDisk(), base + 4 * 4096) << "before: " << base;
    EXPECT_EQ(runOn(kept), 0UL);
}

TEST_F(AgentRunTest, DocumentsAnotherProcessSavesDuringARunAreTakenByTheNext) {
    const NOTEID id = sinceAgent("Since", appendSeen());
    EXPECT_EQ(runOn(id), 4UL);
    change(closed_, "again");
    change(other_, "again");
    auto other = otherWriter();
    // While the run stores the second of its two documents, the other process changes the first
    // again, changes one the run did not select, and makes a memo.
    other->at("EngNoteUpdate", 2, {{'c', closed_}, {'c', open_}, {'n', 0}});
    EXPECT_EQ(runOn(id), 2UL);
    ASSERT_EQ(other->replies.size(), 3u);
    for (const Reply& r : other->replies) ASSERT_EQ(r.status, 0) << r.id;
    const NOTEID late = other->replies[2].id;
    EXPECT_EQ(field(closed_, "Status"), "changed elsewhere");
    // The next run takes each of them, and then nothing is left.
    EXPECT_EQ(runOn(id), 3UL);
    EXPECT_EQ(runOn(id), 0UL);
    EXPECT_EQ(field(closed_, "Seen"), "t;t;t");
    EXPECT_EQ(field(open_, "Seen"), "t;t");
    EXPECT_EQ(field(late, "Seen"), "t");
    EXPECT_EQ(field(other_, "Seen"), "t;t");
    EXPECT_EQ(field(foreign_, "Seen"), "t");
}

TEST_F(AgentRunTest, DocumentsAnotherProcessDeletesDuringARunArePassedOver) {
    struct Case {
        const char* name;
        const char* at;    // where in the run the other process deletes
        std::vector<int> deleted;  // which of the three memos
        unsigned long processed;
    } cases[] = {
        {"while the criteria are tested", "EngFullTextOpenSearch", {1}, 2},
        {"while the documents are stored", "EngNoteUpdate", {0, 2}, 1},
    };
    std::vector<std::vector<NOTEID>> memos;
    std::vector<NOTEID> agents;
    for (const Case& c : cases) {
        const std::string tag = "tag" + std::to_string(agents.size());
        memos.emplace_back();
        for (const char* n : {"one", "two", "three"}) memos.back().push_back(memo("Memo", (tag + " " + n).c_str(), "open"));
        agents.push_back(agentWith(c.name, [&](WYAgent& a) {
            WYSimpleActions actions;
            ASSERT_EQ(actions.Append(appendSeen()), 0UL);
            ASSERT_EQ(a.SetSimpleActions(actions), 0UL);
            WYSearches searches;
            ASSERT_EQ(searches.Append(WYSearchByTextTerms(1, list({tag}))), 0UL);
            ASSERT_EQ(a.SetSearches(searches), 0UL);
        }));
    }
    auto other = otherWriter();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::vector<Request> requests;
        for (int d : c.deleted) requests.push_back({'d', memos[i][static_cast<size_t>(d)]});
        other->at(c.at, 1, requests);
        WYAgent agent = reopened(agents[i]);
        EXPECT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL) << c.name;
        for (const Reply& r : other->replies) EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(agent.GetAgentRunData().GetProcessedDocumentsCount(), c.processed) << c.name;
        for (size_t m = 0; m < 3; ++m) {
            const bool deleted = std::count(c.deleted.begin(), c.deleted.end(), int(m)) != 0;
            NOTEHANDLE n = NULLHANDLE;
            // A deleted document stays deleted; every other one is taken.
            EXPECT_EQ(EngNoteOpen(dbHandle(), memos[i][m], 0, &n), deleted ? ERR_NOTE_NOT_OPENABLE : NOERROR)
                << c.name << " " << m;
            if (n) EngNoteClose(n);
            if (!deleted) {
                EXPECT_EQ(field(memos[i][m], "Seen"), "t") << c.name << " " << m;
            }
        }
    }
}

TEST_F(AgentRunTest, ADocumentStoredBeforeAFailureIsCounted) {
    // The field is stored, then the folder action fails: the document holds the change and the
    // run counts it.
    const NOTEID id = agentWith("Half", [](WYAgent& a) {
        WYSimpleModifyFieldAction mark;
        ASSERT_EQ(mark.SetFieldName(WYString("Seen")), 0UL);
        ASSERT_EQ(mark.SetValueString(WYString("yes")), 0UL);
        ASSERT_EQ(mark.SetReplaceField(1), 0UL);
        WYSimpleFolderAction folder(WYSIMPLEACTIONTYPE_FOLDER_8C);
        ASSERT_EQ(folder.SetFolderName(WYString("Missing")), 0UL);
        WYSimpleActions actions;
        ASSERT_EQ(actions.Append(mark), 0UL);
        ASSERT_EQ(actions.Append(folder), 0UL);
        ASSERT_EQ(a.SetSimpleActions(actions), 0UL);
    });
    WYAgent agent = reopened(id);
    EXPECT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_KIND_0), static_cast<unsigned long>(ERR_NOT_FOUND));
    EXPECT_EQ(field(open_, "Seen"), "yes");
    EXPECT_EQ(field(closed_, "Seen"), "");
    const WYAgentRunData data = agent.GetAgentRunData();
    EXPECT_EQ(data.GetProcessedDocumentsCount(), 1UL);
    EXPECT_NE(str(data.GetRunLog()).find("1 documents processed"), std::string::npos) << str(data.GetRunLog());
}

TEST_F(AgentRunTest, SendMailGoesToTheMailServerAsTheLibrarySends) {
    wytest::TempDir servers;
    ASSERT_EQ(::mkdir(servers.file("Mail1").c_str(), 0755), 0);
    ASSERT_EQ(session_.SetEnvironmentString(WYString("ServersDirectory"), WYString(servers.path().c_str())), 0UL);
    ASSERT_EQ(session_.SetEnvironmentString(WYString("MailServer"), WYString("CN=Mail1/O=Acme")), 0UL);
    WYSimpleSendMailAction mail;
    ASSERT_EQ(mail.SetToString(WYString("Ann Lee")), 0UL);
    ASSERT_EQ(mail.SetSubjectString(WYString("Hello")), 0UL);
    const NOTEID id = holidayAgent("Notify", mail);
    // The server's "mail.box" is the server's to make: a user's run makes none.
    EXPECT_EQ(reopened(id).Execute(0, WYAGENTOUTPUTOPTION_KIND_0), static_cast<unsigned long>(ERR_NO_ACCESS));
    EngTestSetUser("Mail1");  // the server: its folder names it
    ASSERT_EQ(EngDbCreate("CN=Mail1/O=Acme!!mail.box", 0, FALSE, 0, 0, 0), 0);
    EngTestSetUser(nullptr);
    ASSERT_EQ(reopened(id).Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);
    // The server's "mail.box" holds the memo, as it would a document the database sends; the
    // server alone reads it.
    DBHANDLE box = NULLHANDLE;
    EngTestSetUser("Mail1");
    ASSERT_EQ(EngDbOpen("CN=Mail1/O=Acme!!mail.box", &box), 0);
    EXPECT_EQ(documents(box).size(), 1u);
    EngDbClose(box);
    EngTestSetUser(nullptr);
    EXPECT_EQ(EngDbOpen("mail.box", &box), ERR_NOEXIST);
}

namespace {

// The bytes of a 32-bit number as stored.
std::string dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }

}  // namespace

// Agents an earlier version copied shared their source's run information (a copy in the same
// database) or named whatever object the ID names here (a copy from another database: here a
// document's file), and no run information had an owner. After the upgrade each runs on its
// own: the copies take every document, the source keeps its history, the file keeps its bytes,
// and deleting the copies takes nobody else's object.
TEST_F(AgentRunTest, AgentsAnEarlierVersionCopiedRunOnRunInformationOfTheirOwn) {
    const std::string kept = fileBytes();
    const DWORD file = attachFile();
    ASSERT_NE(file, 0u);
    const NOTEID source = sinceAgent("Source", WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_8A));
    EXPECT_EQ(runOn(source), 4UL);
    const NOTEID twin = sinceAgent("Twin", WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_8A));
    const NOTEID stranger = sinceAgent("Stranger", WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_8A));
    const DWORD sourceInfo = runInfoObject(source);
    const std::pair<NOTEID, DWORD> renamed[] = {{twin, sourceInfo}, {stranger, file}};
    std::vector<DWORD> own;
    for (const auto& r : renamed) own.push_back(runInfoObject(r.first));

    // The file as the earlier version left it.
    db_ = WYDatabase();
    const std::string path = env_.file("notes.qsf");
    for (size_t i = 0; i < 2; ++i) {
        const std::string where = " WHERE id = " + std::to_string(renamed[i].first);
        std::string items = sqlBlob(path, "SELECT items FROM notes" + where);
        const std::string value = word(TYPE_OBJECT) + word(8) + dword(own[i]);
        const size_t at = items.find(value);
        ASSERT_NE(at, std::string::npos);
        items.replace(at, value.size(), word(TYPE_OBJECT) + word(8) + dword(renamed[i].second));
        sqlWithBlob(path, "UPDATE notes SET items = ?1, summary = NULL" + where, items);
    }
    sqlExec(path, "UPDATE objects SET owner = NULL, holder = NULL WHERE id IN (" + std::to_string(sourceInfo) + ", " +
                      std::to_string(own[0]) + ", " + std::to_string(own[1]) +
                      "); UPDATE meta SET value = 13 WHERE key = 'schema_version'");
    ASSERT_EQ(session_.GetDatabase("notes.qsf", &db_, ""), 0UL);
    ASSERT_EQ(db_.Open(0), 0UL);

    EXPECT_EQ(runInfoObject(source), sourceInfo);
    for (const NOTEID copy : {twin, stranger}) {
        EXPECT_NE(runInfoObject(copy), sourceInfo) << copy;
        EXPECT_NE(runInfoObject(copy), file) << copy;
    }
    EXPECT_EQ(runOn(source), 0UL);
    for (const NOTEID copy : {twin, stranger}) {
        EXPECT_EQ(runOn(copy), 4UL) << copy;
        EXPECT_EQ(runOn(copy), 0UL) << copy;
    }
    const auto extracted = [&] {
        TestNote memo = open(open_);
        std::remove(env_.file("out.bin").c_str());
        const unsigned long st = memo.Detach(WYString("kept.bin"), WYString(env_.file("out.bin").c_str()));
        return st ? "error " + std::to_string(st) : wytest::readFile(env_.file("out.bin"));
    };
    EXPECT_EQ(extracted(), kept);
    ASSERT_EQ(db_.DeleteAgent(text("Twin")), 0UL);
    ASSERT_EQ(db_.DeleteAgent(text("Stranger")), 0UL);
    EXPECT_EQ(extracted(), kept);
    change(closed_, "later");
    EXPECT_EQ(runOn(source), 1UL);
}

// A database copied without its agents keeps none of their run information: nothing there
// names it.
TEST_F(AgentRunTest, ACopyWithoutTheAgentsKeepsNoneOfTheirRunInformation) {
    const NOTEID id = sinceAgent("Logged", appendSeen());
    ASSERT_EQ(runOn(id), 4UL);
    ASSERT_EQ(EngDbCopyContents("notes.qsf", "documents.qsf", NOTE_CLASS_DOCUMENT, 0, 0, nullptr), 0);
    EXPECT_EQ(sqlInt(env_.file("documents.qsf"), "SELECT count(*) FROM objects"), 0);
    EXPECT_EQ(sqlInt(env_.file("notes.qsf"), "SELECT count(*) FROM objects WHERE id = " +
                                                 std::to_string(runInfoObject(id))),
              1);
}

// A local database and its replica on the server "Srv".
class ReplicatedAgentRunTest : public AgentRunTest {
protected:
    ReplicatedAgentRunTest() {
        env_.writeIni({{"UserName", "Ann Lee/Sales/Acme"},
                       {"KeyFileName", "user.id"},
                       {"CreateKeyFile", "1"},
                       {"ServersDirectory", "servers"}});
        ::mkdir(env_.file("servers").c_str(), 0755);
        ::mkdir(env_.file("servers/Srv").c_str(), 0755);
    }
    void SetUp() override {
        AgentRunTest::SetUp();
        ASSERT_EQ(EngDbCopyContents("notes.qsf", "Srv!!notes.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr), 0);
        ASSERT_EQ(session_.GetDatabase("notes.qsf", &server_, "Srv"), 0UL);
        ASSERT_EQ(server_.Open(0), 0UL);
    }
    void TearDown() override {
        server_ = WYDatabase();
        AgentRunTest::TearDown();
    }
    static STATUS replicate() {
        REPLSTATS stats{};
        return EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats);
    }
    WYDatabase server_;
};

// Agents made and run once on the server come to the local replica naming the server's run
// information: one ID names a document's file here, the other nothing. Each runs on run
// information of its own (every document, then none), the file keeps its bytes, and deleting
// the agent (the deletion replicated too) takes no document's file on either side.
TEST_F(ReplicatedAgentRunTest, AReplicatedAgentRunsOnRunInformationOfItsOwn) {
    const std::string kept = fileBytes();
    const DWORD file = attachFile();
    ASSERT_NE(file, 0u);
    // On the server, the agents' run information takes the IDs after those the replicas share.
    for (const char* name : {"Clash", "Nowhere"}) {
        WYAgent agent;
        ASSERT_EQ(server_.CreateAgent(text(name), 1, &agent), 0UL);
        ASSERT_EQ(agent.SetAgentDocumentsOption(WYAGENTDOCUMENTSOPTION_3), 0UL);
        WYSimpleActions actions;
        ASSERT_EQ(actions.Append(WYSimpleAction(WYSIMPLEACTIONTYPE_PLAIN_8A)), 0UL);
        ASSERT_EQ(agent.SetSimpleActions(actions), 0UL);
        ASSERT_EQ(agent.Save(0), 0UL);
        ASSERT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);
        EXPECT_EQ(agent.GetAgentRunData().GetProcessedDocumentsCount(), 4UL) << name;
    }
    ASSERT_EQ(replicate(), 0);
    const auto extracted = [&](WYDatabase& db) {
        NOTEHANDLE n = NULLHANDLE;
        std::string out = "cannot open";
        DHANDLE table = NULLHANDLE;
        TIMEDATE until{};
        const DBHANDLE h = db.GetDatabaseBody()->GetDatabaseHandle();
        if (EngDbGetModifiedNoteIds(h, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &until, &table) != NOERROR) return out;
        DWORD id = 0;
        for (BOOL more = EngIdTableScan(table, TRUE, &id); more; more = EngIdTableScan(table, FALSE, &id)) {
            BLOCKID item{};
            if (EngNoteOpen(h, id, 0, &n) != NOERROR) continue;
            if (EngItemFind(n, "$FILE", 5, &item, nullptr, nullptr, nullptr) == NOERROR) {
                std::remove(env_.file("out.bin").c_str());
                const STATUS st = EngNoteExtractFile(n, item, env_.file("out.bin").c_str(), nullptr);
                out = st ? "error " + std::to_string(st) : wytest::readFile(env_.file("out.bin"));
            }
            EngNoteClose(n);
        }
        EngIdTableDestroy(table);
        return out;
    };
    EXPECT_EQ(extracted(db_), kept);
    for (const char* name : {"Clash", "Nowhere"}) {
        SCOPED_TRACE(name);
        WYAgent agent;
        ASSERT_EQ(db_.GetAgent(text(name), &agent), 0UL);
        const NOTEID id = agent.GetNoteID();
        EXPECT_NE(runInfoObject(id), file);
        EXPECT_EQ(runOn(id), 4UL);
        EXPECT_EQ(runOn(id), 0UL);
        EXPECT_EQ(extracted(db_), kept);
        ASSERT_EQ(db_.DeleteAgent(text(name)), 0UL);
        EXPECT_EQ(extracted(db_), kept);
    }
    ASSERT_EQ(replicate(), 0);
    EXPECT_EQ(extracted(db_), kept);
    EXPECT_EQ(extracted(server_), kept);
    WYAgent gone;
    EXPECT_NE(server_.GetAgent(text("Clash"), &gone), 0UL);
}
