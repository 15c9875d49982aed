// The note folder's internal interface: what its modules share and what the folders above it
// use (not part of the public interface).
#pragma once

#include "wydbint.h"
#include "wydatabase.h"
#include "wyitem.h"
#include "wynote.h"
#include "npendrel.h"

#include <array>
#include <initializer_list>
#include <cstring>
#include <string>
#include <vector>

// The body of a note handle forwards a call that gives a status: 0xC000001E for a handle that
// names no note record, 0xC000003B for one without a body.
#define WY_FORWARD_STATUS(call)                     \
    do {                                            \
        const unsigned long checked = CheckBody();  \
        if (checked) return WYCheckStatus(checked); \
        return GetNoteBody()->call;                 \
    } while (0)

namespace wy {

inline WORD ReadWord(const void* p) {
    WORD w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline void WriteWord(void* p, WORD w) { std::memcpy(p, &w, sizeof w); }

// Keeps an item body's value locked while it lives.
class ValueLock {
public:
    explicit ValueLock(WYItemBody* body) : body_(body), value_(static_cast<unsigned char*>(body->LockValue())) {}
    ~ValueLock() { body_->UnlockValue(0); }
    ValueLock(const ValueLock&) = delete;
    ValueLock& operator=(const ValueLock&) = delete;
    unsigned char* get() const { return value_; }

private:
    WYItemBody* body_;
    unsigned char* value_;
};

// Read-only access to a body's value for a read that makes no engine call that could move or
// free memory meanwhile: the address the note record keeps, else a lock for the span.
class ValueView {
public:
    explicit ValueView(WYItemBody* body) : value_(body->PeekValue()) {
        if (!value_) {
            locked_ = body;
            value_ = static_cast<const unsigned char*>(body->LockValue());
        }
    }
    ~ValueView() {
        if (locked_) locked_->UnlockValue(0);
    }
    ValueView(const ValueView&) = delete;
    ValueView& operator=(const ValueView&) = delete;
    const unsigned char* get() const { return value_; }

private:
    WYItemBody* locked_ = nullptr;
    const unsigned char* value_;
};

// WYAppendItem that gives the new item's block ID and its value's block ID (either may be
// null); the engine's status.
STATUS AppendItem(NOTEHANDLE note, WORD flags, const char* name, WORD nameLength, WORD type, const void* value,
                  DWORD length, BLOCKID* item, BLOCKID* valueBlock);

// The identity of an open engine note.
struct NoteIdentity {
    NOTEID id = 0;
    ORIGINATORID oid = {};
    TIMEDATE modified = {};
    WORD noteClass = 0;
};

// Reads every member of the identity in one engine call; its failure, or 0. On a failure the
// identity keeps the values it had.
STATUS ReadNoteIdentity(NOTEHANDLE note, NoteIdentity* identity);

// The elements of a number or date/time value: the single entries (8 bytes each) and the
// range pairs (16 bytes each), in stored order.
struct RangeImage {
    std::vector<std::array<unsigned char, 8>> singles;
    std::vector<std::array<unsigned char, 16>> ranges;
    unsigned long count() const { return static_cast<unsigned long>(singles.size() + ranges.size()); }
};

// Engine text bytes with every newline turned into NUL (the stored form of a text).
std::string StoredText(const WYString& text);

// Makes a database handle share a database body (null empties it).
inline void SetDatabase(WYDatabase* database, WYDatabaseBody* body) {
    static_cast<WYSmartPtr&>(*database) = static_cast<WYBody*>(body);
}

// The class rules of derived note handles: each failure throws 0xC000003D whatever the
// throw-all switch says.
inline void RequireNoteClass(unsigned short noteClass, unsigned short bits) {
    if (!(noteClass & bits)) Throw(0xC000003DUL);
}
inline void RequireBodyClass(const WYBody* body, WYCLASSID bodyClass) {
    if (body && body->GetClassID() != bodyClass) Throw(0xC000003DUL);
}
inline void RequireSourceClass(const WYSmartPtr& source, std::initializer_list<WYCLASSID> handleClasses,
                               WYCLASSID bodyClass) {
    bool known = false;
    for (WYCLASSID c : handleClasses) known = known || source.GetClassID() == c;
    if (!known) Throw(0xC000003DUL);
    RequireBodyClass(source.GetBody(), bodyClass);
}

// A WYString of engine text.
inline WYString EngineString(const char* text, std::size_t length) {
    return WYString(reinterpret_cast<const int*>(text), static_cast<unsigned long>(length));
}

// Writes "$REF" into target (summary, replacing it): the response reference to parent, the
// 16-bit count 1 followed by parent's universal ID; status.
unsigned long WriteResponseReference(WYNote& target, const WYNote& parent);

// Removes a name from the form note's "$SubForms" list, deleting the item when no name is left
// (note/subformnames.cpp): a note that is not open 0xC000007B, an empty name 0xC0000025, a
// name not in the list 0xD00000FA.
unsigned long RemoveSubformName(WYNoteBody* form, const WYString& name);

// Joins the texts with the separator between neighbours.
WYString JoinTexts(const std::vector<WYString>& texts, const WYString& separator);

// ---- Bodies of design notes ---------------------------------------------------------------------

// The design notes whose bodies belong to the folders above note: views and folders (view/),
// forms, subforms, shared fields and agents (design/). The note folder chooses the kind by the
// note's class and "$Flags"; the folder that owns the kind registers the maker of its body when
// the library is loaded. A kind without a maker gets a plain note body.
enum class DesignBody { ViewFolder, Form, Subform, SharedField, Agent, Count };

// Makes the body of a design note over an engine note the caller opened, reporting through
// status as the body constructors do; viewFlags are a view's open flags (0 for the others).
using DesignBodyMaker = WYNoteBody* (*)(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* status,
                                        unsigned long viewFlags);

// Whether a handle still holds a part of the body that refers back to it without a count (an
// agent's Java code): such a body is not closed when its last handle lets go of it.
using DesignPartsHeld = bool (*)(const WYNoteBody* body);

void RegisterDesignBody(DesignBody kind, DesignBodyMaker maker, DesignPartsHeld partsHeld = nullptr);

// The body of the kind by its registered maker, or a plain note body.
WYNoteBody* MakeDesignBody(DesignBody kind, WYDatabaseBody* db, NOTEHANDLE note, unsigned long* status,
                           unsigned long viewFlags = 0);
// The registered check of the kind (false without one).
bool DesignPartsAreHeld(DesignBody kind, const WYNoteBody* body);

// Registers a maker when constructed: the owning folder keeps one at namespace scope per kind.
struct DesignBodyRegistration {
    DesignBodyRegistration(DesignBody kind, DesignBodyMaker maker, DesignPartsHeld partsHeld = nullptr) {
        RegisterDesignBody(kind, maker, partsHeld);
    }
};

// ---- Bodies of composite items -------------------------------------------------------------------

// The composite items whose bodies belong to the folders above note (the font table "$Fonts"
// from richtext/): the folder that owns the body registers its maker by the item's exact name
// when the library is loaded. A composite item without a maker gets a plain item body. The
// maker gets the item's type word: an action bar ("$ACTIONS") of another type refuses it.
using CompositeBodyMaker = WYItemBody* (*)(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value,
                                           DWORD size);

void RegisterCompositeBody(const char* name, CompositeBodyMaker maker);

// The maker registered for the name (compared byte for byte), or null.
CompositeBodyMaker FindCompositeBodyMaker(const char* name, WORD length);

struct CompositeBodyRegistration {
    CompositeBodyRegistration(const char* name, CompositeBodyMaker maker) { RegisterCompositeBody(name, maker); }
};

// The body of every other composite item (rich text, registered by richtext/); the names
// "$OLEOBJINFO" and "$ACTIONS" never get it.
void RegisterDefaultCompositeBody(CompositeBodyMaker maker);

struct DefaultCompositeBodyRegistration {
    explicit DefaultCompositeBodyRegistration(CompositeBodyMaker maker) { RegisterDefaultCompositeBody(maker); }
};

// The rich-text step of composing a message (registered by richtext/): the message's rich-text
// body, written by the engine, is loaded with the source document's font table and link table
// (either may be null) so that the faces and links it names exist in the message.
using ComposedBodyLoader = unsigned long (*)(WYItemBody* body, WYItemBody* fonts, WYItemBody* links,
                                             WYNoteBody* source);
void RegisterComposedBodyLoader(ComposedBodyLoader loader);
ComposedBodyLoader GetComposedBodyLoader();
// Whether a rich-text body's records read whole, as a copy of its item must find them
// (registered by richtext/): 0, or the status that stops its load.
using RichTextReadCheck = unsigned long (*)(WYItemBody* body);
void RegisterRichTextReadCheck(RichTextReadCheck check);
RichTextReadCheck GetRichTextReadCheck();

// Deleting an attachment or OLE object that lies in rich text first takes the records that
// show it out of the note record's rich-text items (the removers are registered by
// richtext/): a remover clears one rich-text item body of every object of the name and
// answers 0 when none is left.
using RichTextReferenceRemover = unsigned long (*)(WYItemBody* richText, const WYString& name);
// Whether one rich-text item body shows an attachment (or an OLE object) of the name; an item
// that cannot be read counts as showing it, so that its data stay.
using RichTextReferenceFinder = bool (*)(WYItemBody* richText, const WYString& name, bool oleObject);
void RegisterRichTextReferenceRemovers(RichTextReferenceRemover attachments, RichTextReferenceRemover oleObjects,
                                       RichTextReferenceFinder finder);

struct RichTextReferenceRemoval {
    RichTextReferenceRemoval(RichTextReferenceRemover attachments, RichTextReferenceRemover oleObjects,
                             RichTextReferenceFinder finder) {
        RegisterRichTextReferenceRemovers(attachments, oleObjects, finder);
    }
};

// A caller's deletion of the note record's link table (registered by richtext/): the links of
// every rich-text item that name its entries go first, then the table. The deleter answers
// WYWARN_NOT_FOUND, having changed nothing, when the name is not that of the note record's
// link table; otherwise the status of the whole deletion.
using LinkTableDeleter = unsigned long (*)(WYNoteBody* note, const WYString& name);
void RegisterLinkTableDeleter(LinkTableDeleter deleter);
// The deleter's answer; WYWARN_NOT_FOUND without one.
unsigned long DeleteAsLinkTable(WYNoteBody* note, const WYString& name);

// A name (its file-name part) that names no file of a folder: empty, or only dots ("." and ".."
// among them), which a path joined with it would resolve to the folder itself or its parent.
bool NamesNoFile(const WYString& key);

// Runs the remover of attachment hotspots (or of OLE objects) over every rich-text item body
// of the note record, in list order; the first failure ends it. Without a registered remover
// there is nothing to remove.
unsigned long RemoveRichTextReferences(const WYNoteBody& note, const WYString& name, bool oleObjects);
// Whether a rich-text item body of the note record shows an object of the name (false without
// a registered finder).
bool RichTextShows(const WYNoteBody& note, const WYString& name, bool oleObject);

// The body class a typed item handle class binds to; 0 for a plain WYItem (any body).
WYCLASSID ItemBodyClassOf(WYCLASSID handleClass);

}  // namespace wy

// Names the item whose body is being made (its block and name), so that the body finds its name
// without asking the engine; cleared when the scope ends.
class WYNoteBody::KnownNameScope {
public:
    KnownNameScope(WYNoteBody* note, BLOCKID item, const char* name, WORD length) : note_(note) {
        note->KnownItem = item;
        note->KnownItemName = name;
        note->KnownItemNameLength = length;
    }
    ~KnownNameScope() {
        note_->KnownItem = BLOCKID{0, 0};
        note_->KnownItemName = nullptr;
        note_->KnownItemNameLength = 0;
    }
    KnownNameScope(const KnownNameScope&) = delete;
    KnownNameScope& operator=(const KnownNameScope&) = delete;

private:
    WYNoteBody* note_;
};
