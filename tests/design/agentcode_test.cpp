// Agent code: formula, script and simple-action agents made, saved and read back, their items,
// and the code setters' checks.
#include "agentfixture.h"

using AgentCode = AgentTest;

TEST_F(AgentCode, FormulaAgent) {
    WYFormula formula(WYString("SELECT Form = \"Memo\""));
    // Capturing the formula by reference is fine because saved runs the function before it
    // returns.
    const NOTEID id = saved("F", 1, [&](WYAgent& a) { EXPECT_EQ(a.SetFormula(formula, WYAGENTFORMULATYPE_2), 0UL); });
    WYAgent agent = reopened(id);
    EXPECT_EQ(agent.GetActionType(), WYACTIONTYPE_FORMULA);
    WYFormula back;
    // The type starts as NONE, so finding type 2 afterwards proves that GetFormula wrote it.
    WYAGENTFORMULATYPE type = WYAGENTFORMULATYPE_NONE;
    ASSERT_EQ(agent.GetFormula(&back, &type), 0UL);
    EXPECT_EQ(type, WYAGENTFORMULATYPE_2);
    EXPECT_EQ(std::string(back.GetText()), std::string(formula.GetText()));
    WYMivoraScript script;
    // Asking for a kind of code the agent does not hold gives this code; a formula asked of a
    // simple-action agent gives the same one below.
    EXPECT_EQ(agent.GetMivoraScript(&script), 0xC0000094UL);
    EXPECT_EQ(agent.GetFormula(nullptr, &type), WYERR_INVALID_PARAMETER);
    // 65412 is 0xFF84, kept as a positive number and not as a negative 16-bit value. A missing
    // item would read as storedNumber's default, 12345.
    EXPECT_EQ(storedNumber(id, "$AssistType"), 65412);
}

TEST_F(AgentCode, ScriptAgentWithAndWithoutObjectCode) {
    const NOTEID id = saved("Sc", 1, [](WYAgent& a) {
        // Object code is raw bytes, so its length is passed explicitly.
        EXPECT_EQ(a.SetMivoraScript(WYMivoraScript(WYString("Sub Initialize\nEnd Sub"), "\x01\x02\x03", 3)), 0UL);
    });
    WYAgent agent = reopened(id);
    EXPECT_EQ(agent.GetActionType(), WYACTIONTYPE_MIVORASCRIPT);
    WYMivoraScript back;
    ASSERT_EQ(agent.GetMivoraScript(&back), 0UL);
    EXPECT_EQ(std::string(back.GetSource()), "Sub Initialize\nEnd Sub");
    ASSERT_EQ(back.GetObjectCodeLength(), 3UL);
    EXPECT_EQ(std::string(back.GetObjectCode(), 3), "\x01\x02\x03");
    EXPECT_NE(storedValue(id, "$Flags").find('L'), std::string::npos);

    // Replacing the script with one that has no object code must also drop the old bytes. The
    // variable back still holds three from the first read, so a length of 0 shows it was refilled.
    ASSERT_EQ(agent.SetMivoraScript(WYMivoraScript(WYString("Print 1"))), 0UL);
    ASSERT_EQ(agent.Save(0), 0UL);
    ASSERT_EQ(reopened(id).GetMivoraScript(&back), 0UL);
    EXPECT_EQ(back.GetObjectCodeLength(), 0UL);
    // A formula set later leaves the script's object-code item in place.
    ASSERT_EQ(agent.SetFormula(WYFormula(WYString("1")), WYAGENTFORMULATYPE_1), 0UL);
    ASSERT_EQ(agent.Save(0), 0UL);
    EXPECT_EQ(countOf(id, "$AssistAction_Ex"), 1);
    // The "L" follows the agent's present kind of code, so it goes even though the object-code
    // item stays.
    EXPECT_EQ(storedValue(id, "$Flags").find('L'), std::string::npos);

    // A script item whose count runs past its value is corrupt.
    std::string action = word(16) + "\x81\x02" + word(0xFF85) + word(12) + std::string(4, '\0') + word(0xFFFF) +
                         word(0xFFFF) + "ab";
    // The record's fixed part is complete at 2 + 2 + 4 + 2 + 2 = 12 bytes, but its last words say
    // 65535 while two bytes follow. Loading has to hold such counts against the real length of the
    // value.
    const NOTEID bad = storeAgent("BadScript", "", {{"$AssistType", 0, word(TYPE_NUMBER) + doubleBytes(65413)},
                                                   {"$AssistAction", 0, action}});
    WYAgent broken;
    ASSERT_EQ(db_.GetAgent(static_cast<unsigned long>(bad), &broken), 0UL);
    EXPECT_EQ(broken.Open(0), WYERR_CORRUPT);
}

TEST_F(AgentCode, SimpleActionAgents) {
    // An agent whose code was never set stores the header alone and "$AssistType" -1.
    const NOTEID none = saved("Empty");
    // The header is four bytes, the word 16 and then 81 02, with no action record after it.
    EXPECT_EQ(storedValue(none, "$AssistAction"), word(16) + "\x81\x02");
    EXPECT_EQ(storedValue(none, "$AssistAction_Ex"), word(20) + "\x81\x02");
    EXPECT_EQ(storedNumber(none, "$AssistType"), -1);
    WYSimpleActions empty;
    // Code that was never set reads back as a list of no actions, not as an error.
    ASSERT_EQ(reopened(none).GetSimpleActions(&empty), 0UL);
    EXPECT_EQ(empty.GetCount(), 0UL);

    // A list whose first action runs a formula stays a list with all its actions.
    WYSimpleRunFormulaAction runFormula;
    ASSERT_EQ(runFormula.SetFormula(WYFormula(WYString("FIELD A := 1"))), 0UL);
    WYSimpleRunAgentAction runAgent;
    ASSERT_EQ(runAgent.SetAgentName(WYString("Other")), 0UL);
    WYSimpleActions list;
    ASSERT_EQ(list.Append(runFormula), 0UL);
    ASSERT_EQ(list.Append(runAgent), 0UL);
    const NOTEID id = saved("Two", 1, [&](WYAgent& a) { EXPECT_EQ(a.SetSimpleActions(list), 0UL); });
    // The first round reads what the original save wrote, the second what a loaded list wrote when
    // saved again. An action lost on either path would show in the count.
    for (int round = 0; round < 2; ++round) {
        WYAgent agent = reopened(id);
        EXPECT_EQ(agent.GetActionType(), WYACTIONTYPE_SIMPLE_ACTIONS) << round;
        WYSimpleActions back;
        ASSERT_EQ(agent.GetSimpleActions(&back), 0UL);
        ASSERT_EQ(back.GetCount(), 2UL);
        // Index 1 must still be the action that runs an agent, so the order of the list is kept as
        // well as its length.
        EXPECT_EQ(std::string(WYSimpleRunAgentAction(back[1]).GetAgentName()), "Other");
        ASSERT_EQ(agent.SetComment(WYString("saved again")), 0UL);
        ASSERT_EQ(agent.Save(0), 0UL);
    }

    // A list without body is refused before the old code goes.
    WYAgent agent = reopened(id);
    // A default-made list has no body, which differs from a list of no actions.
    EXPECT_EQ(agent.SetSimpleActions(WYSimpleActions()), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(agent.GetActionType(), WYACTIONTYPE_SIMPLE_ACTIONS);
    WYSimpleActions kept;
    ASSERT_EQ(agent.GetSimpleActions(&kept), 0UL);
    EXPECT_EQ(kept.GetCount(), 2UL);
    WYFormula f;
    WYAGENTFORMULATYPE type;
    EXPECT_EQ(agent.GetFormula(&f, &type), 0xC0000094UL);
}

TEST_F(AgentCode, StoredKindsAndFirstRecords) {
    // No "$AssistType", -1 and 0 all mean simple actions; a formula item whose first record is
    // no formula reads as no formula.
    const struct {
        const char* name;
        std::vector<RawItem> items;
        WYACTIONTYPE type;
    } cases[] = {
        {"NoType", {}, WYACTIONTYPE_SIMPLE_ACTIONS},
        {"Minus", {{"$AssistType", 0, word(TYPE_NUMBER) + doubleBytes(-1)}}, WYACTIONTYPE_SIMPLE_ACTIONS},
        {"Zero", {{"$AssistType", 0, word(TYPE_NUMBER) + doubleBytes(0)}}, WYACTIONTYPE_SIMPLE_ACTIONS},
        {"NotFormula",
         {{"$AssistType", 0, word(TYPE_NUMBER) + doubleBytes(65412)},
          {"$AssistAction", 0, word(16) + "\x81\x02" + word(0xFF90) + word(12) + std::string(8, '\0')}},
         WYACTIONTYPE_FORMULA},
    };
    for (const auto& c : cases) {
        // The kind comes from "$AssistType" and not from the records: "NotFormula" reports a
        // formula although its first record is 0xFF90.
        WYAgent agent = reopened(storeAgent(c.name, "", c.items));
        EXPECT_EQ(agent.GetActionType(), c.type) << c.name;
    }
    WYAgent notFormula;
    ASSERT_EQ(db_.GetAgent(WYString("NotFormula"), &notFormula), 0UL);
    ASSERT_EQ(notFormula.Open(0), 0UL);
    WYFormula f;
    WYAGENTFORMULATYPE type = WYAGENTFORMULATYPE_NONE;
    // The call succeeds but hands back a null formula, so a caller has to test IsNull even after a
    // status of 0.
    ASSERT_EQ(notFormula.GetFormula(&f, &type), 0UL);
    EXPECT_TRUE(f.IsNull());
}
