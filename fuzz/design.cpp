// The design-record targets' shared pieces: notes read from an input and written as seeds,
// stored through the engine into a database kept open across inputs and emptied of each input's
// notes after it, and the library session they are read with.
#include "design.h"

#include <unistd.h>

#include <cstdio>

namespace fuzz {
namespace design {
namespace {

constexpr size_t kMaxItems = 64;
const char* const kDatabase = "design.qsf";

void putWord(std::string* out, WORD w) {
    out->push_back(static_cast<char>(w & 0xFF));
    out->push_back(static_cast<char>(w >> 8));
}

}  // namespace

std::vector<Note> decode(Input& in, size_t maxNotes) {
    std::vector<Note> notes;
    while (notes.size() < maxNotes && in.left() >= 3) {
        Note note;
        note.noteClass = in.u16();
        const size_t count = in.u8() % (kMaxItems + 1);
        for (size_t i = 0; i < count && !in.empty(); ++i) {
            Item item;
            item.flags = in.u16();
            item.name = in.bytes(in.u8());
            item.type = in.u16();
            item.value = in.bytes(in.u16());
            note.items.push_back(std::move(item));
        }
        notes.push_back(std::move(note));
    }
    return notes;
}

std::string encode(const std::vector<Note>& notes) {
    std::string out;
    for (const Note& note : notes) {
        putWord(&out, note.noteClass);
        const size_t count = note.items.size() < kMaxItems ? note.items.size() : kMaxItems;
        out.push_back(static_cast<char>(count));
        for (size_t i = 0; i < count; ++i) {
            const Item& item = note.items[i];
            putWord(&out, item.flags);
            out.push_back(static_cast<char>(item.name.size()));
            out += item.name;
            putWord(&out, item.type);
            const size_t length = item.value.size() < 0xFFFF ? item.value.size() : 0xFFFF;
            putWord(&out, static_cast<WORD>(length));
            out += item.value.substr(0, length);
        }
    }
    return out;
}

Note readNote(DBHANDLE db, NOTEID id) {
    Note note;
    NOTEHANDLE n = NULLHANDLE;
    if (EngNoteOpen(db, id, 0, &n) != NOERROR) fail("open a note of the seeds", std::to_string(id));
    EngNoteReadHeader(n, NOTE_MEMBER_CLASS, &note.noteClass);
    BLOCKID item{}, value{};
    WORD type = 0;
    DWORD length = 0;
    for (STATUS st = EngItemFind(n, nullptr, 0, &item, &type, &value, &length); st == NOERROR;
         st = EngItemFindNext(n, item, nullptr, 0, &item, &type, &value, &length)) {
        char name[ITEM_NAME_SIZE] = {};
        WORD nameLength = 0, flags = 0;
        EngItemQuery(n, item, name, sizeof name, &nameLength, &flags, nullptr, nullptr, nullptr);
        const char* bytes = static_cast<const char*>(EngMemLock(value.pool));
        std::string whole = bytes && length >= 2 ? std::string(bytes + value.block, length) : std::string();
        EngMemUnlock(value.pool);
        note.items.push_back({flags, std::string(name, nameLength), type, whole.size() >= 2 ? whole.substr(2) : ""});
    }
    EngNoteClose(n);
    return note;
}

namespace {

// The design database's engine handle, made and opened once (again after remakeDatabase), and
// the notes it held when it was made (its icon note and the like).
DBHANDLE g_handle = NULLHANDLE;
DHANDLE g_madeWith = NULLHANDLE;

// The deletion stubs the database may gather before it is made anew: every listing of its notes
// (the library's lookups of forms and agents, undoInput's own) walks them, so that inputs would
// slow down the longer a run goes.
constexpr DWORD kMostStubs = 256;

// The notes of an open database in a new ID table (deletion stubs too, their IDs marked with
// NOTEID_DELETED_MASK, when classes asks for them); NULLHANDLE when the engine does not list
// them.
DHANDLE listNotes(DBHANDLE db, WORD classes) {
    TIMEDATE everything;
    everything.Innards[0] = everything.Innards[1] = 0xFFFFFFFF;
    TIMEDATE until{};
    DHANDLE table = NULLHANDLE;
    const STATUS st = EngDbGetModifiedNoteIds(db, classes, everything, &until, &table);
    if (st == ERR_NO_MODIFIED_NOTES && EngIdTableCreate(sizeof(NOTEID), &table) == NOERROR) return table;
    return st == NOERROR ? table : NULLHANDLE;
}

// Set while warmUp runs: the database it makes anew is not warmed again.
bool g_warming = false;

// Makes the database anew and warms it at once, in the same input as the old one goes: what
// the engine keeps for an open database (its prepared statements, ...) is freed with the old
// one and made again for the new one there, rather than left allocated by the input after.
void remakeDatabase() {
    EngDbClose(g_handle);
    g_handle = NULLHANDLE;
    EngIdTableDestroy(g_madeWith);
    g_madeWith = NULLHANDLE;
    if (EngDbDelete(kDatabase) != NOERROR) fail("delete the design database");
    if (!g_warming) warmUp();
}

}  // namespace

DBHANDLE databaseHandle() {
    if (!g_handle) {
        session();  // the engine starts with it
        if (EngDbCreate(kDatabase, 0, FALSE, 0, 0, 0) != NOERROR || EngDbOpen(kDatabase, &g_handle) != NOERROR)
            fail("make the design database");
        g_madeWith = listNotes(g_handle, NOTE_CLASS_ALL);
        if (!g_madeWith) fail("list the notes of a new database");
    }
    return g_handle;
}

void warmUp() {
    g_warming = true;
    // A note of more items than the library keeps freed list nodes for (256), each listed with a
    // body of its own and all freed together at the close; a view, whose opening makes the
    // tables of the database's view indexes; and an object, written and freed.
    Note many;
    many.noteClass = NOTE_CLASS_DOCUMENT;
    for (int i = 0; i < 300; ++i) many.items.push_back({0, "Item" + std::to_string(i), TYPE_TEXT, "x"});
    Note view;
    view.noteClass = NOTE_CLASS_VIEW;
    view.items.push_back({0, "$TITLE", TYPE_TEXT, "Warm"});
    const std::vector<NOTEID> ids = storeNotes({many, view});
    if (ids.size() != 2) fail("store the notes that warm the caches");
    {
        WYDatabase db = openDatabase();
        // At least the items stored: the store adds its own (who saved the note).
        WYNote note;
        if (db.GetNote(ids[0], &note) != 0 || note.Open(0) != 0 || note.GetItemCount() < many.items.size())
            fail("read the note that warms the caches");
        note.Close();
        WYNote opened;
        if (db.GetNote(ids[1], &opened) != 0 || opened.Open(0) != 0) fail("open the view that warms the caches");
        opened.Close();
        db.Close();
    }
    DWORD object = 0;
    const MEMHANDLE bytes = memOf("warm");
    const bool written = EngObjectAlloc(databaseHandle(), 4, 1, 0, &object) == NOERROR &&
                         EngObjectWrite(databaseHandle(), object, bytes, 0, 4) == NOERROR;
    EngMemFree(bytes);
    if (!written || EngObjectFree(databaseHandle(), object) != NOERROR) fail("write the object that warms the caches");
    undoInput();
    g_warming = false;
}

WYDatabase openDatabase() {
    databaseHandle();
    WYDatabase db;
    if (session().GetDatabase(kDatabase, &db, "") != 0 || db.Open() != 0) fail("open the design database");
    return db;
}

std::vector<NOTEID> storeNotes(const std::vector<Note>& notes) {
    DBHANDLE db = databaseHandle();
    std::vector<NOTEID> ids;
    for (const Note& note : notes) {
        NOTEHANDLE n = NULLHANDLE;
        if (EngNoteCreate(db, &n) != NOERROR) fail("EngNoteCreate");
        if (EngNoteWriteHeader(n, NOTE_MEMBER_CLASS, &note.noteClass) == NOERROR) {
            // Items the engine refuses are left out, as they would be from any stored note.
            for (const Item& item : note.items)
                (void)EngItemAppend(n, item.flags, item.name.data(), static_cast<WORD>(item.name.size()), item.type,
                                    item.value.data(), static_cast<DWORD>(item.value.size()));
            NOTEID id = 0;
            if (EngNoteUpdate(n, 0) == NOERROR && EngNoteReadHeader(n, NOTE_MEMBER_ID, &id) == NOERROR && id)
                ids.push_back(id);
        }
        EngNoteClose(n);
    }
    return ids;
}

void undoInput() {
    // One walk of the database lists its notes and the stubs that deletions left; the notes it
    // was made with taken out, what is left is the input's own and the stubs (their IDs marked).
    DHANDLE listed = listNotes(databaseHandle(), NOTE_CLASS_ALL | NOTE_CLASS_WITH_STUBS);
    if (listed && EngIdTableDeleteTable(listed, g_madeWith) != NOERROR) fail("EngIdTableDeleteTable");
    std::vector<NOTEID> added;
    size_t stubs = 0;
    DWORD id = 0;
    for (BOOL more = listed && EngIdTableScan(listed, TRUE, &id); more; more = EngIdTableScan(listed, FALSE, &id)) {
        if (id & NOTEID_DELETED_MASK)
            ++stubs;
        else
            added.push_back(id);
    }
    // The notes the input added go (the deletion passes over the stubs); where the engine
    // refuses (the input stored an access control list that keeps the user out, say), the next
    // input gets a new database.
    const bool deleted =
        listed && (added.empty() || EngDbDeleteByIdTable(databaseHandle(), listed, 0) == NOERROR);
    if (listed) EngIdTableDestroy(listed);
    if (deleted) {
        // A deletion that succeeded left each of them a stub.
        for (NOTEID note : added) {
            const STATUS st = EngNoteGetInfoById(databaseHandle(), note, nullptr, nullptr, nullptr);
            if (st != ERR_NOTE_DELETED)
                fail("an input's notes are all deleted", "note " + std::to_string(note) + ", status " + std::to_string(st));
        }
    }
    // The stubs go with the database once they are many.
    if (!deleted || stubs + added.size() > kMostStubs) remakeDatabase();
    // Most inputs send nothing: the engine resolves a path only for a box that is there.
    if (::access((dataDir() + "/mail.box").c_str(), F_OK) == 0) EngDbDelete("mail.box");
}

unsigned long call(const std::function<unsigned long()>& op) {
    try {
        return op();
    } catch (unsigned long status) {
        return status;
    }
}

void read(const std::function<void()>& op) {
    try {
        op();
    } catch (unsigned long) {
        // A failure thrown is an answer.
    }
}

namespace {

// The parts of a send-mail or newsletter action, each a text or a formula.
void readMessage(const WYSimpleMessageAction& a, WYFormula* formula) {
    read([&] { (void)a.GetToString(); });
    read([&] { (void)a.GetCCString(); });
    read([&] { (void)a.GetBCCString(); });
    read([&] { (void)a.GetSubjectString(); });
    read([&] { (void)a.GetMessageBody(); });
    (void)call([&] { return a.GetToFormula(formula); });
    (void)call([&] { return a.GetCCFormula(formula); });
    (void)call([&] { return a.GetBCCFormula(formula); });
    (void)call([&] { return a.GetSubjectFormula(formula); });
}

}  // namespace

void readSimpleActions(const WYSimpleActions& actions) {
    unsigned long count = 0;
    read([&] { count = actions.GetCount(); });
    WYFormula formula;
    for (unsigned long i = 0; i < count && i < 32; ++i) {
        WYSimpleAction action;
        read([&] { action = actions[i]; });
        if (action.IsNull()) continue;
        switch (action.GetSimpleActionType()) {
        case WYSIMPLEACTIONTYPE_DATABASE:
            read([&] {
                WYSimpleDatabaseAction a(action);
                (void)a.GetServerName(), (void)a.GetDatabasePathname(), (void)a.GetDeleteFromSource();
            });
            break;
        case WYSIMPLEACTIONTYPE_FOLDER_8C:
        case WYSIMPLEACTIONTYPE_FOLDER_8D:
        case WYSIMPLEACTIONTYPE_FOLDER_8E:
            read([&] {
                WYSimpleFolderAction a(action);
                (void)a.GetFolderName(), (void)a.GetCreateNewFolder(), (void)a.GetPrivateFolder();
            });
            break;
        case WYSIMPLEACTIONTYPE_MODIFY_FIELD:
            read([&] {
                WYSimpleModifyFieldAction a(action);
                (void)a.GetFieldName(), (void)a.GetValueString(), (void)a.GetReplaceField(), (void)a.GetAppendToField();
            });
            break;
        case WYSIMPLEACTIONTYPE_RUN_FORMULA:
            read([&] {
                WYSimpleRunFormulaAction a(action);
                (void)call([&] { return a.GetFormula(&formula); });
                (void)a.GetSelectDocuments(), (void)a.GetCopyToNewDocument();
            });
            break;
        case WYSIMPLEACTIONTYPE_RUN_AGENT:
            read([&] { (void)WYSimpleRunAgentAction(action).GetAgentName(); });
            break;
        case WYSIMPLEACTIONTYPE_FIELDS_IN_FORM:
            read([&] {
                WYSimpleFieldsInFormAction a(action);
                (void)a.GetFormName();
                for (unsigned long f = 0; f < a.GetFieldCount() && f < 16; ++f) {
                    const WYSimpleFieldValue value = a[f];
                    (void)value.GetFieldName(), (void)value.GetActionOperator(), (void)value.GetValueItemType();
                    WYItem item;
                    (void)call([&] { return value.GetValueItem(&item); });
                }
            });
            break;
        case WYSIMPLEACTIONTYPE_SEND_MAIL:
            read([&] {
                WYSimpleSendMailAction a(action);
                readMessage(a, &formula);
                (void)a.GetIncludeDocument(), (void)a.GetIncludeDoclink(), (void)a.GetSaveMessage();
            });
            break;
        case WYSIMPLEACTIONTYPE_SEND_NEWSLETTER:
            read([&] {
                WYSimpleSendNewsletterAction a(action);
                readMessage(a, &formula);
                (void)a.GetViewName(), (void)a.GetIncludeSummary(), (void)a.GetGatherCount();
            });
            break;
        case WYSIMPLEACTIONTYPE_SEND_REPLY:
            read([&] {
                WYSimpleSendReplyAction a(action);
                (void)a.GetMessageBody(), (void)a.GetReplyToAll(), (void)a.GetReplyOnce();
            });
            break;
        default:
            break;
        }
    }
}

WYPendrelSession& session() {
    static WYPendrelSession* started = [] {
        startEngine("KeyFileName=user.id\nCreateKeyFile=1\nUserName=CN=Fuzz Designer/O=Acme\n");
        auto* s = new WYPendrelSession;
        if (s->Init(iniPath().c_str()) != 0) fail("the library starts");
        return s;
    }();
    return *started;
}

}  // namespace design
}  // namespace fuzz
