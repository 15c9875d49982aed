// Agents run through the engine: formula, simple-action and older macro agents change exactly
// the documents their options and search criteria select, with the run data read back; code
// the engine cannot run is refused; a script agent's output is captured through a scripted run;
// a run that fails part-way keeps what it stored before; a run on the documents changed since
// the last one takes only those; sent mail goes to the user's mail server.
#include "agentfixture.h"
#include "wydocument.h"
#include "npendrel_agent.h"

#include <sys/stat.h>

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
    std::string field(NOTEID id, const char* name) { return storedText(id, name); }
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
    const NOTEID id = agentWith("Since", [](WYAgent& a) {
        ASSERT_EQ(a.SetAgentDocumentsOption(WYAGENTDOCUMENTSOPTION_3), 0UL);
        WYSimpleModifyFieldAction mark;
        ASSERT_EQ(mark.SetFieldName(WYString("Seen")), 0UL);
        ASSERT_EQ(mark.SetValueString(WYString("t")), 0UL);
        ASSERT_EQ(mark.SetAppendToField(1), 0UL);
        WYSimpleActions actions;
        ASSERT_EQ(actions.Append(mark), 0UL);
        ASSERT_EQ(a.SetSimpleActions(actions), 0UL);
    });
    // The first run takes every document; runs with nothing changed between take none.
    for (const unsigned long expected : {4UL, 0UL, 0UL}) {
        WYAgent agent = reopened(id);
        ASSERT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);
        EXPECT_EQ(agent.GetAgentRunData().GetProcessedDocumentsCount(), expected);
    }
    for (NOTEID memo : {open_, closed_, other_, foreign_}) EXPECT_EQ(field(memo, "Seen"), "t") << memo;

    // A document changed through another handle is taken by the next run, and only it.
    TestNote changed = open(closed_);
    char done[] = "done";
    ASSERT_EQ(changed.CreateItem(WYString("Status"), TYPE_TEXT, done, 4, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
    ASSERT_EQ(changed.Save(0), 0UL);
    ASSERT_EQ(changed.Close(), 0UL);
    WYAgent agent = reopened(id);
    ASSERT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);
    EXPECT_EQ(agent.GetAgentRunData().GetProcessedDocumentsCount(), 1UL);
    EXPECT_EQ(field(closed_, "Seen"), "t;t");
    EXPECT_EQ(field(open_, "Seen"), "t");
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
    ASSERT_EQ(reopened(id).Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);
    // The server's "mail.box" holds the memo, as it would a document the database sends.
    DBHANDLE box = NULLHANDLE;
    ASSERT_EQ(EngDbOpen("CN=Mail1/O=Acme!!mail.box", &box), 0);
    EXPECT_EQ(documents(box).size(), 1u);
    EngDbClose(box);
    EXPECT_EQ(EngDbOpen("mail.box", &box), ERR_NOEXIST);
}
