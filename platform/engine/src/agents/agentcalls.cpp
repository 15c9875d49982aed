// The agent calls: an agent opened from its stored note, run contexts with their output, a run
// over the chosen documents (each stored in a transaction of its own) and the run information it
// leaves; the test control that scripts the run of an agent whose code the engine cannot run.
#include "agent.h"
#include "notes.h"
#include "npendrel_test.h"

#include <map>

namespace eng {
namespace agent {
namespace {

std::map<std::string, ScriptedRun>& scripted() {
    static std::map<std::string, ScriptedRun> runs;
    return runs;
}

STATUS findAgent(DHANDLE handle, Agent** agent) {
    *agent = find<Agent>(handle, Kind::Agent);
    return *agent ? NOERROR : ERR_BAD_HANDLE;
}

STATUS findContext(DHANDLE handle, RunContext** context) {
    *context = find<RunContext>(handle, Kind::AgentRunContext);
    return *context ? NOERROR : ERR_BAD_HANDLE;
}

// Ends an agent or a run context (its object goes with the handle).
STATUS dropHandle(DHANDLE handle, Kind kind) {
    if (!findHandle(handle, kind)) return ERR_BAD_HANDLE;
    removeHandle(handle);
    return NOERROR;
}

std::string statusText(STATUS st) {
    const char* text = messageText(static_cast<WORD>(st & 0x3FFF));
    return text ? text : "status " + std::to_string(st & 0x3FFF);
}

// Output of a run: into the context's memory, into the log, or dropped.
void emit(RunContext* context, const std::string& output, std::string* log) {
    if (!context || output.empty()) return;
    if (context->redirect == AGENT_OUTPUT_MEMORY || context->redirect == AGENT_OUTPUT_MEMORY_APPEND)
        context->output += output;
    else if (context->redirect == AGENT_OUTPUT_LOG)
        *log += output;
}

// Runs the code on one document: its items changed and saved in one transaction, then what
// happens outside the note. *processed tells whether the code took the document, *gone that it
// was deleted (by another writer) since it was selected: it is passed over.
STATUS runOnDocument(const Agent& agent, NOTEID id, std::string* mailBox, bool* processed, bool* gone) {
    *processed = false;
    *gone = false;
    OpenNote note;
    STATUS st = EngNoteOpen(agent.db, id, 0, &note.h);
    if (goneSinceSelected(st)) {
        *gone = true;
        return NOERROR;
    }
    if (st) return st;
    Effects effects;
    effects.mailBox = mailBox;
    st = runCode(agent.db, agent.records, note.h, 0, &effects);
    for (NOTEHANDLE made : effects.made) {
        if (!st) st = EngNoteUpdate(made, 0);
        EngNoteClose(made);
    }
    if (st || !effects.selected) return st;
    if (effects.modified && !effects.remove) {
        if ((st = EngNoteUpdate(note.h, 0)) == ERR_NOTE_DELETED) {
            *gone = true;
            return NOERROR;
        }
        if (st) return st;
        // Stored: the document counts even when what follows outside the note fails.
        *processed = true;
    }
    if ((st = applyEffects(agent.db, id, note.h, effects))) return st;
    *processed = true;
    return NOERROR;
}

STATUS run(const Agent& agent, RunContext* context, DWORD* processed, std::string* log) {
    if (agent.code == CodeKind::Script || agent.code == CodeKind::Java) {
        *log += "This engine has no runtime for " + std::string(agent.code == CodeKind::Script ? "script" : "Java") +
                " agents\n";
        return ERR_AGENT_NO_RUNTIME;
    }
    std::vector<NOTEID> ids;
    STATUS st = selectDocuments(agent, context ? context->document : NULLHANDLE, &ids);
    if (st) return st;
    *log += "Selected " + std::to_string(ids.size()) + " documents\n";
    std::string mailBox;
    for (NOTEID id : ids) {
        bool done = false, gone = false;
        st = runOnDocument(agent, id, &mailBox, &done, &gone);
        if (done) ++*processed;
        if (gone) *log += "Passed over document " + std::to_string(id) + ": deleted since it was selected\n";
        if (st) {
            *log += "Stopped at document " + std::to_string(id) + "\n";
            return st;
        }
    }
    return NOERROR;
}

}  // namespace

RunContext::~RunContext() {
    if (block) removeHandle(block);
}

OpenNote::~OpenNote() {
    if (h) EngNoteClose(h);
}

const ScriptedRun* scriptedRun(const std::string& name) {
    const auto it = scripted().find(foldDesignName(name));
    return it == scripted().end() ? nullptr : &it->second;
}

}  // namespace agent
}  // namespace eng

using namespace eng;
using namespace eng::agent;

STATUS EngAgentOpen(DBHANDLE db, NOTEID noteId, DHANDLE* agent) try {
    ENG_ENTRY("EngAgentOpen");
    if (!agent) return ERR_BAD_PARAM;
    *agent = NULLHANDLE;
    auto made = std::make_unique<Agent>();
    if (STATUS st = loadAgent(db, noteId, made.get())) return st;
    *agent = addHandle(Kind::Agent, std::move(made));
    return NOERROR;
}
ENG_CATCH

STATUS EngAgentClose(DHANDLE agent) try {
    ENG_ENTRY("EngAgentClose");
    return dropHandle(agent, Kind::Agent);
}
ENG_CATCH

STATUS EngAgentCreateRunContext(DHANDLE agent, DWORD reserved, DWORD, DHANDLE* context) try {
    ENG_ENTRY("EngAgentCreateRunContext");
    if (!context || reserved) return ERR_BAD_PARAM;
    *context = NULLHANDLE;
    Agent* a;
    if (STATUS st = findAgent(agent, &a)) return st;
    auto made = std::make_unique<RunContext>();
    made->agent = agent;
    *context = addHandle(Kind::AgentRunContext, std::move(made));
    return NOERROR;
}
ENG_CATCH

STATUS EngAgentDestroyRunContext(DHANDLE context) try {
    ENG_ENTRY("EngAgentDestroyRunContext");
    return dropHandle(context, Kind::AgentRunContext);
}
ENG_CATCH

STATUS EngAgentRedirectOutput(DHANDLE context, WORD kind) try {
    ENG_ENTRY("EngAgentRedirectOutput");
    RunContext* c;
    if (STATUS st = findContext(context, &c)) return st;
    if (kind > AGENT_OUTPUT_MEMORY_APPEND) return ERR_BAD_PARAM;
    c->redirect = kind;
    return NOERROR;
}
ENG_CATCH

STATUS EngAgentSetDocumentContext(DHANDLE context, NOTEHANDLE note) try {
    ENG_ENTRY("EngAgentSetDocumentContext");
    RunContext* c;
    if (STATUS st = findContext(context, &c)) return st;
    const Note* n = findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    const Agent* a = find<Agent>(c->agent, Kind::Agent);
    if (a && n->db != a->db) return ERR_BAD_PARAM;
    c->document = note;
    return NOERROR;
}
ENG_CATCH

STATUS EngAgentRun(DHANDLE agent, DHANDLE context, DWORD reserved, DWORD) try {
    ENG_ENTRY("EngAgentRun");
    if (reserved) return ERR_BAD_PARAM;
    Agent* a;
    if (STATUS st = findAgent(agent, &a)) return st;
    RunContext* c = nullptr;
    if (context) {
        if (STATUS st = findContext(context, &c)) return st;
        if (c->agent != agent) return ERR_BAD_PARAM;
        // The document must still be open.
        if (c->document && !findNote(c->document)) return ERR_BAD_HANDLE;
    }
    // The run's own changes are told from another writer's (the run information).
    RunStamps stamps;
    if (STATUS st = stamps.begin(*a)) return st;
    std::string log = "Started running agent '" + a->name + "'\n";
    DWORD processed = 0;
    STATUS st;
    if (const ScriptedRun* s = scriptedRun(a->name)) {
        st = s->status;
        processed = s->processed;
        emit(c, s->output, &log);
        log += s->log;
    } else {
        st = run(*a, c, &processed, &log);
    }
    log += "Ran agent '" + a->name + "': " + std::to_string(processed) + " documents processed";
    if (st) log += "; ended with: " + statusText(st);
    log += "\n";
    stamps.end();
    const STATUS written = writeRunInfo(*a, stamps, processed, st, log);
    return st ? st : written;
}
ENG_CATCH

STATUS EngAgentGetOutput(DHANDLE context, MEMHANDLE* output, DWORD* length) try {
    ENG_ENTRY("EngAgentGetOutput");
    if (!output || !length) return ERR_BAD_PARAM;
    *output = NULLHANDLE;
    *length = 0;
    RunContext* c;
    if (STATUS st = findContext(context, &c)) return st;
    if (c->block) {
        removeHandle(c->block);
        c->block = NULLHANDLE;
    }
    MemBlock* block = nullptr;
    MEMHANDLE made = NULLHANDLE;
    if (STATUS st = newMemBlock(0, static_cast<DWORD>(c->output.size() + 1), &made, &block)) return st;
    std::memcpy(block->data, c->output.data(), c->output.size());
    block->data[c->output.size()] = 0;
    block->owned = true;
    c->block = made;
    *output = made;
    *length = static_cast<DWORD>(c->output.size());
    return NOERROR;
}
ENG_CATCH

void EngTestScriptAgentRun(const char* name, STATUS status, const char* output, DWORD processed, const char* log) try {
    ENG_ENTRY_NOFAIL("EngTestScriptAgentRun");
    if (!name) {
        scripted().clear();
        return;
    }
    ScriptedRun& s = scripted()[foldDesignName(name)];
    s.status = status;
    s.output = output ? output : "";
    s.processed = processed;
    s.log = log ? log : "";
}
ENG_CATCH_VOID
