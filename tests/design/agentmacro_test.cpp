// Agents in the older macro form: read from their items, kept in that form while they fit it
// (and read back the same), converted to the newer form, and the items that decide the
// schedule.
#include "agentfixture.h"

using AgentMacro = AgentTest;

namespace {

std::string code(const char* formula) {
    WYFormula f{WYString(formula)};
    return std::string(f.GetCode(), f.GetCodeLength());
}

std::string typeDigit(char d) { return word(TYPE_TEXT) + std::string(1, d); }

}  // namespace

TEST_F(AgentMacro, QueryMacroReadKeptAndConverted) {
    const NOTEID id = store(NOTE_CLASS_AGENT, {{"$TITLE", 0, textListValue({"Old"})},
                                               {"$Flags", 0, textValue("M")},
                                               {"$Type", 0, typeDigit('1')},
                                               {"$Period", 0, typeDigit('1')},
                                               {"$Operation", 0, typeDigit('1')},
                                               {"$Formula", 0, word(0x600) + code("FIELD A := 1")},
                                               {"$Formula2", 0, word(0x600) + code("FIELD B := 2")},
                                               {"$Query", 0, textValue("budget")},
                                               {"$Highlight", 0, textValue("1")}});
    for (int round = 0; round < 2; ++round) {
        WYAgent agent = reopened(id);
        EXPECT_EQ(agent.IsR3Macro(), 1) << round;
        EXPECT_EQ(agent.GetAgentSchedule(), WYAGENTSCHEDULE_DAILY) << round;
        EXPECT_EQ(agent.GetStartHour(), 1UL);
        EXPECT_EQ(agent.GetStoreHighlightsInDocuments(), 1);
        WYFormula formula;
        WYAGENTFORMULATYPE type = WYAGENTFORMULATYPE_NONE;
        ASSERT_EQ(agent.GetFormula(&formula, &type), 0UL);
        EXPECT_EQ(std::string(formula.GetText()), std::string(WYFormula(WYString("FIELD B := 2;SELECT @All")).GetText()));
        EXPECT_EQ(type, WYAGENTFORMULATYPE_1);
        WYSearches searches;
        ASSERT_EQ(agent.GetSearches(&searches), 0UL);
        ASSERT_EQ(searches.GetCount(), 1UL) << round;
        EXPECT_EQ(std::string(WYSearchByPlainText(searches[0]).GetSearchString()), "budget");
        // A change that keeps the form writes the older items again.
        ASSERT_EQ(agent.SetComment(WYString("kept")), 0UL);
        ASSERT_EQ(agent.Save(0), 0UL);
        EXPECT_EQ(countOf(id, "$AssistInfo"), 0) << round;
        EXPECT_EQ(storedText(id, "$Type"), "1");
        EXPECT_EQ(storedText(id, "$Scan"), "5");
        EXPECT_EQ(storedText(id, "$Period"), "1");
    }
    // Converted: the next save writes the newer form and removes the older items.
    WYAgent agent = reopened(id);
    ASSERT_EQ(agent.ConvertR3MacroToAgent(), 0UL);
    ASSERT_EQ(agent.Save(0), 0UL);
    for (const char* old : {"$Type", "$Scan", "$Period", "$Formula", "$Formula2", "$Operation", "$Highlight"})
        EXPECT_EQ(countOf(id, old), 0) << old;
    WYAgent newer = reopened(id);
    EXPECT_EQ(newer.IsR3Macro(), 0);
    EXPECT_EQ(newer.GetAgentSchedule(), WYAGENTSCHEDULE_DAILY);
    EXPECT_EQ(newer.GetActionType(), WYACTIONTYPE_FORMULA);
    WYSearches searches;
    ASSERT_EQ(newer.GetSearches(&searches), 0UL);
    EXPECT_EQ(searches.GetCount(), 1UL);
    // Its run data comes as a new agent's does: a run records itself and reads back.
    EXPECT_EQ(countOf(id, "$AssistRunInfo"), 1);
    EXPECT_EQ(countOf(id, "$AssistLastRun"), 1);
    ASSERT_EQ(newer.Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);
    EXPECT_NE(std::string(newer.GetAgentRunData().GetRunLog()).find("Ran agent 'Old'"), std::string::npos);
    // Saved again, it keeps the one run-information object it has.
    ASSERT_EQ(newer.SetComment(WYString("again")), 0UL);
    ASSERT_EQ(newer.Save(0), 0UL);
    EXPECT_EQ(countOf(id, "$AssistRunInfo"), 1);
}

TEST_F(AgentMacro, ItemsThatDecideTheSchedule) {
    const std::string formula = word(0x600) + code("FIELD A := 1");
    // "$Type" 1 without "$Period": never runs, disabled.
    WYAgent never = reopened(store(NOTE_CLASS_AGENT, {{"$TITLE", 0, textListValue({"N"})}, {"$Type", 0, typeDigit('1')},
                                                      {"$Formula", 0, formula}}));
    EXPECT_EQ(never.GetAgentSchedule(), WYAGENTSCHEDULE_NO_INTERVAL);
    EXPECT_EQ(never.GetIsEnabled(), 0);
    // Weekly with the environment's day out of range and hour unset.
    ASSERT_EQ(EngEnvSetInt("WeeklyMacrosDay", 9), 0);
    WYAgent weekly = reopened(store(NOTE_CLASS_AGENT, {{"$TITLE", 0, textListValue({"W"})}, {"$Type", 0, typeDigit('1')},
                                                       {"$Period", 0, typeDigit('2')}, {"$Formula", 0, formula}}));
    EXPECT_EQ(weekly.GetAgentSchedule(), WYAGENTSCHEDULE_WEEKLY_DAY_1);
    EXPECT_EQ(weekly.GetStartHour(), 2UL);
    // "$Type" missing on a note of class 0x8200: trigger 2 with the default-class flag, written
    // back with that class.
    WORD cls = 0x8200;
    const NOTEID triggered = store(cls, {{"$TITLE", 0, textListValue({"T"})}, {"$Formula", 0, formula}});
    WYAgent t = reopened(triggered);
    EXPECT_EQ(t.GetAgentSchedule(), WYAGENTSCHEDULE_TRIGGER_2);
    ASSERT_EQ(t.SetComment(WYString("x")), 0UL);
    ASSERT_EQ(t.Save(0), 0UL);
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(dbHandle(), triggered, 0, &n), 0);
    ASSERT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_CLASS, &cls), 0);
    EngNoteClose(n);
    EXPECT_EQ(cls, 0x8200);
    EXPECT_EQ(storedText(triggered, "$Type"), "2");
    // "$Scan" 4 is not in the table: documents option 1; "$Type" 7 leaves it to "$Scan".
    WYAgent scan = reopened(store(NOTE_CLASS_AGENT, {{"$TITLE", 0, textListValue({"S"})}, {"$Type", 0, typeDigit('7')},
                                                     {"$Scan", 0, typeDigit('4')}, {"$Formula", 0, word(0x600)}}));
    EXPECT_EQ(scan.GetAgentDocumentsOption(), WYAGENTDOCUMENTSOPTION_1);
    EXPECT_EQ(scan.GetAgentSchedule(), WYAGENTSCHEDULE_TRIGGER_4);
    EXPECT_EQ(scan.GetActionType(), WYACTIONTYPE_NONE);  // a formula item of its type word alone sets none
}

TEST_F(AgentMacro, AgentsThatNoLongerFit) {
    const std::string formula = word(0x600) + code("FIELD A := 1");
    auto daily = [&](const char* title) {
        return store(NOTE_CLASS_AGENT, {{"$TITLE", 0, textListValue({title})}, {"$Type", 0, typeDigit('1')},
                                        {"$Period", 0, typeDigit('1')}, {"$Formula", 0, formula}});
    };
    // A new schedule the older form cannot express; an alias; a changed daily hour.
    const NOTEID monthly = daily("M1");
    WYAgent a = reopened(monthly);
    ASSERT_EQ(a.SetAgentSchedule(WYAGENTSCHEDULE_MONTHLY), 0UL);
    ASSERT_EQ(a.Save(0), 0UL);
    EXPECT_EQ(countOf(monthly, "$Type"), 0);
    EXPECT_EQ(countOf(monthly, "$AssistInfo"), 1);
    const NOTEID aliased = daily("M2");
    WYAgent b = reopened(aliased);
    ASSERT_EQ(b.SetAlias(WYString("m2")), 0UL);
    ASSERT_EQ(b.Save(0), 0UL);
    EXPECT_EQ(storedText(aliased, "$TITLE"), "M2 | m2");
    EXPECT_EQ(countOf(aliased, "$AssistInfo"), 1);
    ASSERT_EQ(EngEnvSetInt("DailyMacrosHour", 5), 0);
    const NOTEID hour = daily("M3");
    WYAgent c = reopened(hour);
    ASSERT_EQ(c.SetComment(WYString("still fits")), 0UL);
    ASSERT_EQ(c.Save(0), 0UL);
    EXPECT_EQ(countOf(hour, "$AssistInfo"), 0);
    // The body read at hour 5 no longer fits once the entry says 6.
    ASSERT_EQ(EngEnvSetInt("DailyMacrosHour", 6), 0);
    ASSERT_EQ(c.SetComment(WYString("no longer")), 0UL);
    ASSERT_EQ(c.Save(0), 0UL);
    EXPECT_EQ(countOf(hour, "$AssistInfo"), 1);
}
