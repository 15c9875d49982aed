// What a pairing keeps of the record it last wrote: the read state a handheld Inbox record was
// given and the record's category, so that a message read (or marked unread) on the desktop, or
// moved into the custom folder there, is written to the handheld again, although its document
// did not change.
#include "mailconduit.h"

#include "mailrecord.h"
#include "sync/syncint.h"

#include <cstdlib>
#include <string>

namespace {

const char* const kReadMarkItem = "PdaRead";
const char* const kCategoryItem = "PdaCategory";

}  // namespace

bool ReadMarkDiffers(WYDocument* mapDocument, bool read)
{
    if (!mapDocument->HasItem(WYString(kReadMarkItem)))
        return false;  // a pairing made before read marks were kept: nothing to compare with
    return (FirstTextElement(mapDocument, kReadMarkItem) == "1") != read;
}

void KeepReadMark(WYDocument* mapDocument, bool read)
{
    WYText item;
    mapDocument->CreateItem(WYString(kReadMarkItem), &item, 4, WYITEMOPTION_REPLACE_EXISTING);
    item.SetValue(WYString(read ? "1" : "0"));
}

bool CategoryDiffers(WYDocument* mapDocument, std::int32_t category)
{
    if (!mapDocument->HasItem(WYString(kCategoryItem)))
        return false;
    return FirstTextElement(mapDocument, kCategoryItem) != std::to_string(category);
}

void KeepCategory(WYDocument* mapDocument, std::int32_t category)
{
    WYText item;
    mapDocument->CreateItem(WYString(kCategoryItem), &item, 4, WYITEMOPTION_REPLACE_EXISTING);
    item.SetValue(WYString(std::to_string(category).c_str()));
}

std::int32_t CPendrelMailConduit::ExtendSyncRecord(WYDocument* mapDocument, CBriscaRecord* image)
{
    auto* mail = dynamic_cast<CBriscaMailRecord*>(image);
    if (!mail || image->IsDeleted())
        return 0;
    if (mail->m_MailCategory == MAILCAT_INBOX)
        KeepReadMark(mapDocument, (mail->m_Flags & MAILFLAG_READ) != 0);
    KeepCategory(mapDocument, mail->m_MailCategory);
    return 0;
}

// A pairing made before categories were kept learns its record's category from the handheld
// once, and is saved with it.
void CPendrelMailConduit::LearnRecordCategory(WYDocument* mapDocument)
{
    if (mapDocument->HasItem(WYString(kCategoryItem)))
        return;
    RawRecord raw{};
    raw.m_FileHandle = m_PalmDbHandle;
    AllocateRawRecordMemory(&raw, SYNC_MAX_RECORD_SIZE);
    raw.m_RecId = static_cast<std::uint32_t>(std::atol(FirstTextElement(mapDocument, "PdaRecordId").c_str()));
    raw.m_TotalBytes = SYNC_MAX_RECORD_SIZE;
    const SYNC_STATUS status = CallLocked(&m_SyncManagerLock, [&] { return SyncReadRecordById(&raw); });
    const std::int32_t category = raw.m_CatId;
    FreeRawRecordMemory(&raw);
    if (status != 0 || (raw.m_Attribs & RECATTR_DELETED))
        return;  // the record's own pass deals with a record that is gone
    KeepCategory(mapDocument, category);
    mapDocument->Save(0);
}

bool CPendrelMailConduit::DocumentChangedSinceSync(WYDocument* mapDocument, WYDocument* document)
{
    if (CPendrelConduit::DocumentChangedSinceSync(mapDocument, document))
        return true;
    switch (MailLink()->m_FolderCode) {
    case 0: return ReadMarkDiffers(mapDocument, !m_UnreadDocuments->Contains(*document));
    case 2:
        // Moved into the custom folder on the desktop: the record takes the folder's category.
        LearnRecordCategory(mapDocument);
        return CategoryDiffers(mapDocument, MailLink()->m_CustomFolderCategory);
    default: return false;
    }
}
