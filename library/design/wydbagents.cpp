// The agents of a database: lookup by name (the engine's design lookup, then a scan of the
// agent notes by title and alias), the list of agents, new agents and copies, deletion.
#include "wydesignint.h"
#include "wyagent.h"
#include "wydatabase.h"
#include "wyidtable.h"
#include "npendrel.h"

#include <cstring>

namespace {

constexpr WORD kOpenFlags = 1;

// A note record of class 0x200 is an agent unless "$Flags" holds X, s, t or O.
bool agentFlags(const char* flags, WORD length) {
    // strchr also finds the terminating zero of its search string, so without the second test a
    // zero byte in the flags would count as one of the four letters. Empty flags pass as an agent.
    for (WORD i = 0; i < length; ++i)
        if (std::strchr("XstO", flags[i]) && flags[i]) return false;
    return true;
}

// Opens a note for a look at its items; closed again when the scope ends.
class OpenNote {
public:
    // A failed open does not throw. Users check status() before they rely on get() or isAgent().
    OpenNote(DBHANDLE db, NOTEID id) { status_ = EngNoteOpen(db, id, kOpenFlags, &note_); }
    ~OpenNote() {
        if (note_ != NULLHANDLE) wy::Unreported(EngNoteClose(note_));
    }
    // The destructor closes the handle, so a copy would close the same note twice.
    OpenNote(const OpenNote&) = delete;
    OpenNote& operator=(const OpenNote&) = delete;
    STATUS status() const { return status_; }
    NOTEHANDLE get() const { return note_; }
    bool isAgent() const {
        char flags[32] = {};
        const WORD length = EngItemGetText(note_, "$Flags", flags, sizeof flags);
        return agentFlags(flags, length);
    }

private:
    // Starting from the null handle lets the destructor skip the close when the open delivered no
    // handle.
    NOTEHANDLE note_ = NULLHANDLE;
    STATUS status_ = NOERROR;
};

// The text without a leading "(" and without a trailing ")" (each when present).
std::string withoutParentheses(std::string text) {
    // Each end is treated on its own: "(Daily)" and "(Daily" both become "Daily", and "((a))"
    // becomes "(a)". A lone "(" is empty after this step, which is why emptiness is tested again
    // before back() is used.
    if (!text.empty() && text.front() == '(') text.erase(0, 1);
    if (!text.empty() && text.back() == ')') text.pop_back();
    return text;
}

WYString engineString(const std::string& text) {
    return WYString(reinterpret_cast<const int*>(text.data()), static_cast<unsigned long>(text.size()));
}

// Whether the title (or one of its aliases) names the agent; a failure of the split is *status.
bool titleMatches(const std::string& title, const WYString& wanted, unsigned long* status) {
    // The whole title is compared first, then each piece between bars. A title "(Daily|nightly)"
    // is reduced to "Daily|nightly", and a search for "nightly" matches its second piece.
    const WYString compared = engineString(withoutParentheses(title));
    if (WYStringCompare(wanted, compared, 0) == 0) return true;
    WYText pieces;
    const unsigned long parsed = compared.Parse(WYString("|"), &pieces, 1);
    // WYWARN_NOT_FOUND from the split is no failure, since the undivided title has already been
    // compared.
    if (parsed && parsed != WYWARN_NOT_FOUND) {
        *status = parsed;
        return false;
    }
    for (unsigned long i = 0; i < pieces.GetCount(); ++i)
        if (WYStringCompare(wanted, WYString(pieces[i]), 0) == 0) return true;
    return false;
}

// Every agent ID of one listing (class mask 0x200 or, for private design notes, 0x1000).
// *status: 0, or the failure that ended the walk.
template <class Visit>
STATUS scanAgents(DBHANDLE db, WORD mask, Visit visit) {
    TIMEDATE since = {}, until = {};
    EngTimeSetSpecial(0, &since);
    DHANDLE table = NULLHANDLE;
    const STATUS listed = EngDbGetModifiedNoteIds(db, mask, since, &until, &table);
    // The listing can fail and still deliver a table, which then has to be destroyed here. Having
    // no notes to list counts as success with nothing visited.
    if (listed != NOERROR) {
        if (table != NULLHANDLE) wy::Unreported(EngIdTableDestroy(table));
        return (listed & ERR_MASK) == ERR_NO_MODIFIED_NOTES ? NOERROR : listed & ERR_MASK;
    }
    STATUS status = NOERROR;
    DWORD id = 0;
    // TRUE asks for the first ID and FALSE for each following one. A nonzero status from the
    // visitor also ends the loop and becomes the result.
    for (BOOL more = EngIdTableScan(table, TRUE, &id); more && status == NOERROR; more = EngIdTableScan(table, FALSE, &id)) {
        if (id & NOTEID_DELETED_MASK) continue;
        // The note is closed at the end of each round, including those left by continue or break,
        // so a visitor must not keep the handle it is given.
        OpenNote note(db, id);
        // A note that cannot be opened for this reason is passed over. Other open failures end the
        // walk, so that an incomplete search is not taken for "no such agent".
        if ((note.status() & ERR_MASK) == ERR_NOTE_NOT_OPENABLE) continue;
        if (note.status() != NOERROR) {
            status = note.status() & ERR_MASK;
            break;
        }
        // The private listing can contain design notes of other kinds, so the class is read from
        // the note header. Notes listed under the agent class need no such check.
        if (mask != NOTE_CLASS_AGENT) {
            WORD noteClass = 0;
            if (EngNoteReadHeader(note.get(), NOTE_MEMBER_CLASS, &noteClass) != NOERROR || !(noteClass & NOTE_CLASS_AGENT))
                continue;
        }
        if (!note.isAgent()) continue;
        bool stop = false;
        status = visit(static_cast<NOTEID>(id), note.get(), &stop);
        if (stop) break;
    }
    wy::Unreported(EngIdTableDestroy(table));
    return status;
}

}  // namespace

namespace wy {
namespace agent {

// The note ID of the agent that a name stands for: 0 when there is none, *status the failure
// of a lookup that could not answer.
NOTEID FindAgent(DBHANDLE db, const WYString& name, unsigned long* status) {
    *status = 0;
    NOTEID id = 0;
    // The private lookup runs only when the shared one finds nothing, so a shared agent wins over
    // a private one of the same name.
    if (EngDesignFindShared(db, name.GetBuf(), NOTE_CLASS_AGENT, &id) == NOERROR ||
        EngDesignFindPrivate(db, name.GetBuf(), NOTE_CLASS_AGENT, &id) == NOERROR) {
        OpenNote note(db, id);
        // The engine named a note that cannot be opened. This is reported as a failure instead of
        // going on to the scan, which might answer with a different agent.
        if (note.status() != NOERROR) {
            *status = note.status() & ERR_MASK;
            return 0;
        }
        // If the flags say the note is no agent, the search continues below, where another note
        // may carry the same name.
        if (note.isAgent()) return id;
    }
    const std::string wanted = withoutParentheses(std::string(name.GetBuf(), name.GetBufLength()));
    // A name such as "()" has nothing left to search for. The scan compares both sides without
    // outer parentheses, so "Daily" finds an agent titled "(Daily)".
    if (wanted.empty()) return 0;
    const WYString search = engineString(wanted);
    NOTEID found = 0;
    // The agent class is scanned before the private design notes, and a match in the first listing
    // returns before the second is read.
    for (WORD mask : {WORD(NOTE_CLASS_AGENT), WORD(0x1000)}) {
        const STATUS scanned = scanAgents(db, mask, [&](NOTEID noteID, NOTEHANDLE note, bool* stop) -> STATUS {
            char title[129] = {};
            // Notes without a title cannot match and are passed over; NOERROR lets the walk go on.
            if (EngItemGetTextListCount(note, "$TITLE") == 0) return NOERROR;
            const WORD length = EngItemGetTextListEntry(note, "$TITLE", 0, title, sizeof title);
            if (length == 0) return NOERROR;
            unsigned long parsed = 0;
            if (titleMatches(std::string(title, length), search, &parsed)) {
                found = noteID;
                *stop = true;
            }
            // A title that cannot be split ends the search with its status, since a later "not
            // found" would be unreliable.
            if (parsed) *stop = true;
            return static_cast<STATUS>(parsed);
        });
        if (scanned != NOERROR) {
            *status = scanned;
            return 0;
        }
        if (found) return found;
    }
    return 0;
}

}  // namespace agent
}  // namespace wy

int WYDatabaseBody::AgentExists(const WYString& name) {
    // The int result carries only yes or no, so every failure here is thrown.
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    if (name.IsNull() || name.GetBufLength() == 0) wy::Throw(WYERR_NULL_STRING);
    unsigned long status = 0;
    const NOTEID id = wy::agent::FindAgent(DatabaseHandle, name, &status);
    // A lookup that cannot answer is no "no": a save would pass its duplicate-name check.
    if (status) wy::Throw(status);
    return id ? 1 : 0;
}

unsigned long WYDatabaseBody::GetAgent(const WYString& name, WYAgent* agent) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (name.IsNull() || name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!agent) return WYCheckStatus(WYERR_NULL_POINTER);
    // Rejects names made of parentheses alone, such as "()", as empty names. Without this they
    // would reach the lookup and could end as WYERR_NO_MATCH.
    if (withoutParentheses(std::string(name.GetBuf(), name.GetBufLength())).empty())
        return WYCheckStatus(WYERR_NULL_STRING);
    unsigned long status = 0;
    const NOTEID id = wy::agent::FindAgent(DatabaseHandle, name, &status);
    if (status) return WYCheckStatus(status);
    if (!id) return WYCheckStatus(WYERR_NO_MATCH);
    // An exception while the handle is attached to the note is returned as a status like the other
    // failures.
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        agent->Assign(this, id);
        return 0;
    }));
}

// Collects the IDs of both listings in one ID table and hands that table to the array. No agents
// at all is reported as WYWARN_NOT_FOUND, after the array has been given an empty result.
unsigned long WYDatabaseBody::GetAgents(WYAgentArray* agents) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!agents) return WYCheckStatus(WYERR_NULL_POINTER);
    DHANDLE result = NULLHANDLE;
    STATUS status = EngIdTableCreate(4, &result);
    if (status != NOERROR) return WYCheckStatus(status & ERR_MASK);
    unsigned long count = 0;
    for (WORD mask : {WORD(NOTE_CLASS_AGENT), WORD(0x1000)}) {
        status = scanAgents(DatabaseHandle, mask, [&](NOTEID id, NOTEHANDLE, bool*) -> STATUS {
            BOOL inserted = FALSE;
            const STATUS st = EngIdTableInsert(result, id, &inserted);
            // The insert tells whether the ID was new, so an agent appearing in both listings is
            // counted once.
            if (st == NOERROR && inserted) ++count;
            return st & ERR_MASK;
        });
        if (status != NOERROR) break;
    }
    if (status != NOERROR || count == 0) {
        // On a failure or an empty result the table is not handed out, so it is destroyed here.
        wy::Unreported(EngIdTableDestroy(result));
        if (status != NOERROR) return WYCheckStatus(status);
        const unsigned long empty = HandOutEmpty(agents, NOTE_CLASS_AGENT);
        return empty ? WYCheckStatus(empty) : WYWARN_NOT_FOUND;
    }
    return WYCheckStatus(HandOutIDTable(result, agents, NOTE_CLASS_AGENT));
}

unsigned long WYDatabaseBody::CreateAgent(const WYString& name, int isShared, WYAgent* agent) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (name.IsNull() || name.GetBufLength() == 0 || !agent) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long status = 0;
    // Declared outside the lambda so that the cleanup can reach it. If construction throws, the
    // pointer is still null and the delete does nothing; if the constructor reports through
    // status, the finished object is deleted.
    WYAgentBody* body = nullptr;
    status = wy::StatusOrThrown([&]() -> unsigned long {
        body = new WYAgentBody(this, name, isShared, &status);
        return status;
    });
    if (status) {
        delete body;  // the half-written note is never saved
        return WYCheckStatus(status);
    }
    // The caller's handle changes only after the new agent was built successfully; on the earlier
    // failures it keeps what it held.
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        *agent = body;
        return 0;
    }));
}

unsigned long WYDatabaseBody::CreateAgent(WYAgent& source, WYAgent* copy) {
    WYAgentBody* from = source.GetAgentBody();
    if (!from) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!from->IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (!copy) return WYCheckStatus(WYERR_NULL_POINTER);
    // The source's attributes are written to its note before the copy is made, so that the copy
    // carries them. This changes the source note's items as well.
    unsigned long status = from->WriteAttributes();
    if (!status) status = CreateNote(source, copy);
    if (status) return WYCheckStatus(status);
    WYAgentBody* made = copy->GetAgentBody();
    if (!made) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    // The mark needs the new agent's own body, so it comes after CreateNote has filled the handle.
    // If it fails, the copy already exists and only the status tells of it.
    return WYCheckStatus(made->MarkCopied());
}

unsigned long WYDatabaseBody::DeleteAgent(const WYString& name) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (name.IsNull() || name.GetBufLength() == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Only what GetAgent answers for the name: never a design note whose "$Flags" says it is
    // no agent.
    unsigned long status = 0;
    const NOTEID id = wy::agent::FindAgent(DatabaseHandle, name, &status);
    if (status) return WYCheckStatus(status);
    if (!id) return WYCheckStatus(WYERR_NO_MATCH);
    // The database's update option flag decides whether UPDATE_OPTION is passed to the delete. The
    // engine's status is reduced to its error code before it is checked.
    return WYCheckStatus(EngNoteDelete(DatabaseHandle, id, GetUpdateOptionFlag() ? UPDATE_OPTION : 0) & ERR_MASK);
}

// Deletes through the general note path; unlike the version taking a name, there is no lookup and
// no look at "$Flags" here.
unsigned long WYDatabaseBody::DeleteAgent(WYAgent* agent) { return DeleteNote(agent); }

// ---- The handle's forwarders --------------------------------------------------------------------

int WYDatabase::AgentExists(const WYString& name) {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->AgentExists(name);
}

// Returns from the enclosing method in both branches, with a status when the handle has no body.
// The do/while form makes the macro a single statement that takes a semicolon.
#define WY_DB_AGENT(call)                                                \
    do {                                                                 \
        if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);   \
        return GetDatabaseBody()->call;                                  \
    } while (0)

unsigned long WYDatabase::GetAgent(const WYString& name, WYAgent* agent) { WY_DB_AGENT(GetAgent(name, agent)); }
unsigned long WYDatabase::GetAgent(const char* name, WYAgent* agent) { return GetAgent(WYString(name), agent); }
// This and the next two forms go straight to GetNote. They make no name lookup and do not test
// here whether the note is an agent.
unsigned long WYDatabase::GetAgent(unsigned long noteID, WYAgent* agent) { return GetNote(noteID, agent); }
unsigned long WYDatabase::GetAgent(const UNIVERSALNOTEID* unid, WYAgent* agent) { return GetNote(unid, agent); }
unsigned long WYDatabase::GetAgent(void* noteHandle, WYAgent* agent) { return GetNote(noteHandle, agent); }
unsigned long WYDatabase::GetAgents(WYAgentArray* agents) { WY_DB_AGENT(GetAgents(agents)); }
unsigned long WYDatabase::CreateAgent(const WYString& name, int isShared, WYAgent* agent) {
    WY_DB_AGENT(CreateAgent(name, isShared, agent));
}
unsigned long WYDatabase::CreateAgent(WYAgent& source, WYAgent* copy) { WY_DB_AGENT(CreateAgent(source, copy)); }
unsigned long WYDatabase::DeleteAgent(const WYString& name) { WY_DB_AGENT(DeleteAgent(name)); }
unsigned long WYDatabase::DeleteAgent(WYAgent* agent) { WY_DB_AGENT(DeleteAgent(agent)); }
