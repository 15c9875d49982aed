// Agents: the handle's class rules and open, and the body over an opened agent note.
#include "wynoteint.h"
#include "wyagent.h"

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
