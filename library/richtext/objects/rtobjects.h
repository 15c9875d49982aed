// The objects level of rich text: walks over the objects of a type, and the form fields and
// subforms of a form's rich text with the hooks that design notes register for their lists.
#pragma once

#include "rtediting.h"

#include <functional>
#include <vector>

namespace wy {

// Visits the objects of a type inside the container in document order until the visitor sets
// *stop or gives a failing status. The next object is found before the visitor runs, so the
// visitor may change the current one. Answers 0 when the visitor stopped the walk,
// WYWARN_NOT_FOUND when the walk ran to its end, else the failing status.
template <class Visit>
unsigned long VisitObjectsOfType(WYRTBaseContainerBody* container, WYRTTYPE type, Visit visit) {
    WYRTObject current;
    unsigned long status = container->FindFirst(type, &current);
    while (status == 0 && !current.IsNull()) {
        WYRTObject next;
        const unsigned long following = container->FindNext(current, type, &next);
        if (following && following != WYWARN_NOT_FOUND) return following;
        bool stop = false;
        status = visit(current, &stop);
        if (status || stop) return status;
        if (following) return WYWARN_NOT_FOUND;
        current = next;
    }
    return status ? status : WYWARN_NOT_FOUND;
}

// What editing a design note's rich text asks of the note's own lists (registered by design/):
// a form keeps its fields and the names of its subforms, a subform note an item per field.
struct FormListHooks {
    unsigned long (*addField)(WYNoteBody* form, const WYRTObject& field);
    unsigned long (*removeField)(WYNoteBody* form, WYRTObjectBody* field);
    unsigned long (*addSubformName)(WYNoteBody* form, const WYString& name);
    unsigned long (*addSubformFieldItem)(WYNoteBody* subform, const WYString& name, WORD dataType);
    // Loads the form's field list from its rich text before the rich text changes.
    unsigned long (*loadFields)(WYNoteBody* form);
};
void RegisterFormListHooks(const FormListHooks& hooks);
// The registered hooks, or null.
const FormListHooks* GetFormListHooks();

// Whether a form field of the container's tree other than `except` has the name, compared
// without case and accents (such names would share one item of the note, and the form's field
// lookup could not tell them apart): 0 when one has, WYWARN_NOT_FOUND when none.
unsigned long FindFieldNamedLike(WYRTBaseContainerBody* top, const WYString& name, const WYRTObjectBody* except);

// The form fields of a subtree in document order, outside the subforms in it (a subform given
// as the root is walked).
void CollectFormFields(WYRTObjectBody* root, std::vector<WYRTObject>* fields);

// Two open databases are the same when they are one body or carry the same database ID (both
// halves); a null one is no database (failures are thrown).
bool SameDatabase(WYDatabaseBody* a, WYDatabaseBody* b);

// Runs use on the defining field of a shared-field note (the first form field of its "$Body");
// the note is opened for it and closed again afterwards when it was closed.
unsigned long WithSharedFieldDefinition(const WYNote& sharedField,
                                        const std::function<unsigned long(const WYFormField&)>& use);

}  // namespace wy

// ---- Records built in code: pictures and embedded objects (rtrecordbytes.cpp) ----------------------
class WYOLEObject;
namespace wy {

// Little-endian words into a record.
void PutWord(std::string* record, std::size_t at, unsigned value);
void PutDword(std::string* record, std::size_t at, unsigned long value);
// A long-header record (WORD signature, DWORD length) of the size, zero-filled.
std::string LongRecord(WORD signature, std::size_t size);
// A handle of the new body, which takes the record bytes; throws.
WYRTObject MadeOver(WYRTObjectBody* body, const std::string& record);
// Appends the child; throws.
void AppendOrThrow(WYRTBaseContainerBody* parent, const WYRTObject& child);

// The built-in picture of a new OLE object: a graphic holding a Windows metafile with one segment
// and a bitmap with two segments, a colour and a pattern table (rtoledefault.cpp); throws.
WYRTObject NewOLEDefaultGraphic();
// An attachment name "EXT" and five digits that no OLE object and no attachment of the note
// record (none for a null handle) bears: a random one, else the next free one after it;
// 0xC0000041 when all 32768 are taken.
unsigned long ChooseOLEAttachmentName(const WYNote& note, std::string* name);

}  // namespace wy

// ---- The OLE end record's handle, held by OLE objects (rtolebody.cpp) -----------------------------
class WYRTOLEObjectEndBody;
class WYRTOLEObjectEnd : public WYRTObject {
public:
    WYRTOLEObjectEnd();
    // 0: a null handle; nonzero: a new 8-byte end record (0xC000000B before the library starts).
    explicit WYRTOLEObjectEnd(int make);
    // Another kind of object throws 0xC0000021.
    WYRTOLEObjectEnd(const WYRTObject& other);
    WYRTOLEObjectEnd(const WYRTOLEObjectEnd& other);
    ~WYRTOLEObjectEnd() override;
    WYRTOLEObjectEnd& operator=(const WYRTObject& other);
    WYRTOLEObjectEnd& operator=(const WYRTOLEObjectEnd& other);
    WYCLASSID GetClassID() const override;
    // 0xC000001E (thrown) without a body.
    WYRTOLEObjectEndBody* GetRTOLEObjectEndBody() const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};
