// OLE objects brought in from another rich text: the OLE object of the source's note record and
// its storage are copied into this note record under a free name, and a copy of the source's
// records, renamed to it, is placed at the cursor. A failure leaves the note record and the tree
// as they were: no OLE object is left without its records, nor records without their object.
#include "rthandles.h"
#include "rtkinds.h"
#include "wyoleobj.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The parts of an OLE object's begin record that a copy keeps: its attachment name, class name
// and clipboard format. Names that run past the record are corrupt (0xC000009D).
struct BeginRecord {
    std::string attachmentName, className;
    WORD format = 0;
};

unsigned long readBegin(WYRTObjectBody* body, BeginRecord* out) {
    auto* ole = static_cast<WYRTOLEObjectBody*>(body);
    wy::OLEBegin begin{};
    const unsigned long status = ole->ReadFixed(&begin);
    if (status) return status;
    out->format = begin.format;
    return ole->ReadNames(&out->attachmentName, &out->className, nullptr, nullptr);
}

// A begin record as a new object gets it: flags 1, the source's clipboard format and class
// name, the new attachment name, no third name.
unsigned long newBegin(const BeginRecord& source, const std::string& name, std::string* record) {
    const unsigned long fixed = ODSLength(_CDOLEBEGIN);
    const unsigned long length = fixed + name.size() + source.className.size();
    if (length > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    const wy::OLEBegin begin{0xFFA7, static_cast<WORD>(length), 2, 1, source.format,
                             static_cast<WORD>(name.size()), static_cast<WORD>(source.className.size()), 0};
    record->assign(reinterpret_cast<const char*>(&begin), sizeof begin);
    record->resize(fixed, '\0');
    *record += name + source.className;
    return 0;
}

// The OLE object of the note record whose rich text holds the object; 0xD00000FA when the
// object stands in no rich text of a note record.
unsigned long sourceEntry(WYRTObjectBody* body, const std::string& name, WYOLEObject* entry) {
    WYRichText richText;
    unsigned long status = body->GetRichText(&richText);
    if (status) return status == WYWARN_NOT_FOUND ? WYWARN_NOT_FOUND : wy::Report(status);
    WYNoteBody* note = richText.GetRichTextBody()->GetNoteBody();
    if (!note || name.empty()) return WYWARN_NOT_FOUND;
    WYItem found;
    status = note->GetOLEObject(wy::TextOfBytes(name), &found);
    if (status) return status;
    *entry = WYOLEObject(found);
    return 0;
}

}  // namespace

unsigned long WYRTContainerBody::CreateOLEObject(const WYRTOLEObject& source, WYRTCursor* cursor,
                                                 WYRTOLEObject* result) {
    if (source.IsNull()) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        WYRichText richText;
        unsigned long status = GetRichText(&richText);
        if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_RT_EMBED_WITHOUT_NOTE);
        if (status) return status;
        WYRichTextBody* item = richText.GetRichTextBody();
        WYNoteBody* note = item->GetNoteBody();
        if (!note) return wy::Report(WYERR_RT_EMBED_WITHOUT_NOTE);
        WYRTObjectBody* sourceBody = wy::RTAccess::Body(source);
        BeginRecord begin;
        status = readBegin(sourceBody, &begin);
        if (status) return status;
        WYOLEObject entry;
        status = sourceEntry(sourceBody, begin.attachmentName, &entry);
        if (status) return status;
        std::string name, record;
        status = wy::ChooseOLEAttachmentName(item->GetNote(), &name);
        if (!status) status = newBegin(begin, name, &record);
        if (status) return status;
        WYOLEObject copied;
        status = note->CopyOLEObject(entry, item->GetName(), wy::TextOfBytes(name), &copied);
        if (status) return status;
        WYRTObject placed;
        status = Insert(source, cursor, &placed);
        if (!status) {
            status = wy::ReplaceRecord(wy::RTAccess::Body(placed), record);
            if (status) {
                wy::Unreported(placed.RemoveThis(FALSE));
            } else {
                if (result) *result = placed;
                return 0;
            }
        }
        wy::Unreported(note->DeleteOLEObject(&copied, 0));
        return status;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
