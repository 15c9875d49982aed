// Note arrays: sets of note records of one database over an engine ID table wrapped in a
// WYIDTable body (kept in the database body's object list). Members are handed out as note
// handles that carry the array's table, so that a member opened through the array is found
// again, open, at the same position.
#include "wynoteint.h"
#include "wydocument.h"
#include "wyidtable.h"
#include "wynote.h"

namespace {

constexpr const char* kModule = "wynotea";
constexpr WYCLASSID kFullTextResult = WYCLASSID_WYFTARRAYBODY;

}  // namespace

// ---- Construction ---------------------------------------------------------------------------

WYNoteArray::WYNoteArray() = default;

WYNoteArray::WYNoteArray(const WYDatabase& db) {
    if (!db.GetDatabaseBody()) wy::Throw(WYERR_UNINITIALIZED_ARGUMENT);
    DHANDLE table = NULLHANDLE;
    const STATUS status = EngIdTableCreate(4, &table);
    if (status != NOERROR) wy::Throw(status);
    Database = db;
    CreateWYIDTable(table);
}

WYNoteArray::WYNoteArray(const WYNoteArray& other)
    : WYSmartPtr(other), Database(other.Database), NoteClass(other.NoteClass) {}

WYNoteArray::~WYNoteArray() = default;

WYNoteArray& WYNoteArray::operator=(const WYNoteArray& other) {
    if (&other == this) return *this;
    WYSmartPtr::operator=(other);
    Database = other.Database;
    NoteClass = other.NoteClass;
    return *this;
}

WYCLASSID WYNoteArray::GetClassID() const { return WYCLASSID_WYNOTEARRAY; }

WYPendrelSession* WYNoteArray::GetSession() const { return Database.GetSession(); }

void WYNoteArray::CreateWYIDTable(DHANDLE idtable) {
    WYDatabaseBody* db = GetDatabaseBody();
    WY_ASSERT_TEXT(idtable != NULLHANDLE && db != nullptr, "idtable && db", kModule);
    WYIDTable* table = nullptr;
    try {
        table = new WYIDTable(idtable);
    } catch (...) {
        wy::Unreported(EngIdTableDestroy(idtable));
        throw;
    }
    unsigned long status;
    try {
        status = db->AddChildObject(table);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) {
        delete table;
        wy::Throw(status);
    }
    WYSmartPtr::operator=(table);
}

void WYNoteArray::Assign(WYDatabaseBody* db, WYIDTable* table, unsigned short noteClass) {
    wy::SetDatabase(&Database, db);
    NoteClass = noteClass;
    if (!db || table) {
        WYSmartPtr::operator=(table);
        return;
    }
    DHANDLE created = NULLHANDLE;
    const STATUS status = EngIdTableCreate(4, &created);
    if (status != NOERROR) {
        WYSmartPtr::operator=(static_cast<WYBody*>(nullptr));
        wy::Throw(status);
    }
    CreateWYIDTable(created);
}

// ---- Queries ----------------------------------------------------------------------------------

WYIDTable* WYNoteArray::GetTable() const { return static_cast<WYIDTable*>(Body); }

int WYNoteArray::IsFTResult() const { return Body && Body->GetClassID() == kFullTextResult ? 1 : 0; }

unsigned long WYNoteArray::GetCount() const { return Body ? GetTable()->GetCount() : 0; }

unsigned long WYNoteArray::GetNoteID(unsigned long index) const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetTable()->GetNoteID(index);
}

DHANDLE WYNoteArray::GetIDTable() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetTable()->GetIDTableHandle();
}

int WYNoteArray::Contains(unsigned long noteID) const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    if (noteID == 0) wy::Throw(WYERR_INVALID_PARAMETER);
    return GetTable()->IsPresent(noteID);
}

int WYNoteArray::Contains(const WYNote& note) const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    const NOTEID id = note.GetNoteID();
    if (id != 0) return GetTable()->IsPresent(id);
    if (note.IsNull()) wy::Throw(WYERR_UNINITIALIZED_ARGUMENT);
    return 0;
}

void WYNoteArray::GetNote(unsigned long index, WYNote* note) const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    if (!note) wy::Throw(WYERR_NULL_POINTER);
    const unsigned long id = GetNoteID(index);
    WYIDTable* table = GetTable();
    if (WYNoteBody* open = table->FindNoteBody(id))
        *note = open;
    else
        note->Assign(GetDatabaseBody(), id);
    note->SetIDTable(table);
}

WYNote WYNoteArray::operator[](unsigned long index) const {
    WYNote note;
    GetNote(index, &note);
    return note;
}

// ---- Changes ----------------------------------------------------------------------------------

unsigned long WYNoteArray::CheckChangeable() const {
    if (!Body) return WYERR_OBJECT_NOT_INITIALIZED;
    if (IsFTResult()) return WYERR_FT_RESULT;
    return 0;
}

namespace {

// Adding and removing members share their checks, by what they are given; change makes the
// change once the checks pass. The array must have its table (hasTable).

// The members of an engine ID table: the table given and not empty, and the array no
// full-text result (ftResult).
template <class Change>
unsigned long changeByTable(bool hasTable, bool ftResult, DHANDLE idtable, Change change) {
    if (!hasTable) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!idtable) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (IDEntries(idtable) == 0) return WYCheckStatus(WYERR_EMPTY_COLLECTION);
    if (ftResult) return WYCheckStatus(WYERR_FT_RESULT);
    return change();
}

// One note ID, not 0.
template <class Change>
unsigned long changeByID(bool hasTable, bool ftResult, unsigned long noteID, Change change) {
    if (!hasTable) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (noteID == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (ftResult) return WYCheckStatus(WYERR_FT_RESULT);
    return change();
}

// A note record of the array's database (db); one that has no note ID yet gives unsaved
// (0xC000001F when it is a null handle). A note record of another database is refused: its
// note ID would name another note record here.
template <class Change>
unsigned long changeByNote(bool hasTable, WYDatabaseBody* db, const WYNote& note, unsigned long unsaved,
                           Change change) {
    if (!hasTable) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    NOTEID id;
    try {
        id = note.GetNoteID();
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    if (id == 0) return WYCheckStatus(note.IsNull() ? WYERR_UNINITIALIZED_ARGUMENT : unsaved);
    if (note.GetDatabase().GetDatabaseBody() != db) return WYCheckStatus(WYERR_DIFFERENT_DATABASE);
    return change(static_cast<unsigned long>(id));
}

// The members of another array (otherHasTable: it is not null; otherDb: its database), which
// must be of the same database (db).
template <class Change>
unsigned long changeByArray(bool hasTable, WYDatabaseBody* db, bool otherHasTable, WYDatabaseBody* otherDb,
                            Change change) {
    if (!hasTable) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!otherHasTable) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    if (otherDb != db) return WYCheckStatus(WYERR_DIFFERENT_DATABASE);
    return change();
}

}  // namespace

unsigned long WYNoteArray::AddIDTable(DHANDLE idtable) {
    return changeByTable(Body != nullptr, IsFTResult(), idtable, [&] { return GetTable()->InsertTable(idtable); });
}

unsigned long WYNoteArray::Add(void* idtable) { return AddIDTable(wy::HandleFromPointer(idtable)); }

unsigned long WYNoteArray::Remove(void* idtable) { return RemoveIDTable(wy::HandleFromPointer(idtable)); }

unsigned long WYNoteArray::Add(unsigned long noteID) {
    return changeByID(Body != nullptr, IsFTResult(), noteID, [&] { return GetTable()->Insert(noteID); });
}

unsigned long WYNoteArray::Add(const WYNote& note) {
    return changeByNote(Body != nullptr, GetDatabaseBody(), note, WYERR_NOTE_NOT_SAVED,
                        [this](unsigned long id) { return Add(id); });
}

unsigned long WYNoteArray::Add(const WYNoteArray& other) {
    return changeByArray(Body != nullptr, GetDatabaseBody(), other.Body != nullptr, other.GetDatabaseBody(),
                         [&] { return AddIDTable(other.GetIDTable()); });
}

unsigned long WYNoteArray::RemoveIDTable(DHANDLE idtable) {
    return changeByTable(Body != nullptr, IsFTResult(), idtable, [&] { return GetTable()->DeleteTable(idtable); });
}

unsigned long WYNoteArray::Remove(unsigned long noteID) {
    return changeByID(Body != nullptr, IsFTResult(), noteID, [&] { return GetTable()->Delete(noteID); });
}

// A note record without a note ID is in no array: removing it does nothing.
unsigned long WYNoteArray::Remove(const WYNote& note) {
    return changeByNote(Body != nullptr, GetDatabaseBody(), note, 0, [this](unsigned long id) { return Remove(id); });
}

unsigned long WYNoteArray::Remove(const WYNoteArray& other) {
    return changeByArray(Body != nullptr, GetDatabaseBody(), other.Body != nullptr, other.GetDatabaseBody(),
                         [&] { return RemoveIDTable(other.GetIDTable()); });
}

unsigned long WYNoteArray::RemoveAll() {
    const unsigned long status = CheckChangeable();
    if (status) return WYCheckStatus(status);
    return GetTable()->DeleteAll();
}

unsigned long WYNoteArray::Copy(WYNoteArray* target) const {
    if (!target) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    DHANDLE copy = NULLHANDLE;
    const STATUS status = EngIdTableCopy(GetIDTable(), &copy);
    if (status != NOERROR) return WYCheckStatus(status);
    target->Database = Database;
    target->NoteClass = NoteClass;
    try {
        target->CreateWYIDTable(copy);
    } catch (unsigned long thrown) {
        target->Assign(nullptr, nullptr, 0);
        return WYCheckStatus(thrown);
    }
    return 0;
}

// ---- The registry of open note bodies of an ID table ---------------------------------------------

// A member of the database folder's ID table that needs the note body's class: it reads the
// note ID the body read when it opened, and takes one reference on the body.
unsigned long WYIDTable::AddNoteBody(WYNoteBody* note) {
    unsigned long status = CheckOpen();
    if (status) return WYCheckStatus(status);
    if (!note) return WYCheckStatus(WYERR_NULL_POINTER);
    auto* ref = new WYNoteBodyRef(note, note);
    try {
        status = NoteBodies.InsertObject(ref, note->GetNoteID());
    } catch (...) {
        delete ref;
        throw;
    }
    if (status) {
        delete ref;
        return status;
    }
    ++note->RefCount;
    return 0;
}

// ---- Typed arrays -----------------------------------------------------------------------------

WYCLASSID WYDocumentArray::GetClassID() const { return WYCLASSID_WYDOCUMENTARRAY; }

int WYDocumentArray::IsFTSearch() const { return IsFTResult(); }

WYDocument WYDocumentArray::operator[](unsigned long index) const {
    WYDocument document;
    GetNote(index, &document);
    document.SetFTSearchScore(GetFTSearchScore(index));
    return document;
}
