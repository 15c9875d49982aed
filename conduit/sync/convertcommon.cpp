// The part of a desktop document's image that every kind of record shares: record ID and sync
// flags from the mapping document, whether the document changed since the last HotSync, the
// handheld category and the private flag.
#include "syncint.h"

#include "exceptions.h"

#include <cstdlib>
#include <strings.h>

// Builds the shared fields of a record image from a mapping document and a desktop document,
// either of which may be null. ConvertFromPendrel allocates the image, and
// ConvertFromPendrelCommon runs FillCommon on it and rethrows library status codes as conduit
// exceptions. FillCommon reads the mapping first, then the document, using FirstText for single
// text values and MappedDocumentChanged to decide the dirty flag.
std::string FirstText(WYDocument* document, const char* name)
{
    WYText list;
    document->GetItem(WYString(name), &list);
    if (list.GetCount() == 0)
        return std::string();
    const WYString value = list[0];
    const char* text = static_cast<const char*>(value);
    return text ? text : "";
}

// Either test is enough: with sequence 5 stored, a document at sequence 6 has changed, and so has
// one still at 5 with a later sequence time. An empty sequence list leaves the stored value at 0,
// so any positive sequence counts as a change.
bool MappedDocumentChanged(WYDocument* mapDocument, WYDocument* document)
{
    double storedSequence = 0;
    WYDatetime storedTime;
    WYNumbers sequence;
    mapDocument->GetItem(WYString("PdaNoteSequence"), &sequence);
    if (sequence.GetCount() > 0)
        storedSequence = static_cast<double>(sequence[0]);
    WYDatetimes sequenceTime;
    mapDocument->GetItem(WYString("PdaNoteSequenceTime"), &sequenceTime);
    if (sequenceTime.GetCount() > 0)
        storedTime = static_cast<WYDatetime>(sequenceTime[0]);
    const ORIGINATORID* oid = document->GetOriginatorID();
    return static_cast<double>(oid->Sequence) > storedSequence || storedTime < WYDatetime(oid->SequenceTime);
}

// The new image reaches the caller's pointer before it is filled, so after an exception the caller
// still holds the partly filled record; nothing here deletes it.
void CAlmLink::ConvertFromPendrel(WYDocument* mapDocument, WYDocument* document, CategoryTable* categories,
                                  CBriscaRecord** image, std::int32_t skipChangeDetection)
{
    *image = new CBriscaRecord;
    ConvertFromPendrelCommon(mapDocument, document, categories, *image, skipChangeDetection);
}

void CAlmLink::ConvertFromPendrelCommon(WYDocument* mapDocument, WYDocument* document, CategoryTable* categories,
                                        CBriscaRecord* image, std::int32_t skipChangeDetection)
{
    try {
        FillCommon(mapDocument, document, categories, image, skipChangeDetection);
    } catch (unsigned long status) {
        // The image keeps what was filled in so far; a mapping document without its record ID
        // or sequence items fails here.
        std::string description;
        // The inner try keeps a second failure from replacing the status that is being reported.
        try {
            if (g_CurrentConduit && document)
                description = g_CurrentConduit->GetDocumentDescription(document);
        } catch (unsigned long) {
            // A document that cannot describe itself is reported without its description.
        }
        throw CPendrelOBJKITException(1, "CAlmLink::ConvertFromPendrelCommon", 10, status, description, std::string(),
                                      1);
    }
}

void CAlmLink::FillCommon(WYDocument* mapDocument, WYDocument* document, CategoryTable* categories,
                          CBriscaRecord* image, std::int32_t skipChangeDetection)
{
    image->m_Attributes = 0;
    image->m_CategoryIndex = 0;
    if (mapDocument) {
        // Text without leading digits gives record ID 0.
        image->m_RecordId = static_cast<std::uint32_t>(std::atol(FirstText(mapDocument, "PdaRecordId").c_str()));
        image->m_SyncFlags = 0;
        if (mapDocument->HasItem(WYString("PdaNoteRepeatElement")))
            image->m_SyncFlags |= SYNCFLAG_REPEAT_ELEMENT;
        if (mapDocument->HasItem(WYString("PdaNoteRepeatParent")))
            image->m_SyncFlags |= SYNCFLAG_REPEAT_PARENT;
        if (mapDocument->HasItem(WYString("PdaRecordBackup")))
            image->m_SyncFlags |= SYNCFLAG_BACKUP;
    } else {
        // Without a mapping document the record counts as dirty whatever skipChangeDetection says,
        // and m_RecordId is left as it was.
        image->m_Attributes |= RECATTR_DIRTY;
        image->m_SyncFlags = 0;
    }
    // A missing document marks the record deleted, with category 0 and the note ID untouched.
    if (!document) {
        image->m_Attributes |= RECATTR_DELETED;
        return;
    }
    if (mapDocument && !skipChangeDetection && MappedDocumentChanged(mapDocument, document))
        image->m_Attributes |= RECATTR_DIRTY;
    if (categories && document->HasItem(WYString("Categories"))) {
        WYText names;
        document->GetItem(WYString("Categories"), &names);
        const unsigned long count = names.GetCount();
        // Index 0 doubles as "not found yet", so a match in slot 0 does not end the search. With
        // "A" in slot 0 and "B" in slot 3, the names A, B give index 3 and name "B".
        for (unsigned long i = 0; i < count && image->m_CategoryIndex == 0; ++i) {
            const WYString value = names[i];
            const char* name = static_cast<const char*>(value);
            if (!name)
                continue;
            for (int slot = 0; slot < 16; ++slot) {
                if (!categories->names[slot].empty() && strcasecmp(categories->names[slot].c_str(), name) == 0) {
                    image->m_CategoryIndex = static_cast<std::int16_t>(slot);
                    image->m_CategoryName = name;
                    break;
                }
            }
        }
        // When no name matched a slot above 0, the index stays 0 and the document's first category
        // name is kept.
        if (image->m_CategoryIndex == 0 && count > 0) {
            const WYString first = names[0];
            const char* name = static_cast<const char*>(first);
            image->m_CategoryName = name ? name : "";
        }
    }
    if (document->HasItem(WYString("AlmConfidential")) && FirstText(document, "AlmConfidential") == "1")
        image->m_Attributes |= RECATTR_PRIVATE;
    image->m_NoteId = document->GetNoteID();
}
