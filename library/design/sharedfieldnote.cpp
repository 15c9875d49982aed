// The body of a shared-field note: a new note made from a form field (its title, design info
// record, design flags, the field's item, "$Fields", and a "$Body" holding a copy of the field
// between two empty text runs), the field loaded from "$Body", the first-save name check, and
// the note's names kept in step with its field's.
#include "fieldrecord.h"
#include "rtkinds.h"
#include "wydesignint.h"
#include "wydatabase.h"
#include "wyform.h"
#include "wyrichtx.h"

namespace {

using wy::agent::PutDword;
using wy::agent::PutWord;

// An empty text run in the default font.
std::string emptyRun() {
    std::string run;
    PutWord(run, 0xFF85);
    // No text follows, so the length is that of the fixed part alone: signature, length word and
    // font.
    PutWord(run, static_cast<unsigned>(ODSLength(_CDTEXT)));
    PutDword(run, WYFONTID_DEFAULT);
    return run;
}

// "$Body": a paragraph, a reference to paragraph definition 1, an empty run, the extension
// when it holds anything, the field record and another empty run.
unsigned long bodyRecords(WYFormFieldBody* field, std::string* stream) {
    wy::FieldRecord record;
    unsigned long status = wy::ReadField(field, &record);
    if (status) return status;
    // Changes only the local record; the source field keeps its flag.
    record.flags &= static_cast<WORD>(~0x0800);
    wy::FieldExtension extension;
    status = wy::ReadExtension(field, &extension);
    if (status) return status;
    std::string fieldBytes;
    status = record.Encode(&fieldBytes);
    if (status) return status;
    // Collected locally and moved to the caller's stream at the end, so a failed encoding leaves
    // that stream untouched.
    std::string out;
    // The paragraph and the reference have a one-byte signature and a one-byte length, unlike the
    // runs, whose signature and length are words.
    out += static_cast<char>(0x81);
    out += static_cast<char>(ODSLength(_CDPARAGRAPH) & 0xFF);
    out += static_cast<char>(0x83);
    out += static_cast<char>(ODSLength(_CDPABREFERENCE) & 0xFF);
    PutWord(out, 1);
    out += emptyRun();
    if (!extension.IsEmpty()) {
        std::string extensionBytes;
        status = extension.Encode(&extensionBytes);
        if (status) return status;
        out += extensionBytes;
        // Records start at even offsets. The 14 bytes before the extension and an extension of 33
        // make 47, so one zero byte brings the field record to offset 48.
        if (out.size() % 2) out += '\0';
    }
    out += fieldBytes;
    out += emptyRun();
    *stream = std::move(out);
    return 0;
}

}  // namespace

// Each step runs only while the status is still 0, so the first failure skips the rest and ends up
// in wyerror. StatusOrThrown brings thrown statuses the same way, and the caller has to test
// wyerror before using the note.
WYSharedFieldBody::WYSharedFieldBody(WYDatabaseBody* db, const WYFormField& field, unsigned long* wyerror)
    : WYNoteBody(db, NOTE_CLASS_SHARED_FIELD, wyerror) {
    if (*wyerror) return;
    auto* source = field.IsNull() ? nullptr : static_cast<WYFormFieldBody*>(wy::RTAccess::Body(field));
    // The body is read below, so a null handle and a closed field are both refused before any item
    // is written.
    if (!source || source->IsClosed()) {
        *wyerror = WYERR_OBJECT_NOT_INITIALIZED;
        return;
    }
    *wyerror = wy::StatusOrThrown([&]() -> unsigned long {
        WYString name;
        unsigned long status = source->GetName(&name);
        if (status) return status;
        const std::string text(name.GetBuf(), name.GetBufLength());
        status = wy::agent::WriteItem(this, "$TITLE", wy::agent::kTypeTextList, wy::agent::TextListValue(name), 4);
        if (!status) status = wy::agent::WriteItem(this, "$Info", TYPE_COMPOSITE, wy::form::NewInfoRecord(), 1);
        if (!status) {
            WYDesignFlags flags;
            flags.Clear();
            status = flags.WriteToNote(this);
        }
        if (!status) status = CreateFieldItem(source);
        // A new note should hold no "$Fields" yet, so an existing one is an error here, whereas
        // SyncName replaces it.
        if (!status)
            status = CreateItem(WYString("$Fields"), wy::agent::kTypeText, text.data(), text.size(), 4,
                                WYITEMOPTION_FAIL_IF_PRESENT, nullptr);
        std::string stream;
        if (!status) status = bodyRecords(source, &stream);
        if (!status) status = wy::agent::WriteItem(this, "$Body", TYPE_COMPOSITE, stream, 5);
        // Reads the field back from the "$Body" just written, so Field refers to the note's own
        // copy and not to the source field.
        if (!status) status = LoadField();
        return status;
    });
}

WYSharedFieldBody::WYSharedFieldBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror)
    : WYNoteBody(note, db, wyerror) {
    if (*wyerror) return;
    // Tests the class bit alone, so other bits in the note type do not matter.
    if (!(GetNoteType() & NOTE_CLASS_SHARED_FIELD)) {
        *wyerror = WYERR_NOTE_TYPE;
        return;
    }
    *wyerror = wy::StatusOrThrown([&] { return LoadField(); });
}

WYSharedFieldBody::~WYSharedFieldBody() { ReleaseField(); }

WYCLASSID WYSharedFieldBody::GetClassID() const { return WYCLASSID_WYSHAREDFIELDBODY; }

// Cuts the link in both directions. The field's pointer is cleared only if it still names this
// note, so a link to another note survives; without the clearing, a field that outlives this note
// would point to a body that is gone.
void WYSharedFieldBody::ReleaseField() {
    auto* field = static_cast<WYFormFieldBody*>(wy::RTAccess::Body(Field));
    if (field && field->GetDefiningNote() == this) field->SetDefiningNote(nullptr);
    Field = WYFormField();
}

// Finds the first form field in "$Body" and makes this note its defining note. Everything that can
// fail comes before ReleaseField, so a failed load keeps the field held until then.
unsigned long WYSharedFieldBody::LoadField() {
    if (!IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    const WYString name("$Body");
    if (!HasItem(name)) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    WYRichText body;
    unsigned long status = GetItem(name, &body);
    if (!status && body.IsNull()) status = WYERR_OBJECT_NOT_INITIALIZED;
    if (!status) status = body.GetRichTextBody()->EnsureLoaded();
    if (status) return WYCheckStatus(status);
    WYRTContainerBody* top = body.GetRichTextBody()->GetTopContainerBody();
    WYRTObject found;
    status = top ? top->FindFirst(WYRTTYPE_FORM_FIELD, &found) : WYERR_OBJECT_NOT_INITIALIZED;
    // Finding nothing is only a warning to the search, but a shared-field note without a field is
    // an error.
    if (status == WYWARN_NOT_FOUND) status = WYERR_OBJECT_NOT_INITIALIZED;
    if (status) return WYCheckStatus(status);
    auto* field = static_cast<WYFormFieldBody*>(wy::RTAccess::Body(found));
    if (!field) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    // The old field must be unlinked before Field is overwritten, since ReleaseField reaches it
    // through that handle.
    ReleaseField();
    Field = found;
    field->SetDefiningNote(this);
    return 0;
}

unsigned long WYSharedFieldBody::Open(unsigned long flags) {
    const unsigned long status = WYNoteBody::Open(flags);
    if (status) return WYCheckStatus(status);
    // Needed at each opening, because Close lets go of the field.
    return LoadField();
}

unsigned long WYSharedFieldBody::Close() {
    // Released while the note is still open, before the base class closes it.
    ReleaseField();
    return WYNoteBody::Close();
}

unsigned long WYSharedFieldBody::Save(unsigned short flags) {
    // The name is checked only until the first successful save; later saves would find the note
    // itself in the database.
    if (NewNote) {
        WYDatabaseBody* db = GetDatabaseBody();
        if (!db) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
        if (!db->IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
        const unsigned long status = wy::StatusOrThrown([&]() -> unsigned long {
            // The lookup may throw; StatusOrThrown turns that into a status, and the note is then
            // not saved.
            return db->SharedFieldExists(GetName()) ? WYERR_SHARED_FIELD_EXISTS : 0;
        });
        if (status) return WYCheckStatus(status);
    }
    const unsigned long status = WYNoteBody::Save(flags);
    if (status) return WYCheckStatus(status);
    // Cleared only after the base save has succeeded, so a retry after a failure checks the name
    // again.
    NewNote = 0;
    return 0;
}

unsigned long WYSharedFieldBody::GetField(WYFormField* field) {
    if (!IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (Field.IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!field) return WYCheckStatus(WYERR_NULL_POINTER);
    *field = Field;
    return 0;
}

// Writes the item that bears the field's own name and data type. It replaces an existing one,
// which lets the constructor and SyncName share it.
unsigned long WYSharedFieldBody::CreateFieldItem(WYFormFieldBody* field) {
    if (!field) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const unsigned long status = wy::StatusOrThrown([&]() -> unsigned long {
        WYString name;
        const unsigned long read = field->GetName(&name);
        if (read) return read;
        return wy::WriteFieldItem(this, name, field->GetDataType(), WYITEMOPTION_REPLACE_EXISTING);
    });
    return status ? WYCheckStatus(status) : 0;
}

// Brings the note to the field's name. After a change from "City" to "Town", the title and
// "$Fields" say "Town", the item "City" is deleted and an item "Town" is written. The changes stay
// in the open note until it is saved.
unsigned long WYSharedFieldBody::SyncName() {
    if (!IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    auto* field = static_cast<WYFormFieldBody*>(wy::RTAccess::Body(Field));
    if (!field) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const unsigned long status = wy::StatusOrThrown([&]() -> unsigned long {
        WYString now;
        unsigned long step = field->GetName(&now);
        if (step) return step;
        // Taken before the title is rewritten, because it names the item to delete further down.
        const WYString old = GetName();
        // With equal names nothing is written, and the title keeps its aliases.
        if (WYStringCompare(now, old, 0) == 0) return 0;
        // The aliases of the old title go with it.
        step = wy::agent::WriteItem(this, "$TITLE", wy::agent::kTypeTextList, wy::agent::TextListValue(now), 4);
        if (step) return step;
        const std::string text(now.GetBuf(), now.GetBufLength());
        step = CreateItem(WYString("$Fields"), wy::agent::kTypeText, text.data(), text.size(), 4,
                          WYITEMOPTION_REPLACE_EXISTING, nullptr);
        if (step) return step;
        // An empty old name has no item to remove, and a missing item is not an error.
        if (old.GetBufLength() && HasItem(old)) {
            step = DeleteItem(old);
            if (step) return step;
        }
        // Comes after the deletion, which could otherwise remove the new item if the note takes
        // both names for the same one.
        return CreateFieldItem(field);
    });
    return status ? WYCheckStatus(status) : 0;
}
