// Internal interface of agent runs: the agent as read from its stored note, a run context, and
// the parts of a run (choosing the documents, the code on one document, the run information).
#pragma once

#include "cdrecords.h"
#include "notes.h"
#include "npendrel_agent.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {

namespace agent {

enum class CodeKind { Actions, Formula, Script, Java };

// An agent note as a run needs it, read when the agent is opened.
struct Agent : Object {
    DBHANDLE db = 0;
    NOTEID id = 0;
    std::string name;        // the first name of "$TITLE"
    bool macro = false;      // the older macro form
    CodeKind code = CodeKind::Actions;
    std::string records;     // the code's records after the header record (padded to even)
    WORD documents = 0;      // the documents option
    std::string query;       // the records of "$AssistQuery" after its header (padded to even)
    std::string plainQuery;  // the older form's text query
    DWORD runInfo = 0;       // the run-information object; 0 when the agent has none
    WORD noteClass = NOTE_CLASS_AGENT;
    TIMEDATE modified{};
};

struct RunContext : Object {
    ~RunContext() override;
    DHANDLE agent = 0;
    WORD redirect = AGENT_OUTPUT_NONE;
    NOTEHANDLE document = 0;
    std::string output;    // lines the run wrote
    MEMHANDLE block = 0;   // the output handed out by EngAgentGetOutput, owned by the context
};

// Reads the stored agent note (either form); ERR_NOT_AN_AGENT for another kind of note.
STATUS loadAgent(DBHANDLE db, NOTEID id, Agent* agent);

// The documents of a run: the documents option, then every stored search criterion. A
// document deleted since the search found it is passed over.
STATUS selectDocuments(const Agent& agent, NOTEHANDLE document, std::vector<NOTEID>* ids);
// Whether a status of opening or storing a selected document says that it was deleted since.
bool goneSinceSelected(STATUS st);

// What the code asked for that happens outside the note's own save.
struct Effects {
    bool selected = true;   // a selecting formula may drop the document
    bool modified = false;  // the note's items changed: it is saved
    bool remove = false;    // the document is deleted after the other effects
    int read = -1;          // 1 mark read, 0 mark unread, -1 unchanged
    struct Folder {
        std::string name;
        WORD flags = 0;      // of the folder record: 0x1 create the folder when missing
        WORD signature = 0;  // 0xFF8C copy into, 0xFF8D move into, 0xFF8E remove from
    };
    std::vector<Folder> folders;
    struct Copy {
        std::string server, path;
    };
    std::vector<Copy> copies;
    std::vector<NOTEHANDLE> made;  // new documents to store (the caller closes them)
    std::string* mailBox = nullptr;  // the run's "mail.box", found at its first message (empty till then)
};

// Runs the code's records on an open document; depth counts agents run by agents.
STATUS runCode(DBHANDLE db, const std::string& records, NOTEHANDLE note, int depth, Effects* effects);

// Applies the effects to the stored document after its save (folders, copies, unread marks,
// deletion).
STATUS applyEffects(DBHANDLE db, NOTEID id, NOTEHANDLE note, Effects& effects);

// Where a run on the documents changed since the agent's last run starts, as the last run's
// information holds it (agentruninfo.cpp).
struct LastRun {
    bool ran = false;            // false: no run recorded, every document is taken
    TIMEDATE since{};            // the documents changed at this stamp or later
    std::vector<NOTEID> missed;  // and these, which another writer changed while that run went on
};
void lastRun(const Agent& agent, LastRun* last);
// A run under way: the stamp every change it has not seen reaches, and the stamps of the notes
// it stored itself in the agent's database (recorded while the run lasts).
class RunStamps {
public:
    RunStamps() = default;
    ~RunStamps();
    RunStamps(const RunStamps&) = delete;
    RunStamps& operator=(const RunStamps&) = delete;
    // Takes the start stamp and records the run's own changes from now on.
    STATUS begin(const Agent& agent);
    // Stops recording.
    void end();
    int64_t start() const { return start_; }
    const std::vector<int64_t>& own() const { return own_; }

private:
    std::shared_ptr<DbFile> file_;
    std::vector<int64_t>* previous_ = nullptr;
    int64_t start_ = 0;
    std::vector<int64_t> own_;
};
// Rewrites the run-information object in place after a run (nothing for an agent without one):
// the run's record and log, and where the next run on changed documents starts. Only the
// agent's own object is written: an agent whose value names another note's object, or none,
// gets a new one of its own first.
STATUS writeRunInfo(Agent& agent, const RunStamps& stamps, DWORD processed, STATUS exit, const std::string& log);

// A run scripted by a test (EngTestScriptAgentRun) for an agent of that name, or null.
struct ScriptedRun {
    STATUS status = NOERROR;
    std::string output, log;
    DWORD processed = 0;
};
const ScriptedRun* scriptedRun(const std::string& name);

// An open note closed when the holder goes.
struct OpenNote {
    NOTEHANDLE h = NULLHANDLE;
    OpenNote() = default;
    OpenNote(const OpenNote&) = delete;
    OpenNote& operator=(const OpenNote&) = delete;
    ~OpenNote();
};

// Whether the document's "Form" names the form (design names compare without case).
bool formIs(const Note& note, const std::string& form);

// The texts of a text or text-list item of an open note (empty when it has none).
std::vector<std::string> itemTexts(const Note& note, std::string_view name);

}  // namespace agent
}  // namespace eng
