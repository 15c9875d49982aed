// Note handles: identity cached from the engine (by note ID, universal ID or an opened engine
// note), lazy opening with the choice of body class from the note class and "$Flags",
// closing, handing the engine note over, and the forwarding of every other operation to the
// open note record's body.
#include "wynoteint.h"
#include "wydocument.h"
#include "wydtime.h"
#include "wyidtable.h"
#include "wynote.h"

namespace {

constexpr const char* kModule = "wynote";

// The note's "$Flags" item, each entry of a list by itself (so that its counts and lengths never
// pass for letters): its type, 0 when the note has none. An item that cannot be read is thrown
// as 0xC0000024.
WORD readFlags(NOTEHANDLE note, std::vector<std::string>* texts) {
    WORD type = 0;
    BLOCKID value = {0, 0};
    DWORD size = 0;
    const STATUS status = EngItemFind(note, "$Flags", 6, nullptr, &type, &value, &size);
    if ((status & ERR_MASK) == ERR_ITEM_NOT_FOUND) return 0;
    if (status != NOERROR || size < 2) wy::Throw(WYERR_CORRUPT);
    if (type != TYPE_TEXT && type != TYPE_TEXT_LIST) return type;
    const wy::MemLock lock(value.pool);
    if (!lock.get()) wy::Throw(WYERR_CORRUPT);
    const unsigned char* v = lock.get() + value.block;
    if (type == TYPE_TEXT) {
        texts->emplace_back(reinterpret_cast<const char*>(v) + 2, size - 2);
        return type;
    }
    const WORD count = EngListGetCount(v, TRUE);
    for (WORD i = 0; i < count; ++i) {
        char* text = nullptr;
        WORD length = 0;
        if (EngListGetEntry(const_cast<unsigned char*>(v), TRUE, i, &text, &length) != NOERROR)
            wy::Throw(WYERR_CORRUPT);
        texts->emplace_back(text, length);
    }
    return type;
}

bool anyLetter(const std::vector<std::string>& texts, const char* letters) {
    for (const std::string& text : texts)
        if (text.find_first_of(letters) != std::string::npos) return true;
    return false;
}

// True when one of the letters occurs anywhere in the note's "$Flags" text: past a zero byte
// and past the first 32 bytes too, since the design-flags record a body writes back on a save
// reads every letter of the item and puts the known ones first. A "$Flags" that is not text
// holds no letters.
bool flagsHaveLetter(NOTEHANDLE note, const char* letters) {
    std::vector<std::string> texts;
    (void)readFlags(note, &texts);
    return anyLetter(texts, letters);
}

}  // namespace

// ---- Construction and assignment --------------------------------------------------------------

WYNote::WYNote() = default;

WYNote::WYNote(const WYNote& other)
    : WYSmartPtr(other),
      Database(other.Database),
      NoteID(other.NoteID),
      Modified(other.Modified),
      Class(other.Class),
      OID(other.OID) {
    SetIDTable(other.IDTable);
}

WYNote::WYNote(WYDatabaseBody* db, unsigned long noteID) {
    if (!db) return;
    const bool deleted = ReadInfoById(db, noteID);
    wy::SetDatabase(&Database, db);
    NoteID = static_cast<NOTEID>(noteID) | (deleted ? NOTEID_DELETED_MASK : 0);
}

WYNote::~WYNote() {
    try {
        LetGoOfBody(nullptr);
        SetIDTable(nullptr);
    } catch (...) {
        // A destructor cannot report a failed check.
    }
}

void WYNote::LetGoOfBody(const WYBody* next) {
    if (Body && Body != next) GetNoteBody()->CloseIfLastHandle();
}

WYNote& WYNote::operator=(const WYNote& other) {
    if (&other == this) return *this;
    ValidateNoteType(other);
    LetGoOfBody(other.Body);
    WYSmartPtr::operator=(other);
    SetIDTable(nullptr);
    Database = other.Database;
    NoteID = other.NoteID;
    Class = other.Class;
    Modified = other.Modified;
    OID = other.OID;
    return *this;
}

WYNote& WYNote::operator=(WYNoteBody* body) {
    if (!body) {
        Assign(static_cast<WYDatabaseBody*>(nullptr), 0UL);
        return *this;
    }
    ValidateNoteType(body);
    LetGoOfBody(body);
    SetIDTable(nullptr);
    NoteID = body->GetNoteID();
    wy::SetDatabase(&Database, body->GetDatabaseBody());
    Class = body->GetNoteType();
    Modified = *body->GetLastModifiedTimedate();
    OID = *body->GetOriginatorID();
    WYSmartPtr::operator=(body);
    return *this;
}

void WYNote::Reset() {
    LetGoOfBody(nullptr);
    DeleteBody();
    Class = 0;
    wy::SetDatabase(&Database, nullptr);
    NoteID = 0;
    Modified = TIMEDATE{};
    OID = ORIGINATORID{};
    SetIDTable(nullptr);
}

bool WYNote::ReadInfoById(WYDatabaseBody* db, unsigned long noteID) {
    const STATUS status = EngNoteGetInfoById(db->GetDatabaseHandle(), static_cast<NOTEID>(noteID) & ~NOTEID_DELETED_MASK,
                                             &OID, &Modified, &Class);
    if ((status & ERR_MASK) == ERR_NOTE_DELETED) return true;
    if (status != NOERROR) wy::Throw(status);
    return false;
}

void WYNote::Assign(WYDatabaseBody* db, unsigned long noteID) {
    Reset();
    if (!db) return;
    const bool deleted = ReadInfoById(db, noteID);
    const unsigned long status = CheckNoteType();
    if (status) {
        Class = 0;
        wy::Throw(status);
    }
    wy::SetDatabase(&Database, db);
    NoteID = static_cast<NOTEID>(noteID) | (deleted ? NOTEID_DELETED_MASK : 0);
}

void WYNote::Assign(WYDatabaseBody* db, const UNIVERSALNOTEID* unid) {
    Reset();
    if (!db) return;
    if (!unid) wy::Throw(WYERR_NULL_POINTER);
    const STATUS status = EngNoteGetInfoByUnid(db->GetDatabaseHandle(), unid, &NoteID, &OID, &Modified, &Class);
    if ((status & ERR_MASK) == ERR_NOTE_DELETED)
        NoteID |= NOTEID_DELETED_MASK;
    else if (status != NOERROR)
        wy::Throw(status);
    const unsigned long checked = CheckNoteType();
    if (checked) {
        Class = 0;
        NoteID = 0;
        wy::Throw(checked);
    }
    wy::SetDatabase(&Database, db);
}

void WYNote::AssignNoteHandle(WYDatabaseBody* db, NOTEHANDLE noteHandle) {
    Reset();
    WY_ASSERT(db, kModule);
    WORD cls = 0;
    const STATUS read = EngNoteReadHeader(noteHandle, NOTE_MEMBER_CLASS, &cls);
    if (read != NOERROR) wy::Throw(read);
    ValidateNoteType(cls);
    const unsigned long status = CreateNoteBody(db, cls, noteHandle, 0, 0);
    if (status) wy::Throw(status);
    // The body read the note's identity when it took the note over.
    const WYNoteBody* body = GetNoteBody();
    wy::SetDatabase(&Database, db);
    Class = cls;
    NoteID = body->GetNoteID();
    OID = *body->GetOriginatorID();
    Modified = *body->GetLastModifiedTimedate();
}

void WYNote::SetIDTable(WYIDTable* table) {
    if (table == IDTable) return;
    if (table) ++table->RefCount;
    WYIDTable* old = IDTable;
    IDTable = table;
    if (old) {
        wy::ReleaseReference(old);
    }
}

void WYNote::ForgetInIDTable(WYNoteBody* body) {
    if (!IDTable) return;
    try {
        IDTable->RemoveNoteBody(body);  // a table closed with its database has nothing to forget
    } catch (unsigned long) {
    }
}

unsigned long WYNote::CheckNoteType() {
    try {
        ValidateNoteType(Class);
    } catch (unsigned long thrown) {
        return thrown;
    }
    return 0;
}

unsigned long WYNote::CheckNoteType(const WYNoteBody* body) {
    try {
        ValidateNoteType(body);
    } catch (unsigned long thrown) {
        return thrown;
    }
    return 0;
}

void WYNote::ValidateNoteType(unsigned short) {}

void WYNote::ValidateNoteType(const WYNoteBody*) {}

void WYNote::ValidateNoteType(const WYNote&) {}

WYCLASSID WYNote::GetClassID() const { return WYCLASSID_WYNOTE; }

// ---- Identity and state -------------------------------------------------------------------------

int WYNote::IsNull() const { return Class == 0 && !IsDeletionStub() ? 1 : 0; }

int WYNote::IsOpen() const { return Body && GetNoteBody()->IsOpen() ? 1 : 0; }

NOTEID WYNote::GetNoteID() const {
    if (Body) return GetNoteBody()->GetNoteID();
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return NoteID;
}

unsigned short WYNote::GetNoteType() const {
    if (Body) return GetNoteBody()->GetNoteType();
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    if (Class == 0x8008 || Class == 0x8004) return Class;
    return static_cast<unsigned short>(Class & 0x7FFF);
}

const ORIGINATORID* WYNote::GetOriginatorID() const {
    if (Body) return GetNoteBody()->GetOriginatorID();
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return &OID;
}

const UNIVERSALNOTEID* WYNote::GetUniversalID() const {
    return reinterpret_cast<const UNIVERSALNOTEID*>(GetOriginatorID());
}

WYDatetime WYNote::GetLastModified() const {
    if (Body) return WYDatetime(*GetNoteBody()->GetLastModifiedTimedate());
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return WYDatetime(Modified);
}

int WYNote::IsDeleted() const {
    if (Body) return GetNoteBody()->IsDeleted();
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    if (IsDeletionStub()) return 1;
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db || !db->IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    WORD cls = 0;
    const STATUS status = EngNoteGetInfoById(db->GetDatabaseHandle(), NoteID, nullptr, nullptr, &cls);
    if (status == NOERROR) return 0;
    if ((status & ERR_MASK) == ERR_NOTE_DELETED) {
        const_cast<WYNote*>(this)->NoteID |= NOTEID_DELETED_MASK;
        return 1;
    }
    wy::Throw(status);
}

NOTEHANDLE WYNote::GetNoteHandle() {
    if (Class == 0) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    if (!Body) wy::Throw(WYERR_NOTE_NOT_OPEN);
    WYNoteBody* body = GetNoteBody();
    const NOTEHANDLE note = body->GetNoteHandle();
    body->HandOverNoteHandle();
    ForgetInIDTable(body);
    Assign(static_cast<WYDatabaseBody*>(nullptr), 0UL);
    return note;
}

// ---- Opening and closing --------------------------------------------------------------------------

unsigned long WYNote::Open(unsigned long openFlags) {
    if (Body) return GetNoteBody()->Open(openFlags);
    return CreateNoteBody(openFlags);
}

unsigned long WYNote::CreateNoteBody(unsigned long openFlags) { return CreateNoteBody(openFlags, 0, 0); }

unsigned long WYNote::CreateNoteBody(unsigned long openFlags, unsigned long viewFlags, int useViewFlags) {
    if (Body) return 0;
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db || !db->IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (openFlags > 0xFFFF) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const unsigned long checked = CheckNoteType();
    if (checked) return WYCheckStatus(checked);
    WY_ASSERT_TEXT(NoteID != 0, "NoteID", kModule);
    NOTEHANDLE note = NULLHANDLE;
    const STATUS status = EngNoteOpen(db->GetDatabaseHandle(), NoteID, static_cast<WORD>(openFlags), &note);
    if (status != NOERROR) return WYCheckStatus(status & 0xFFFFu);
    WORD cls = 0;
    const STATUS read = EngNoteReadHeader(note, NOTE_MEMBER_CLASS, &cls);
    if (read != NOERROR || (cls & 0x7FFF) != (Class & 0x7FFF)) {
        wy::Unreported(EngNoteClose(note));
        return WYCheckStatus(read != NOERROR ? read : WYERR_NOTE_TYPE);
    }
    return WYCheckStatus(CreateNoteBody(db, cls, note, viewFlags, useViewFlags));
}

// ---- The makers of design-note bodies --------------------------------------------------------------

namespace {

// Written while the library is loaded, read afterwards.
wy::DesignBodyMaker g_designBodyMakers[static_cast<int>(wy::DesignBody::Count)] = {};
wy::DesignPartsHeld g_designPartsHeld[static_cast<int>(wy::DesignBody::Count)] = {};

}  // namespace

void wy::RegisterDesignBody(DesignBody kind, DesignBodyMaker maker, DesignPartsHeld partsHeld) {
    g_designBodyMakers[static_cast<int>(kind)] = maker;
    g_designPartsHeld[static_cast<int>(kind)] = partsHeld;
}

bool wy::DesignPartsAreHeld(DesignBody kind, const WYNoteBody* body) {
    const DesignPartsHeld check = g_designPartsHeld[static_cast<int>(kind)];
    return check && check(body);
}

WYNoteBody* wy::MakeDesignBody(DesignBody kind, WYDatabaseBody* db, NOTEHANDLE note, unsigned long* status,
                               unsigned long viewFlags) {
    const DesignBodyMaker maker = g_designBodyMakers[static_cast<int>(kind)];
    if (!maker) return new WYNoteBody(note, db, status);
    return maker(db, note, status, viewFlags);
}

unsigned long WYNote::CreateNoteBody(WYDatabaseBody* db, unsigned short noteClass, NOTEHANDLE noteHandle,
                                     unsigned long viewFlags, int useViewFlags) {
    WYNoteBody* body = nullptr;
    unsigned long status = 0;
    try {
        if (noteClass & 0x103) {
            body = new WYDocumentBody(db, noteHandle, &status);
        } else if (noteClass & NOTE_CLASS_VIEW) {
            // A navigator ("$Flags" with G) has no view body (a view handle refuses it below).
            if (!flagsHaveLetter(noteHandle, "G"))
                body = wy::MakeDesignBody(wy::DesignBody::ViewFolder, db, noteHandle, &status,
                                          useViewFlags ? viewFlags : 0);
            else
                body = new WYNoteBody(noteHandle, db, &status);
        } else if (noteClass & NOTE_CLASS_AGENT) {
            if (!flagsHaveLetter(noteHandle, "XstO"))
                body = wy::MakeDesignBody(wy::DesignBody::Agent, db, noteHandle, &status);
            else
                body = new WYNoteBody(noteHandle, db, &status);
        } else if (noteClass & NOTE_CLASS_FORM) {
            const bool subform = IsSubform(noteHandle) != 0;
            // A form handle refuses a subform's note and a subform handle a form's before a body
            // is made for it (reading a form's fields and records only to drop them).
            const WYCLASSID handle = GetClassID();
            if ((handle == WYCLASSID_WYFORM && subform) || (handle == WYCLASSID_WYSUBFORM && !subform)) {
                wy::Unreported(EngNoteClose(noteHandle));
                return 0xC000003DUL;
            }
            body = wy::MakeDesignBody(subform ? wy::DesignBody::Subform : wy::DesignBody::Form, db, noteHandle, &status);
        } else if (noteClass & NOTE_CLASS_SHARED_FIELD) {
            body = wy::MakeDesignBody(wy::DesignBody::SharedField, db, noteHandle, &status);
        } else {
            body = new WYNoteBody(noteHandle, db, &status);
        }
    } catch (unsigned long thrown) {
        // No body took the engine note over.
        wy::Unreported(EngNoteClose(noteHandle));
        return thrown;
    }
    // The handle takes only a body of its own kind: an agent note whose "$Flags" makes it a
    // plain note, or a subform's note under a form handle, is refused (0xC000003D).
    if (!status) status = CheckNoteType(body);
    if (status) {
        delete body;  // closes the engine note
        return status;
    }
    WYSmartPtr::operator=(body);
    if (IDTable) return IDTable->AddNoteBody(body);
    return 0;
}

int WYNote::IsSubform(NOTEHANDLE noteHandle) {
    std::vector<std::string> texts;
    const WORD type = readFlags(noteHandle, &texts);
    if (type == 0) return 0;
    if (type != TYPE_TEXT && type != TYPE_TEXT_LIST) wy::Throw(WYERR_CORRUPT);
    return anyLetter(texts, "U") ? 1 : 0;
}

unsigned long WYNote::Close() {
    if (!Body) {
        SetIDTable(nullptr);
        return WYWARN_NOT_OPEN;
    }
    WYNoteBody* body = GetNoteBody();
    unsigned long result = WYWARN_NOT_OPEN;
    bool drop = false;
    STATUS read = NOERROR;
    if (body->IsOpen()) {
        // The handle keeps the identity the note has now; when the engine cannot give it, the
        // note ID the body knows decides, the note is closed all the same and the failure is
        // the result.
        wy::NoteIdentity identity;
        read = wy::ReadNoteIdentity(body->GetNoteHandle(), &identity);
        NoteID = read == NOERROR ? identity.id : body->GetNoteID();
        if (NoteID == 0 || body->GetDeleteAtClose()) {
            drop = true;
        } else if (read == NOERROR) {
            OID = identity.oid;
            Class = identity.noteClass;
            Modified = identity.modified;
        }
        result = body->Close();
    }
    ForgetInIDTable(body);
    if (drop || !body->IsKeptOnClose()) {
        DeleteBody();
        if (drop) Assign(static_cast<WYDatabaseBody*>(nullptr), 0UL);
    }
    SetIDTable(nullptr);
    return read != NOERROR ? WYCheckStatus(read) : result;
}

// ---- Forwarding -----------------------------------------------------------------------------------

unsigned long WYNote::CheckBody() const {
    if (Class == 0) return WYERR_OBJECT_NOT_INITIALIZED;
    if (!Body) return WYERR_NOTE_NOT_OPEN;
    return 0;
}

WYNoteBody* WYNote::RequireBody() const {
    const unsigned long status = CheckBody();
    if (status) wy::Throw(status);
    return GetNoteBody();
}

unsigned long WYNote::CreateItem(const WYString& name, WYItem* item, unsigned short flags, WYITEMOPTION option) {
    WY_FORWARD_STATUS(CreateItem(name, item, flags, option));
}

unsigned long WYNote::CreateItem(const WYString& name, unsigned long type, void* value, unsigned long length,
                                 unsigned short flags, WYITEMOPTION option, WYItem* result) {
    WY_FORWARD_STATUS(CreateItem(name, type, value, length, flags, option, result));
}

unsigned long WYNote::CreateItem(const WYItem& item, WYITEMOPTION option, WYItem* result) {
    WY_FORWARD_STATUS(CreateItem(item, option, result));
}

unsigned long WYNote::CreateItem(const WYString& name, const WYItem& item, unsigned short flags, WYITEMOPTION option,
                                 WYItem* result) {
    WY_FORWARD_STATUS(CreateItem(name, item, flags, option, result));
}

unsigned long WYNote::DeleteAllItems() { WY_FORWARD_STATUS(DeleteAllItems()); }

// The note record's link table goes with the links in its rich text that name its entries.
unsigned long WYNote::DeleteItem(const WYString& name) {
    const unsigned long checked = CheckBody();
    if (checked) return WYCheckStatus(checked);
    const unsigned long status = wy::DeleteAsLinkTable(GetNoteBody(), name);
    return status == WYWARN_NOT_FOUND ? GetNoteBody()->DeleteItem(name) : WYCheckStatus(status);
}

unsigned long WYNote::DeleteItem(WYItem* item) {
    const unsigned long checked = CheckBody();
    if (checked) return WYCheckStatus(checked);
    auto* body = item ? static_cast<WYItemBody*>(item->GetBody()) : nullptr;
    if (body && body->GetNoteBody() == GetNoteBody() && body->IsOpen() && !body->IsDeleted() &&
        body->GetTypeWord() == TYPE_LINK_LIST) {
        const unsigned long status =
            wy::DeleteAsLinkTable(GetNoteBody(), wy::EngineString(body->GetNameBytes(), body->GetNameLength()));
        if (status != WYWARN_NOT_FOUND) {
            if (status == 0) *item = WYItem();
            return WYCheckStatus(status);
        }
    }
    return GetNoteBody()->DeleteItem(item);
}

unsigned long WYNote::RenameItem(const WYString& oldName, const WYString& newName) {
    WY_FORWARD_STATUS(RenameItem(oldName, newName));
}

unsigned long WYNote::RenameItem(WYItem& item, const WYString& newName) { WY_FORWARD_STATUS(RenameItem(item, newName)); }

unsigned long WYNote::GetItem(const WYString& name, WYItem* item) { WY_FORWARD_STATUS(GetItem(name, item)); }

unsigned long WYNote::GetItems(WYItemArray* array, unsigned long type) { WY_FORWARD_STATUS(GetItems(array, type)); }

unsigned long WYNote::Save(unsigned short flags) { WY_FORWARD_STATUS(Save(flags)); }

unsigned long WYNote::GetItemCount() { return RequireBody()->GetItemCount(); }

unsigned long WYNote::GetItemType(const WYString& name) { return RequireBody()->GetItemType(name); }

int WYNote::HasItem(const WYString& name) { return RequireBody()->HasItem(name); }

int WYNote::HasLinks() { return RequireBody()->HasLinks(); }

WYString WYNote::GetName() { return RequireBody()->GetName(); }

WYString WYNote::GetAlias() { return RequireBody()->GetAlias(); }

int WYNote::IsModified() { return RequireBody()->IsModified(); }
