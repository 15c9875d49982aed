// Agents as design notes: creation, saving, listing, lookup by name and alias, deletion, the
// handle's checks, and the attributes read back after reopening.
#include "agentfixture.h"

using AgentLife = AgentTest;

// Follows one private agent from creation through two saves to a listing. The note ID is 0 until a
// save succeeds, so the checks on stored items have to come after the first Save.
TEST_F(AgentLife, CreatedSavedListedAndReopened) {
    WYAgent agent;
    // The pair of parentheses around the name is dropped, and the 0 passed for shared makes the
    // agent private.
    ASSERT_EQ(db_.CreateAgent(WYString("(Nightly)"), 0, &agent), 0UL);
    EXPECT_EQ(std::string(agent.GetName()), "Nightly");
    EXPECT_EQ(agent.GetIsShared(), 0);
    EXPECT_EQ(agent.GetIsEnabled(), 1);
    EXPECT_EQ(agent.GetAgentSchedule(), WYAGENTSCHEDULE_TRIGGER_4);
    EXPECT_EQ(agent.GetActionType(), WYACTIONTYPE_SIMPLE_ACTIONS);
    ASSERT_EQ(agent.Save(0), 0UL);
    const NOTEID id = agent.GetNoteID();
    ASSERT_NE(id, 0u);

    // What a new agent's first save stores.
    EXPECT_EQ(storedText(id, "$TITLE"), "Nightly");
    EXPECT_EQ(storedText(id, "$AssistFlags"), "EP");
    EXPECT_EQ(storedText(id, "$AssistTrigger"), "4");
    EXPECT_EQ(storedText(id, "$UpdatedBy"), "CN=Ann Lee/OU=Sales/O=Acme");
    EXPECT_EQ(countOf(id, "$AssistLastRun"), 1);
    EXPECT_EQ(countOf(id, "$AssistDocCount"), 1);
    EXPECT_EQ(countOf(id, "$AssistRunInfo"), 1);
    // The raw value starts with its type word. Its eight bytes are the type at 0, a length word at
    // 2 that counts the whole value, and a four-byte object ID at 4.
    const std::string runInfo = storedValue(id, "$AssistRunInfo");
    ASSERT_EQ(runInfo.size(), 8u);
    EXPECT_EQ(wordAt(runInfo, 0), TYPE_OBJECT);
    EXPECT_EQ(wordAt(runInfo, 2), 8u);
    DWORD objectId = 0;
    // The ID sits inside a byte string, so it is copied out instead of being read through a cast
    // pointer, which would break aliasing rules.
    std::memcpy(&objectId, runInfo.data() + 4, 4);
    DWORD size = 0;
    WORD objectClass = 0;
    // Asking for any class lets the engine report the object's real class, which is then checked
    // on its own.
    ASSERT_EQ(EngObjectGetSize(dbHandle(), objectId, OBJECT_ANY_CLASS, &size, &objectClass, nullptr), 0);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(objectClass, 0x1200);  // a private agent's
    // A header with one entry, every other field 0; no run data yet.
    MEMHANDLE object = NULLHANDLE;
    ASSERT_EQ(EngObjectRead(dbHandle(), objectId, 0, size, &object), 0);
    // Byte 4 is the low byte of the entry count, so the object must read 00 00 00 00 01 followed
    // by eleven zero bytes.
    std::string expected(16, '\0');
    expected[4] = 1;
    EXPECT_EQ(std::string(static_cast<const char*>(EngMemLock(object)), size), expected);
    // The test holds the memory that the read handed out, so it unlocks and then frees it. The
    // bytes were already copied into a string while locked.
    EngMemUnlock(object);
    EngMemFree(object);
    EXPECT_EQ(agent.GetAgentRunData().GetProcessedDocumentsCount(), 0UL);
    EXPECT_EQ(agent.GetAgentRunData().GetRunLog().GetBufLength(), 0UL);
    // Just the presence of the three letters is checked, so their order and any letters beside
    // them may change without failing here.
    const std::string stored = storedValue(id, "$Flags");
    EXPECT_NE(stored.find('V'), std::string::npos);
    EXPECT_NE(stored.find('f'), std::string::npos);
    EXPECT_NE(stored.find('3'), std::string::npos);

    // A second save (the agent still marked new after a failed one, or changed) makes no
    // second run-information object.
    ASSERT_EQ(agent.SetComment(WYString("every night")), 0UL);
    ASSERT_EQ(agent.Save(0), 0UL);
    EXPECT_EQ(countOf(id, "$AssistRunInfo"), 1);
    // Comparing the whole value matters because it contains the object ID. A count of one would
    // also hold if the save had swapped the item for one naming a new object.
    EXPECT_EQ(storedValue(id, "$AssistRunInfo"), runInfo);

    WYAgentArray agents;
    ASSERT_EQ(db_.GetAgents(&agents), 0UL);
    ASSERT_EQ(agents.GetCount(), 1UL);
    // The array hands out agents that are not yet open: the note ID can be read at once, and the
    // first Open below returns 0, not the already-open warning.
    WYAgent listed = agents[0];
    EXPECT_EQ(listed.GetNoteID(), id);
    ASSERT_EQ(listed.Open(0), 0UL);
    EXPECT_EQ(std::string(listed.GetName()), "Nightly");
    EXPECT_EQ(std::string(listed.GetComment()), "every night");
    EXPECT_EQ(listed.GetIsShared(), 0);
    EXPECT_EQ(listed.Open(0), WYWARN_ALREADY_OPEN);
    // The agent is still open here, yet the bad argument wins over the already-open warning. Open
    // therefore has to check its parameter before its state.
    EXPECT_EQ(listed.Open(1), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(listed.Close(), 0UL);
}

// Shows how the text given to CreateAgent splits into name and alias. Nothing is saved, so the
// results come from the new agent in memory.
TEST_F(AgentLife, NamesOfNewAgents) {
    struct Case {
        const char* given;
        const char* name;
        const char* alias;
    };
    // Parentheses go only as a pair, so "(Nightly" keeps its one. The first bar ends the name and
    // blanks around it are dropped; later bars stay in the alias, so "a|b|c" gives "a" and "b|c".
    const Case cases[] = {{"(Nightly)", "Nightly", ""},
                          {"(Nightly", "(Nightly", ""},
                          {"Nightly)", "Nightly)", ""},
                          {"Nightly | nt", "Nightly", "nt"},
                          {"a|b|c", "a", "b|c"}};
    for (const Case& c : cases) {
        WYAgent agent;
        ASSERT_EQ(db_.CreateAgent(WYString(c.given), 1, &agent), 0UL) << c.given;
        EXPECT_EQ(std::string(agent.GetName()), c.name) << c.given;
        EXPECT_EQ(std::string(agent.GetAlias()), c.alias) << c.given;
    }
    WYAgent empty;
    // "()" is not empty when it arrives, but nothing is left once the pair is removed. That gives
    // a different code from the one for an empty argument, and the caller's handle stays empty.
    EXPECT_EQ(db_.CreateAgent(WYString("()"), 1, &empty), WYERR_NULL_STRING);
    EXPECT_TRUE(empty.IsNull());
    EXPECT_EQ(db_.CreateAgent(WYString(""), 1, &empty), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(db_.CreateAgent(WYString("x"), 1, nullptr), WYERR_INVALID_PARAMETER);
}

// A name clash does not stop CreateAgent: an unsaved agent meets it in Save. Once the agent is
// saved, SetName itself reports the clash with the same code.
TEST_F(AgentLife, DuplicateNameIsRefusedAtSave) {
    saved("Weekly report");
    WYAgent twin;
    ASSERT_EQ(db_.CreateAgent(WYString("Weekly report"), 1, &twin), 0UL);
    EXPECT_EQ(twin.Save(0), 0xC000009AUL);
    EXPECT_EQ(twin.GetNoteID(), 0u);  // nothing stored
    // The failed save leaves the handle usable, so the same agent can be renamed and saved without
    // being created again.
    ASSERT_EQ(twin.SetName(WYString("Monthly report")), 0UL);
    EXPECT_EQ(twin.Save(0), 0UL);
    // Renaming a saved agent to a name in use is refused; its own name is no conflict.
    EXPECT_EQ(twin.SetName(WYString("Weekly report")), 0xC000009AUL);
    EXPECT_EQ(twin.SetName(WYString("Monthly report")), 0UL);
}

// One agent can be reached by its name, by each alias and by its name in parentheses. Existence
// check, fetch and delete must agree on which notes count as agents.
TEST_F(AgentLife, LookupByNameAliasAndParentheses) {
    const NOTEID hidden = saved("(Hidden)");
    // One title carries a name and two aliases. The uneven blanks around "r2" must not matter to
    // the lookup.
    const NOTEID aliased = saved("Report | rep |  r2 ");
    const NOTEID priv = saved("Mine", 0);
    // A design note of the class that "$Flags" says is no agent.
    const NOTEID other = storeAgent("Other", "s");
    struct Case {
        const char* name;
        NOTEID id;
    };
    const Case cases[] = {{"Hidden", hidden}, {"(Hidden)", hidden}, {"Report", aliased},
                          {"rep", aliased},   {"r2", aliased},      {"Mine", priv}};
    for (const Case& c : cases) {
        EXPECT_EQ(db_.AgentExists(WYString(c.name)), 1) << c.name;
        WYAgent agent;
        ASSERT_EQ(db_.GetAgent(WYString(c.name), &agent), 0UL) << c.name;
        EXPECT_EQ(agent.GetNoteID(), c.id) << c.name;
    }
    EXPECT_EQ(db_.AgentExists(WYString("Other")), 0);
    // For "()" the existence check plainly answers no, while GetAgent below reports an empty name.
    // Callers cannot treat the two as giving the same answer.
    EXPECT_EQ(db_.AgentExists(WYString("()")), 0);
    WYAgent agent;
    EXPECT_EQ(db_.GetAgent(WYString("()"), &agent), WYERR_NULL_STRING);
    EXPECT_EQ(db_.GetAgent(WYString("Nobody"), &agent), WYERR_NO_MATCH);
    EXPECT_TRUE(agent.IsNull());
    // AgentExists returns its answer directly instead of a status, so an empty name comes out as a
    // thrown code.
    EXPECT_EQ(thrown([&] { db_.AgentExists(WYString("")); }), WYERR_NULL_STRING);

    // Deleting by name takes only an agent: the other design note stays.
    EXPECT_EQ(db_.DeleteAgent(WYString("Other")), WYERR_NO_MATCH);
    EXPECT_EQ(storedText(other, "$TITLE"), "Other");
    // Deleting by an alias removes the whole note, so the main name "Report" stops matching as
    // well.
    EXPECT_EQ(db_.DeleteAgent(WYString("rep")), 0UL);
    EXPECT_EQ(db_.AgentExists(WYString("Report")), 0);

    WYAgentArray agents;
    ASSERT_EQ(db_.GetAgents(&agents), 0UL);
    // Four notes were stored; "Report" is deleted and "Other" is no agent, which leaves two,
    // listed in the order they were saved.
    ASSERT_EQ(agents.GetCount(), 2UL);
    EXPECT_EQ(agents[0].GetNoteID(), hidden);
    EXPECT_EQ(agents[1].GetNoteID(), priv);
}

// An empty database yields a warning and an empty array. A closed one is an error, returned by the
// calls that give a status and thrown by AgentExists.
TEST_F(AgentLife, NoAgentsAndClosedDatabase) {
    WYAgentArray agents;
    EXPECT_EQ(db_.GetAgents(&agents), WYWARN_NOT_FOUND);
    EXPECT_EQ(agents.GetCount(), 0UL);
    db_.Close();
    WYAgent agent;
    EXPECT_EQ(db_.GetAgent(WYString("x"), &agent), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(db_.CreateAgent(WYString("x"), 1, &agent), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(thrown([&] { db_.AgentExists(WYString("x")); }), WYERR_DATABASE_NOT_OPEN);
}

// Covers an empty handle, an unopened note and a note of another class. In each state of the
// handle, the setter returns the code that the getter throws.
TEST_F(AgentLife, HandleChecks) {
    WYAgent empty;
    EXPECT_EQ(empty.SetIsEnabled(1), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { empty.GetIsEnabled(); }), WYERR_OBJECT_NOT_INITIALIZED);
    const NOTEID id = saved("Checked");
    WYAgent agent;
    // The cast selects the note-ID form of GetAgent, which also takes a name, a universal ID or an
    // engine handle.
    ASSERT_EQ(db_.GetAgent(static_cast<unsigned long>(id), &agent), 0UL);  // not opened: no body
    EXPECT_EQ(agent.SetIsEnabled(1), WYERR_NOTE_NOT_OPEN);
    EXPECT_EQ(thrown([&] { agent.GetIsEnabled(); }), WYERR_NOTE_NOT_OPEN);
    // A form note is a valid note of the wrong class, so the agent constructor has to throw
    // instead of wrapping it.
    const NOTEID form = store(NOTE_CLASS_FORM, {{"$TITLE", 0, textListValue({"F"})}});
    TestNote note;
    note.Assign(dbBody(), static_cast<unsigned long>(form));
    EXPECT_EQ(thrown([&] { WYAgent fromForm(note); }), WYERR_NOTE_TYPE);
    // An empty note handle makes an empty agent.
    const WYNote none;
    WYAgent fromNothing(none);
    EXPECT_EQ(fromNothing.SetIsEnabled(1), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { fromNothing.GetIsEnabled(); }), WYERR_OBJECT_NOT_INITIALIZED);
    // Assigning an empty note follows the constructor's rule: it clears the handle and raises no
    // type error.
    fromNothing = none;
    EXPECT_TRUE(fromNothing.IsNull());
}

TEST_F(AgentLife, AgentClassNotesThatAreNoAgentsAreRefusedWhenOpened) {
    // A note of the agent class whose "$Flags" makes it something else gets a plain note body:
    // an agent handle refuses it however it reaches the note, and a note handle takes it.
    for (const char* flags : {"X", "s", "t", "O"}) {
        const NOTEID id = storeAgent(std::string("Other ") + flags, flags);
        WYAgent agent;
        // Fetching by note ID succeeds even for these notes, because the refusal comes at Open. A
        // 0 from GetAgent does not prove that the note is an agent.
        ASSERT_EQ(db_.GetAgent(static_cast<unsigned long>(id), &agent), 0UL) << flags;
        EXPECT_EQ(agent.Open(0), WYERR_NOTE_TYPE) << flags;
        EXPECT_FALSE(agent.IsOpen()) << flags;
        // After the refused Open the handle behaves like one that was never opened.
        EXPECT_EQ(agent.SetComment(WYString("x")), WYERR_NOTE_NOT_OPEN) << flags;

        TestNote note = open(id);
        // The ID is copied out while the note is open, since the note is closed before the lookup
        // uses it.
        UNIVERSALNOTEID unid = *note.GetUniversalID();
        EXPECT_EQ(thrown([&] { WYAgent fromNote(note); }), WYERR_NOTE_TYPE) << flags;
        ASSERT_EQ(note.Close(), 0UL);
        WYAgent byUnid;
        ASSERT_EQ(db_.GetAgent(&unid, &byUnid), 0UL) << flags;
        EXPECT_EQ(byUnid.Open(0), WYERR_NOTE_TYPE) << flags;

        NOTEHANDLE handle = NULLHANDLE;
        ASSERT_EQ(EngNoteOpen(dbHandle(), id, 0, &handle), 0);
        // The handle is taken over: refused, the note is closed with the body made for it.
        WYAgent byHandle;
        unsigned long status = 0;
        // The refusal may arrive as a returned status or as a thrown code. Both end up in status,
        // so the test accepts either route.
        try {
            // The engine handle is an integer, so it is widened before being turned into the
            // pointer that this overload takes. The test must not close it afterwards, because
            // ownership has passed on.
            status = db_.GetAgent(reinterpret_cast<void*>(static_cast<uintptr_t>(handle)), &byHandle);
        } catch (unsigned long failed) {
            status = failed;
        }
        EXPECT_EQ(status, WYERR_NOTE_TYPE) << flags;
        EXPECT_TRUE(byHandle.IsNull()) << flags;
        // The note stays as it was stored.
        EXPECT_EQ(storedText(id, "$Flags"), flags);
    }
}

TEST_F(AgentLife, LettersAnywhereInFlagsMakeANoteNoAgent) {
    // A letter past a zero byte or past the first 32 bytes of "$Flags" counts as well: a save
    // writes the known letters first, so an agent body that took the note would leave it one
    // that no longer opens as an agent.
    const std::string cases[] = {std::string("eJ3\0s", 5), std::string(40, 'Z') + "t"};
    // The first value has its "s" at index 4, behind a zero byte, and needs the explicit length 5
    // to keep it. The second has its "t" at index 40, behind forty other letters.
    for (const std::string& flags : cases) {
        // The flags go in as a raw item because the const char* parameter would end at the zero
        // byte. Passing nullptr there keeps storeAgent from adding a second "$Flags".
        const NOTEID id = storeAgent("Hidden", nullptr, {{"$Flags", 0, textValue(flags)}});
        WYAgent agent;
        ASSERT_EQ(db_.GetAgent(static_cast<unsigned long>(id), &agent), 0UL);
        EXPECT_EQ(agent.Open(0), WYERR_NOTE_TYPE) << flags.size();
        // The full bytes are compared, so a refused Open that rewrote or shortened the item would
        // show up.
        EXPECT_EQ(storedValue(id, "$Flags"), textValue(flags));
    }
}

TEST_F(AgentLife, StoredNotesThatLoadAndThatDoNot) {
    // Without "$Flags": empty flags. Without "$AssistFlags": corrupt. Without a title: unnamed.
    const NOTEID noFlags = storeAgent("Plain", nullptr);
    // The missing "$Flags" does not stop the note from loading as an agent. It reads as enabled
    // because storeAgent writes "E" into "$AssistFlags".
    WYAgent plain = reopened(noFlags);
    EXPECT_EQ(std::string(plain.GetName()), "Plain");
    EXPECT_EQ(plain.GetIsEnabled(), 1);

    // Four words make 8 bytes, and zeros fill the value up to 104. The second word, at byte 2, is
    // the version.
    std::string info = word(17) + word(1) + word(4) + word(4);
    info.resize(104, '\0');
    // This goes through store directly, because storeAgent would add the "$AssistFlags" item whose
    // absence is being tested.
    const NOTEID noLetters = store(NOTE_CLASS_AGENT, {{"$TITLE", 0, textListValue({"A"})}, {"$AssistInfo", 0, info}});
    WYAgent agent;
    ASSERT_EQ(db_.GetAgent(static_cast<unsigned long>(noLetters), &agent), 0UL);
    EXPECT_EQ(agent.Open(0), WYERR_CORRUPT);
    // This note lacks "$AssistFlags" too, yet the title's error is the one reported, so the title
    // has to be checked first.
    const NOTEID untitled = store(NOTE_CLASS_AGENT, {{"$AssistInfo", 0, info}});
    ASSERT_EQ(db_.GetAgent(static_cast<unsigned long>(untitled), &agent), 0UL);
    EXPECT_EQ(agent.Open(0), 0xC0000095UL);
    std::string newer = info;
    newer[2] = 2;  // version 2
    // storeAgent leaves out its own "$AssistInfo" when the caller supplies one, so the note
    // carries just the version 2 value.
    const NOTEID future = storeAgent("Future", "", {{"$AssistInfo", 0, newer}});
    ASSERT_EQ(db_.GetAgent(static_cast<unsigned long>(future), &agent), 0UL);
    EXPECT_EQ(agent.Open(0), WYERR_CORRUPT);
}

// Copies an agent between two open databases. CreateAgent makes the copy in memory, and it reaches
// the target database with its own Save.
TEST_F(AgentLife, CopyIntoAnotherDatabase) {
    const NOTEID id = saved("Source", 1, [](WYAgent& a) { a.SetComment(WYString("copied")); });
    ASSERT_EQ(EngDbCreate("other.qsf", 0, FALSE, 0, 0, 0), 0);
    WYDatabase other;
    ASSERT_EQ(session_.GetDatabase("other.qsf", &other, ""), 0UL);
    ASSERT_EQ(other.Open(0), 0UL);
    WYAgent source = reopened(id);
    WYAgent copy;
    ASSERT_EQ(other.CreateAgent(source, &copy), 0UL);
    ASSERT_EQ(copy.Save(0), 0UL);
    WYAgent found;
    // The copy is fetched again by name, so the comment is read from the stored note and not from
    // the handle that was just saved.
    ASSERT_EQ(other.GetAgent(WYString("Source"), &found), 0UL);
    ASSERT_EQ(found.Open(0), 0UL);
    EXPECT_EQ(std::string(found.GetComment()), "copied");
    // A copy into its own database keeps the name and so cannot be saved.
    WYAgent twin;
    ASSERT_EQ(db_.CreateAgent(source, &twin), 0UL);
    EXPECT_EQ(twin.Save(0), 0xC000009AUL);
}

// The setters run before the first save and the getters on a reopened agent, so each value has
// made the trip through the stored note.
TEST_F(AgentLife, AttributesReadBack) {
    const NOTEID id = saved("Attr", 1, [](WYAgent& a) {
        EXPECT_EQ(a.SetHideFromBrowsers(1), 0UL);
        EXPECT_EQ(a.SetHideFromClients(2), 0UL);  // only 1 sets
        EXPECT_EQ(a.SetHideFromR4Clients(1), 0UL);
        EXPECT_EQ(a.SetRunAsWebUser(1), 0UL);
        EXPECT_EQ(a.SetShowSearchInSearchBarMenu(1), 0UL);
        EXPECT_EQ(a.SetStoreHighlightsInDocuments(1), 0UL);
        EXPECT_EQ(a.SetAllowPublicAccessUsers(3), 0UL);  // the lowest bit
        EXPECT_EQ(a.SetAllowDesignRefreshToModify(7), 0UL);
        EXPECT_EQ(a.SetInheritsFromTemplateName(WYString("StdTemplate")), 0UL);
        EXPECT_EQ(a.SetComment(WYString("c")), 0UL);
        EXPECT_EQ(a.SetAgentDocumentsOption(WYAGENTDOCUMENTSOPTION_6), 0UL);
        // A value outside the accepted options is refused and leaves the earlier choice alone,
        // which is why option 6 is read back below.
        EXPECT_EQ(a.SetAgentDocumentsOption(static_cast<WYAGENTDOCUMENTSOPTION>(2)), WYERR_INVALID_PARAMETER);
        EXPECT_EQ(a.SetAlias(WYString("at")), 0UL);
    });
    WYAgent agent = reopened(id);
    EXPECT_EQ(agent.GetHideFromBrowsers(), 1);
    EXPECT_EQ(agent.GetHideFromClients(), 0);
    EXPECT_EQ(agent.GetHideFromR4Clients(), 1);
    EXPECT_EQ(agent.GetRunAsWebUser(), 1);
    EXPECT_EQ(agent.GetShowSearchInSearchBarMenu(), 1);
    EXPECT_EQ(agent.GetStoreHighlightsInDocuments(), 1);
    EXPECT_EQ(agent.GetAllowPublicAccessUsers(), 1);
    EXPECT_EQ(agent.GetAllowDesignRefreshToModify(), 1);
    EXPECT_EQ(std::string(agent.GetInheritsFromTemplateName()), "StdTemplate");
    EXPECT_EQ(agent.GetAgentDocumentsOption(), WYAGENTDOCUMENTSOPTION_6);
    EXPECT_EQ(std::string(agent.GetAlias()), "at");
    EXPECT_EQ(storedText(id, "$TITLE"), "Attr | at");
    EXPECT_EQ(storedText(id, "$PublicAccess"), "1");

    // An emptied template name takes "$Class" away; a change of the enabled flag alone
    // rewrites "$AssistFlags" alone and keeps its other letters.
    ASSERT_EQ(agent.SetInheritsFromTemplateName(WYString("")), 0UL);
    ASSERT_EQ(agent.Save(0), 0UL);
    EXPECT_EQ(countOf(id, "$Class"), 0);
    // The engine puts a further letter, "Z", into the item without the library's handle knowing.
    // The agent must then be reopened, or it would still work from what it loaded before.
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(dbHandle(), id, 0, &n), 0);
    ASSERT_EQ(EngItemSetText(n, "$AssistFlags", "EZ", TEXT_NUL_TERMINATED), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    EngNoteClose(n);
    agent = reopened(id);
    ASSERT_EQ(agent.SetIsEnabled(0), 0UL);
    ASSERT_EQ(agent.Save(0), 0UL);
    // Disabling removes the "E" and nothing else, so "EZ" becomes "Z". Rebuilding the item from
    // known flags would lose the other letter.
    EXPECT_EQ(storedText(id, "$AssistFlags"), "Z");
}

TEST_F(AgentLife, NameRules) {
    WYAgent agent;
    ASSERT_EQ(db_.CreateAgent(WYString("Start | s"), 1, &agent), 0UL);
    // SetName takes 129 bytes and refuses 130.
    EXPECT_EQ(agent.SetName(WYString(std::string(129, 'n').c_str())), 0UL);
    EXPECT_EQ(agent.SetName(WYString(std::string(130, 'n').c_str())), 0xC0000096UL);
    // Blanks alone and an empty string are both refused, but with different codes.
    EXPECT_EQ(agent.SetName(WYString("   ")), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(agent.SetName(WYString("")), WYERR_NULL_STRING);
    // A semicolon separates name and alias just as a bar does.
    ASSERT_EQ(agent.SetName(WYString("Report; rpt")), 0UL);
    EXPECT_EQ(std::string(agent.GetName()), "Report");
    EXPECT_EQ(std::string(agent.GetAlias()), "rpt");
    ASSERT_EQ(agent.SetName(WYString("x | ")), 0UL);  // empty pieces keep the alias
    EXPECT_EQ(std::string(agent.GetAlias()), "rpt");
    // 120 + 9 bytes pass SetAlias; the stored title with " | " is too long.
    ASSERT_EQ(agent.SetName(WYString(std::string(120, 'n').c_str())), 0UL);
    // With a 120-byte name, nine more bytes make 129 and pass, while ten make 130 and are refused.
    ASSERT_EQ(agent.SetAlias(WYString("123456789")), 0UL);
    EXPECT_EQ(agent.SetAlias(WYString("1234567890")), 0xC0000096UL);
    // Save counts the separator too: 120 + 3 + 9 is 132 bytes, over the limit although both
    // setters accepted their parts.
    EXPECT_EQ(agent.Save(0), 0xC0000096UL);
    EXPECT_EQ(agent.SetServerName(WYString(std::string(257, 's').c_str())), WYERR_OUT_OF_RANGE);
}

TEST_F(AgentLife, ServerNameKeptForScheduledAgentsOnly) {
    const NOTEID id = saved("Srv", 1, [](WYAgent& a) {
        // The results of these two setters are not checked here; the stored item and the reopened
        // agent show that they took effect.
        a.SetAgentSchedule(WYAGENTSCHEDULE_DAILY);
        a.SetServerName(WYString("CN=Mail1/O=Acme"));
    });
    EXPECT_EQ(storedText(id, "$MachineName"), "CN=Mail1/O=Acme");
    WYAgent agent = reopened(id);
    EXPECT_EQ(std::string(agent.GetServerName()), "CN=Mail1/O=Acme");
    // Leaving the server to be chosen on enabling makes a fixed name pointless, so the next save
    // removes "$MachineName" altogether.
    ASSERT_EQ(agent.SetChooseServerWhenEnabled(1), 0UL);
    ASSERT_EQ(agent.Save(0), 0UL);
    EXPECT_EQ(countOf(id, "$MachineName"), 0);
}
