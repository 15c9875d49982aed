// Agents from a database made elsewhere: agent notes of any items (the schedule record, the
// code items with their simple-action lists, formulas, scripts and Java records, the query item
// "$AssistQuery", the older macro items) and the run-information object their "$AssistRunInfo"
// names, read through the library's agent handle and run through the engine. Every note opens
// or is refused with a status; an agent that opens answers every getter with a value or a
// status, runs with a status, and reads its run data (the stored object, which the run is made
// to leave as it was: the input's, or the agent's own where it does not own the input's) within
// the object's bytes; an agent saved opens again; no engine handle
// stays.
//
// Input: the notes (design.h), then the bytes of the run-information object given to every
// agent note that names one.
#include "design.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

using fuzz::design::call;
using fuzz::design::read;

void readSearches(WYAgent& agent) {
    WYSearches searches;
    if (call([&] { return agent.GetSearches(&searches); }) != 0) return;
    unsigned long count = 0;
    read([&] { count = searches.GetCount(); });
    for (unsigned long i = 0; i < count && i < 32; ++i) {
        read([&] {
            const WYSearch search = searches[i];
            switch (search.GetSearchType()) {
            case WYSEARCHTYPE_BY_AUTHOR: (void)WYSearchByAuthor(search).GetAuthorList(); break;
            case WYSEARCHTYPE_BY_DATE: (void)WYSearchByDate(search).GetNumberOfDays(); break;
            case WYSEARCHTYPE_BY_TEXT_IN_FIELD: (void)WYSearchByTextInField(search).GetSearchString(); break;
            case WYSEARCHTYPE_BY_NUMBER_IN_FIELD: (void)WYSearchByNumberInField(search).GetNumberCondition(); break;
            case WYSEARCHTYPE_BY_DATE_IN_FIELD: (void)WYSearchByDateInField(search).GetDateCondition(); break;
            case WYSEARCHTYPE_BY_FIELDS_IN_FORM: (void)WYSearchByFieldsInForm(search).GetFieldNames(); break;
            case WYSEARCHTYPE_IN_FOLDER: (void)WYSearchInFolder(search).GetFolderName(); break;
            case WYSEARCHTYPE_BY_FORM_USED: (void)WYSearchByFormUsed(search).GetFormNames(); break;
            case WYSEARCHTYPE_BY_TEXT_TERMS: (void)WYSearchByTextTerms(search).GetSearchStrings(); break;
            case WYSEARCHTYPE_BY_PLAIN_TEXT: (void)WYSearchByPlainText(search).GetSearchString(); break;
            default: break;
            }
        });
    }
}

void readAgent(WYAgent& agent) {
    read([&] { (void)agent.GetName(); });
    read([&] { (void)agent.GetAlias(); });
    read([&] { (void)agent.GetComment(); });
    read([&] { (void)agent.GetInheritsFromTemplateName(); });
    read([&] { (void)agent.GetServerName(); });
    read([&] { (void)agent.GetIsEnabled(); });
    read([&] { (void)agent.GetIsShared(); });
    read([&] { (void)agent.IsR3Macro(); });
    read([&] { (void)agent.GetAgentDocumentsOption(); });
    read([&] { (void)agent.GetAgentSchedule(); });
    read([&] { (void)agent.GetStartHour(); });
    read([&] { (void)agent.GetDayOfMonth(); });
    read([&] { (void)agent.GetStartDate(); });
    read([&] { (void)agent.GetEndDate(); });
    read([&] { (void)agent.GetActionType(); });
    WYFormula formula;
    WYAGENTFORMULATYPE formulaType = WYAGENTFORMULATYPE_NONE;
    if (call([&] { return agent.GetFormula(&formula, &formulaType); }) == 0) read([&] { (void)formula.GetText(); });
    WYMivoraScript script;
    (void)call([&] { return agent.GetMivoraScript(&script); });
    WYSimpleActions actions;
    if (call([&] { return agent.GetSimpleActions(&actions); }) == 0) fuzz::design::readSimpleActions(actions);
    WYAgentJava java;
    if (call([&] { return agent.GetJavaCode(&java); }) == 0) {
        read([&] { (void)java.GetBaseClassName(); });
        read([&] { (void)java.GetCodePath(); });
        read([&] { (void)java.GetFilenames(); });
    }
    readSearches(agent);
}

// Points every "$AssistRunInfo" of the notes at a new object holding the bytes: its ID (0 when
// there is none).
DWORD giveRunInfo(std::vector<fuzz::design::Note>* notes, const std::string& object) {
    if (object.empty()) return 0;
    DBHANDLE db = fuzz::design::databaseHandle();
    DWORD id = 0;
    if (EngObjectAlloc(db, static_cast<DWORD>(object.size()), 1, 0, &id) == NOERROR) {
        MEMHANDLE bytes = fuzz::memOf(object);
        (void)EngObjectWrite(db, id, bytes, 0, static_cast<DWORD>(object.size()));
        EngMemFree(bytes);
    }
    for (fuzz::design::Note& note : *notes)
        for (fuzz::design::Item& item : note.items)
            if (item.name == "$AssistRunInfo" && item.value.size() >= 6) std::memcpy(&item.value[2], &id, sizeof id);
    return id;
}

// The size of the run-information object the stored agent names now (0: none): the store or
// the run gives an agent whose value names an object it does not own one of its own.
DWORD namedObjectSize(NOTEID id) {
    for (const fuzz::design::Item& item : fuzz::design::readNote(fuzz::design::databaseHandle(), id).items) {
        if (strcasecmp(item.name.c_str(), "$AssistRunInfo") != 0 || item.value.size() < 6) continue;
        WORD type = 0;
        DWORD object = 0, size = 0;
        std::memcpy(&type, item.value.data(), sizeof type);
        std::memcpy(&object, item.value.data() + 2, sizeof object);
        if (EngObjectGetSize(fuzz::design::databaseHandle(), object, type, &size, nullptr, nullptr) == NOERROR)
            return size;
    }
    return 0;
}

void freeObject(DWORD id) {
    if (id) (void)EngObjectFree(fuzz::design::databaseHandle(), id);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::design::warmUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::design::session();
    fuzz::Input in(data, size);
    std::vector<fuzz::design::Note> notes = fuzz::design::decode(in, 6);
    const std::string object = in.rest();
    // The object goes in first, the notes after: their "$AssistRunInfo" names it.
    const DWORD objectId = giveRunInfo(&notes, object);
    const std::vector<NOTEID> ids = fuzz::design::storeNotes(notes);
    {
        fuzz::NoLeaks noLeaks;
        WYDatabase db = fuzz::design::openDatabase();
        for (NOTEID id : ids) {
            WYAgent agent;
            if (call([&] { return db.GetNote(static_cast<unsigned long>(id), &agent); }) != 0) continue;
            const unsigned long opened = call([&] { return agent.Open(0); });
            FUZZ_CHECK(opened == 0 || !agent.IsOpen(), "an agent that does not open stays closed");
            if (opened) continue;
            readAgent(agent);
            // The run leaves the stored object as it is, so that the run data is read from it.
            EngTestFailCall("EngObjectRealloc", 1, ERR_DISK_FULL);
            (void)call([&] { return agent.Execute(0, WYAGENTOUTPUTOPTION_TO_MEMORY); });
            EngTestClearFailures();
            read([&] {
                const WYAgentRunData data = agent.GetAgentRunData();
                const WYString log = data.GetRunLog();
                const size_t bound = std::max<size_t>(object.size(), namedObjectSize(id));
                FUZZ_CHECK(log.GetBufLength() <= bound, "the run log lies within its object");
            });
            const bool saved = call([&] { return agent.SetComment(WYString("fuzzed")); }) == 0 &&
                               call([&] { return agent.Save(0); }) == 0;
            read([&] { (void)agent.Close(); });
            if (saved) {
                const unsigned long again = call([&] { return agent.Open(0); });
                FUZZ_CHECK(again == 0, "a saved agent opens again: status " + std::to_string(again));
                if (again == 0) readAgent(agent);
                read([&] { (void)agent.Close(); });
            }
        }
        WYAgentArray agents;
        (void)call([&] { return db.GetAgents(&agents); });
        (void)call([&] { return db.Close(); });
    }
    freeObject(objectId);
    fuzz::design::undoInput();
    return 0;
}
