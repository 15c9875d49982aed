// Properties of an open note record (author, times, size, signer and verifier, privileges) and
// its security: encryption with keys, decryption, removal of the signature; and the handle's
// forwarding of these operations to the body.
#include "wynoteint.h"
#include "wydtime.h"
#include "wynote.h"
#include "wytext.h"

namespace {

// Reads header and security facts of a note from the engine and changes its encryption and
// signature state. The getters query the engine through NoteHandle on every call and throw a
// failing status, while the operations that change the note return theirs through WYCheckStatus.
// Decrypt and Encrypt flush the item bodies before the engine works on the note and resync them
// afterwards, and they keep NoteHandle, DecryptionKey, Decrypted and Modified in step. The
// handle's methods hold no logic of their own: they obtain the body and pass the call on.
constexpr const char* kModule = "wynoteb";

#pragma pack(push, 1)
// Memory form of the stored object descriptor behind the type word of an attached object.
struct ObjectDescriptor {
    // Packed, the two members take 2 + 4 = 6 bytes instead of a padded 8. objectSize refuses to
    // read unless the engine's stored length for the descriptor equals this size.
    WORD ObjectType;
    DWORD ObjectID;
};
#pragma pack(pop)

// The member must be one whose value is a TIMEDATE, because the engine writes straight into td.
WYDatetime headerTime(NOTEHANDLE note, WORD member) {
    TIMEDATE td = {};
    const STATUS status = EngNoteReadHeader(note, member, &td);
    if (status != NOERROR) wy::Throw(status);
    return WYDatetime(td);
}

// The size of the object an attached-object value names (thrown 0xC000003E when it cannot be
// read: a value too short for its descriptor, or an object the engine does not know).
std::uint32_t objectSize(DBHANDLE db, BLOCKID value, DWORD length) {
    // The length is tested before the value is locked, so a short value is refused without being
    // read. The 2 stands for the type word in front of the descriptor.
    if (length < 2u + ODSLength(_OBJECT_DESCRIPTOR) || ODSLength(_OBJECT_DESCRIPTOR) != sizeof(ObjectDescriptor))
        wy::Throw(WYERR_NOTE_SIZE);
    ObjectDescriptor descriptor = {};
    {
        // The lock lives only in this block; the descriptor is copied out, so the value is no
        // longer locked when the engine is asked for the object's size.
        const wy::MemLock lock(value.pool);
        if (!lock.get()) wy::Throw(WYERR_NOTE_SIZE);
        void* cursor = lock.get() + value.block + 2;
        EngOdsRead(&cursor, _OBJECT_DESCRIPTOR, &descriptor, 1);
    }
    DWORD size = 0;
    const STATUS status =
        EngObjectGetSize(db, descriptor.ObjectID, descriptor.ObjectType, &size, nullptr, nullptr);
    if (status != NOERROR) wy::Throw(WYERR_NOTE_SIZE);
    return size;
}

}  // namespace

// ---- Header information ---------------------------------------------------------------------

WYString WYNoteBody::GetAuthor() {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    char buffer[SEC_NAME_SIZE] = {};
    WORD length = 0;
    const STATUS status = EngNoteGetAuthor(NoteHandle, buffer, &length, 0);
    // A note without an author item answers an empty string; other failures are thrown.
    if ((status & ERR_MASK) == ERR_ITEM_NOT_FOUND) return WYString("");
    if (status != NOERROR) wy::Throw(status);
    // A reported length that would fill or pass the buffer is cut to one byte less than its size,
    // so the conversion reads only inside it.
    if (length >= sizeof buffer) length = sizeof buffer - 1;
    return wy::EngineString(buffer, length);
}

WYDatetime WYNoteBody::GetCreated() {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    ORIGINATORID oid = {};
    const STATUS status = EngNoteReadHeader(NoteHandle, NOTE_MEMBER_OID, &oid);
    if (status != NOERROR) wy::Throw(status);
    // The creation time is the Note part of the originator ID, which is why headerTime is not used
    // here.
    return WYDatetime(oid.Note);
}

WYDatetime WYNoteBody::GetLastAccessed() {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    return headerTime(NoteHandle, NOTE_MEMBER_ACCESSED);
}

WYDatetime WYNoteBody::GetAddedToFile() {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    return headerTime(NoteHandle, NOTE_MEMBER_ADDED);
}

// Sums the value bytes of the items without their 2-byte type words, plus the size of each
// attached object. A text value of length 12 adds 10; an object value of length 50 that names a
// 1000-byte object adds 48 + 1000 = 1048. A note without items gives 0.
unsigned long WYNoteBody::GetSize() {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    WYDatabaseBody* db = GetDatabaseBody();
    std::uint32_t total = 0;
    BLOCKID item = {0, 0};
    WORD type = 0;
    BLOCKID value = {0, 0};
    DWORD length = 0;
    STATUS status = EngItemFind(NoteHandle, nullptr, 0, &item, &type, &value, &length);
    while (status == NOERROR) {
        // A value shorter than its type word would make the unsigned subtraction below wrap.
        if (length < 2) wy::Throw(WYERR_NOTE_SIZE);
        total += length - 2;
        if (type == TYPE_OBJECT) {
            // Object sizes come from the database, so an open one is needed as soon as an object
            // item turns up; a note without such items can be sized without it.
            if (!db || !db->IsOpen()) wy::Throw(WYERR_NOTE_SIZE);
            total += objectSize(db->GetDatabaseHandle(), value, length);
        }
        status = EngItemFindNext(NoteHandle, item, nullptr, 0, &item, &type, &value, &length);
    }
    // Not found is the normal end of the walk; another status means the total is incomplete, so it
    // is thrown away.
    if ((status & ERR_MASK) != ERR_ITEM_NOT_FOUND) wy::Throw(WYERR_NOTE_SIZE);
    return total;
}

// The engine verifies the signature on each call, and any status but NOERROR is thrown instead of
// giving an empty name.
WYString WYNoteBody::GetSigner() {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    char signer[SEC_NAME_SIZE] = {};
    const STATUS status = EngNoteVerifySignature(NoteHandle, 0, nullptr, signer, nullptr);
    if (status != NOERROR) wy::Throw(status);
    // Ends the text inside the buffer even if the name fills it.
    signer[sizeof signer - 1] = 0;
    return WYString(reinterpret_cast<const int*>(signer));
}

WYString WYNoteBody::GetVerifier() {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    char verifier[SEC_NAME_SIZE] = {};
    const STATUS status = EngNoteVerifySignature(NoteHandle, 0, nullptr, nullptr, verifier);
    if (status != NOERROR) wy::Throw(status);
    verifier[sizeof verifier - 1] = 0;
    return WYString(reinterpret_cast<const int*>(verifier));
}

// Asserts an open note instead of throwing WYERR_NOTE_NOT_OPEN as the other getters do.
unsigned short WYNoteBody::GetNotePrivileges() {
    WY_ASSERT_TEXT(NoteHandle != NULLHANDLE, "NoteHandle", kModule);
    WORD privileges = 0;
    const STATUS status = EngNoteReadHeader(NoteHandle, NOTE_MEMBER_PRIVILEGES, &privileges);
    if (status != NOERROR) wy::Throw(status);
    return privileges;
}

int WYNoteBody::IsEncrypted() {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    BOOL encrypted = FALSE;
    const STATUS status = EngNoteQuerySecurity(NoteHandle, nullptr, &encrypted);
    if (status != NOERROR) wy::Throw(status);
    // Reduces the engine's BOOL to exactly 0 or 1.
    return encrypted ? 1 : 0;
}

// ---- Encryption and signatures --------------------------------------------------------------

unsigned long WYNoteBody::Decrypt() {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    // A failed flush stops here, before the engine has changed the note.
    unsigned long status = FlushItemBodies();
    if (status) return WYCheckStatus(status);
    DECRYPTION_KEY key = {};
    const STATUS engine = EngNoteDecrypt(NoteHandle, 0, &key);
    if (engine != NOERROR) return WYCheckStatus(engine & 0xFFFFu);
    // Key and flags are set only after the engine succeeded. They stay set even if the resync
    // below reports an error, because the note is decrypted by then.
    DecryptionKey = key;
    Decrypted = 1;
    Modified = 1;
    return ResyncItemBodies();
}

unsigned long WYNoteBody::Encrypt(WYENCRYPTOPTION option) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (option != 0 && option != 1) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long status = FlushItemBodies();
    if (status) return WYCheckStatus(status);
    NOTEHANDLE copy = NULLHANDLE;
    // The engine encrypts into a separate note, so a failure here leaves NoteHandle and the key as
    // they were.
    const STATUS engine = EngNoteCopyEncrypted(NoteHandle, static_cast<WORD>(option), &copy);
    if (engine != NOERROR) return WYCheckStatus(engine & 0xFFFFu);
    // The encrypted copy is the note record from now on, whatever the close of the former
    // one answers; that answer is still reported.
    const STATUS closed = EngNoteClose(NoteHandle);
    NoteHandle = copy;
    // The key of the note that was decrypted names a closed note now.
    Decrypted = 0;
    DecryptionKey = DECRYPTION_KEY{};
    Modified = 1;
    // Must follow the handle change, so that the item bodies are matched with the copy and not
    // with the closed note. It runs even when the close failed, and the close error then takes
    // precedence in the result.
    const unsigned long resynced = ResyncItemBodies();
    return closed != NOERROR ? WYCheckStatus(closed) : resynced;
}

// Wraps the single key in a text list, so that both key overloads store their keys the same way.
unsigned long WYNoteBody::Encrypt(const WYString& key) {
    if (key.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    WYText keys;
    const unsigned long status = keys.SetValue(key);
    if (status) return WYCheckStatus(status);
    return Encrypt(keys);
}

unsigned long WYNoteBody::Encrypt(const WYText& keys) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (keys.GetCount() == 0) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    if (WYString(keys[0]).GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    // The keys must be in the note before it is encrypted. An existing item is replaced, and the
    // new one remains if the encryption below fails.
    const unsigned long status = CreateItem(WYString("SecretEncryptionKeys"), keys, WYITEMFLAG_SUMMARY,
                                            WYITEMOPTION_REPLACE_EXISTING, nullptr);
    if (status) return WYCheckStatus(status);
    // The cast selects the option overload; a plain 0 does not convert to an enumeration.
    return Encrypt(static_cast<WYENCRYPTOPTION>(0));
}

unsigned long WYNoteBody::Unsign() {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    const STATUS engine = EngNoteUnsign(NoteHandle);
    if (engine != NOERROR) return WYCheckStatus(engine & 0xFFFFu);
    // The engine's note has lost its signature at this point, so both flags hold even if dropping
    // the item body below fails.
    Modified = 1;
    Signed = 0;
    WYItemBody* signature = FindItemBody("$Signature", 10);
    // Without a body for the signature item there is nothing left to drop.
    if (!signature) return 0;
    try {
        return WYCheckStatus(RemoveItemBody(signature));
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
}

// The note must not be null; it is used without a test.
void WYNoteBody::BindNote(WYNote* note, WYDatabaseBody* db, unsigned long noteID) { note->Assign(db, noteID); }

// ---- Forwarding from the handle -----------------------------------------------------------------

#define WY_FORWARD_STATUS(call)                               \
    do {                                                      \
        const unsigned long checked = CheckBody();            \
        if (checked) return WYCheckStatus(checked);           \
        return GetNoteBody()->call;                           \
    } while (0)

// In these forwards a failed body check goes through WYCheckStatus, while the body's own result is
// returned as it is.
unsigned long WYNote::Decrypt() { WY_FORWARD_STATUS(Decrypt()); }

unsigned long WYNote::Encrypt(WYENCRYPTOPTION option) { WY_FORWARD_STATUS(Encrypt(option)); }

unsigned long WYNote::Encrypt(const WYString& key) { WY_FORWARD_STATUS(Encrypt(key)); }

unsigned long WYNote::Encrypt(const WYText& keys) { WY_FORWARD_STATUS(Encrypt(keys)); }

unsigned long WYNote::Sign() { WY_FORWARD_STATUS(Sign()); }

unsigned long WYNote::Unsign() { WY_FORWARD_STATUS(Unsign()); }

#undef WY_FORWARD_STATUS

// The getters below have no status to return, so failures in the body reach the caller as thrown
// statuses.
int WYNote::IsEncrypted() { return RequireBody()->IsEncrypted(); }

int WYNote::IsSigned() { return RequireBody()->IsSigned(); }

WYString WYNote::GetAuthor() { return RequireBody()->GetAuthor(); }

WYDatetime WYNote::GetCreated() { return RequireBody()->GetCreated(); }

WYDatetime WYNote::GetLastAccessed() { return RequireBody()->GetLastAccessed(); }

WYDatetime WYNote::GetAddedToFile() { return RequireBody()->GetAddedToFile(); }

WYString WYNote::GetSigner() { return RequireBody()->GetSigner(); }

WYString WYNote::GetVerifier() { return RequireBody()->GetVerifier(); }

unsigned long WYNote::GetSize() { return RequireBody()->GetSize(); }
