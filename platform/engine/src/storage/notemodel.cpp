// The in-memory note as every level works on it: found by handle, its header copied, its items
// and response table freed with it; the special note of a class and the parent index, kept in
// the database file's tables.
#include "storage.h"

namespace eng {

std::unique_ptr<Note> copyNoteHeader(const Note& n) {
    auto c = std::make_unique<Note>();
    c->db = n.db;
    c->id = n.id;
    c->oid = n.oid;
    c->noteClass = n.noteClass;
    c->privileges = n.privileges;
    c->flags = n.flags;
    c->modified = n.modified;
    c->added = n.added;
    return c;
}

Note::~Note() {
    freeItems(*this);
    forgetResponses(*this);
}

Note* findNote(NOTEHANDLE handle) { return find<Note>(handle, Kind::Note); }

void forgetResponses(Note& note) {
    if (note.responses) removeHandle(note.responses);
    note.responses = NULLHANDLE;
    note.parent = 0;
    note.responseCount = 0;
    note.responsesRead = false;
}

STATUS specialNoteId(DbFile& file, WORD noteClass, NOTEID* id) {
    // The special note of a class carries the default bit in its class; when several do, the
    // one saved last is the special one.
    // The term "class >= 32768" lets the partial index of special notes serve the query.
    Stmt q(file, "SELECT id FROM notes WHERE class = ?1 AND class >= 32768 AND deleted = 0"
                 " ORDER BY modified DESC LIMIT 1");
    q.bind(1, NOTE_CLASS_DEFAULT | (noteClass & NOTE_CLASS_ALL));
    if (STATUS st = q.row(ERR_SPECIAL_ID)) return st;
    *id = static_cast<NOTEID>(q.integer(0));
    return NOERROR;
}

STATUS indexParent(DbFile& file, NOTEID id, const UNIVERSALNOTEID* parent) {
    {
        Stmt q(file, "DELETE FROM refs WHERE id = ?1");
        if (STATUS st = q.status()) return st;
        q.bind(1, id);
        if (STATUS st = q.run()) return st;
    }
    if (!parent) return NOERROR;
    Stmt q(file, "INSERT INTO refs(id, parent) VALUES(?1, ?2)");
    if (STATUS st = q.status()) return st;
    q.bind(1, id).bind(2, parent, sizeof *parent);
    return q.run();
}

}  // namespace eng
