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

constexpr unsigned kNameCount = 32768;

// A name "EXT" and five digits that no OLE object of the note record has: a random one, else
// the next free one after it, so that the search ends even when few are left.
unsigned long chooseName(WYNoteBody* note, std::string* name) {
    const unsigned start = static_cast<unsigned>(std::rand()) % kNameCount;
    for (unsigned i = 0; i < kNameCount; ++i) {
        char candidate[16];
        std::snprintf(candidate, sizeof candidate, "EXT%05u", (start + i) % kNameCount);
        if (!note->HasOLEObject(WYString(candidate))) {
            *name = candidate;
            return 0;
        }
    }
    return wy::Report(WYERR_ITEM_EXISTS);
}

// The parts of an OLE object's begin record that a copy keeps: its attachment name, class name
// and clipboard format. Names that run past the record are corrupt (0xC0000024).
struct BeginRecord {
    std::string attachmentName, className;
    WORD format = 0;
};

unsigned long readBegin(WYRTObjectBody* body, BeginRecord* out) {
    if (body->IsClosed()) return wy::Report(WYERR_ALREADY_CLOSED);
    const unsigned long fixed = ODSLength(_CDOLEBEGIN);
    wy::OLEBegin begin{};
    unsigned long status = body->ReadODS(_CDOLEBEGIN, &begin, 0);
    if (status) return status;
    const unsigned long length = std::min<unsigned long>(begin.length, body->RecordSize());
    if (length < fixed || begin.attachmentNameLength + begin.classNameLength > length - fixed)
        return wy::Report(WYERR_CORRUPT);
    out->attachmentName.assign(begin.attachmentNameLength, '\0');
    out->className.assign(begin.classNameLength, '\0');
    if (begin.attachmentNameLength) status = body->Read(begin.attachmentNameLength, &out->attachmentName[0], fixed);
    if (!status && begin.classNameLength)
        status = body->Read(begin.classNameLength, &out->className[0], fixed + begin.attachmentNameLength);
    out->format = begin.format;
    return status;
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
        status = chooseName(note, &name);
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
