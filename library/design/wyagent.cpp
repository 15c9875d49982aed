// Agents: the handle's class rules and open, the body over an opened agent note (registered
// with the note folder's choice of body), and arrays of agents.
#include "wydesignint.h"
#include "wyagent.h"

namespace {

WYNoteBody* makeAgentBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* status, unsigned long) {
    return new WYAgentBody(db, note, status);
}

const wy::DesignBodyRegistration g_agentBody(wy::DesignBody::Agent, makeAgentBody);

}  // namespace

WYAgentBody::WYAgentBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror) : WYNoteBody(note, db, wyerror) {}

WYAgentBody::~WYAgentBody() = default;

WYCLASSID WYAgentBody::GetClassID() const { return WYCLASSID_WYAGENTBODY; }

WYAgent::WYAgent() = default;

WYAgent::WYAgent(const WYAgent& other) : WYNote(other) {}

WYAgent::~WYAgent() = default;

WYAgent& WYAgent::operator=(const WYAgent& other) {
    WYNote::operator=(other);
    return *this;
}

WYCLASSID WYAgent::GetClassID() const { return WYCLASSID_WYAGENT; }

unsigned long WYAgent::Open(unsigned long flags) {
    if (GetBody()) return GetNoteBody()->Open(flags);
    return CreateNoteBody(0, flags, 1);
}

void WYAgent::ValidateNoteType(unsigned short noteClass) { wy::RequireNoteClass(noteClass, NOTE_CLASS_AGENT); }

void WYAgent::ValidateNoteType(const WYNoteBody* body) { wy::RequireBodyClass(body, WYCLASSID_WYAGENTBODY); }

void WYAgent::ValidateNoteType(const WYNote& note) {
    wy::RequireSourceClass(note, {WYCLASSID_WYAGENT, WYCLASSID_WYNOTE}, WYCLASSID_WYAGENTBODY);
}

// ---- Arrays of agents ---------------------------------------------------------------------------

WYCLASSID WYAgentArray::GetClassID() const { return WYCLASSID_WYAGENTARRAY; }

WYAgent WYAgentArray::operator[](unsigned long index) const {
    WYAgent agent;
    GetNote(index, &agent);
    return agent;
}
