// What a pairing keeps of the record it last wrote: the read state the record was given and the
// category of the desktop's folder it was written from, so that a message read (or marked unread)
// on the desktop, or moved into the custom folder there, is written to the handheld again,
// although its document did not change; and a move the handheld made that the desktop did not
// stays when the record is written again.
#include "mailconduit.h"

#include "mailrecord.h"
#include "sync/syncint.h"

#include <cstdlib>
#include <string>

namespace {

const char* const kReadMarkItem = "PdaRead";
const char* const kCategoryItem = "PdaCategory";

}  // namespace

bool CPendrelMailConduit::LiveRecordCategory(std::uint32_t recordId, std::int32_t* category)
{
    RawRecord raw{};
    raw.m_FileHandle = m_PalmDbHandle;
    AllocateRawRecordMemory(&raw, SYNC_MAX_RECORD_SIZE);
    raw.m_RecId = recordId;
    raw.m_TotalBytes = SYNC_MAX_RECORD_SIZE;
    const SYNC_STATUS status = CallLocked(&m_SyncManagerLock, [&] { return SyncReadRecordById(&raw); });
    *category = raw.m_CatId;
    FreeRawRecordMemory(&raw);
    return status == 0 && !(raw.m_Attribs & RECATTR_DELETED);
}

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

bool KeptCategory(WYDocument* mapDocument, std::int32_t category)
{
    return mapDocument->HasItem(WYString(kCategoryItem)) && !CategoryDiffers(mapDocument, category);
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
    KeepReadMark(mapDocument, (mail->m_Flags & MAILFLAG_READ) != 0);
    KeepCategory(mapDocument, mail->m_DesktopCategory >= 0 ? mail->m_DesktopCategory : mail->m_MailCategory);
    return 0;
}

void CPendrelMailConduit::KeepHandheldMove(CBriscaRecord* image, WYDocument* mapDocument)
{
    auto* mail = dynamic_cast<CBriscaMailRecord*>(image);
    if (!mail || image->IsDeleted() || image->m_RecordId == 0 || !mapDocument->HasItem(WYString(kCategoryItem)) ||
        CategoryDiffers(mapDocument, mail->m_MailCategory))
        return;  // the desktop moved the message (or nothing is known of the last write): its folder holds
    std::int32_t category = 0;
    if (!LiveRecordCategory(image->m_RecordId, &category) || category == mail->m_MailCategory ||
        category < MAILCAT_INBOX || category > MAILCAT_DRAFT)
        return;
    // Moved on the handheld since the record was written, the desktop's folder as it was: the
    // record stays where the user put it, with what else changed on the desktop.
    mail->m_DesktopCategory = mail->m_MailCategory;
    mail->m_MailCategory = category;
}

bool CPendrelMailConduit::TakeHandheldReadMark(CBriscaRecord* handheld, WYDocument* mapDocument,
                                               WYDocument* document)
{
    auto* mail = static_cast<CBriscaMailRecord*>(handheld);
    m_MailDatabase->UpdateUnreadList(m_UnreadDocuments);
    WYNoteArray earlier;
    m_UnreadDocuments->Copy(&earlier);
    // Only a message read on the handheld since its record was written read makes the document
    // read: a record that was written read (a slow HotSync reads it again) leaves a desktop "mark
    // unread" made since as it is, for the folder pass to write to the handheld.
    const bool read = (mail->m_Flags & MAILFLAG_READ) != 0;
    bool changed = false;
    if (read && !ReadMarkDiffers(mapDocument, false) && m_UnreadDocuments->Contains(document->GetNoteID())) {
        m_UnreadDocuments->Remove(document->GetNoteID());
        m_MailDatabase->SetUnreadList(m_UnreadDocuments, &earlier, 0);
        changed = true;
    }
    // Both sides read: saved on the pairing when it is set current.
    if (read)
        KeepReadMark(mapDocument, true);
    return changed;
}

// A pairing made before categories were kept learns its record's category from the handheld
// once, and is saved with it.
void CPendrelMailConduit::LearnRecordCategory(WYDocument* mapDocument)
{
    if (mapDocument->HasItem(WYString(kCategoryItem)))
        return;
    std::int32_t category = 0;
    if (!LiveRecordCategory(static_cast<std::uint32_t>(std::atol(FirstTextElement(mapDocument, "PdaRecordId").c_str())),
                            &category))
        return;  // the record's own pass deals with a record that is gone
    KeepCategory(mapDocument, category);
    mapDocument->Save(0);
}

bool CPendrelMailConduit::DocumentChangedSinceSync(WYDocument* mapDocument, WYDocument* document)
{
    if (CPendrelConduit::DocumentChangedSinceSync(mapDocument, document))
        return true;
    const bool read = !m_UnreadDocuments->Contains(*document);
    switch (MailLink()->m_FolderCode) {
    case 0: return ReadMarkDiffers(mapDocument, read);
    case 2:
        // Moved into the custom folder on the desktop: the record takes the folder's category.
        LearnRecordCategory(mapDocument);
        return CategoryDiffers(mapDocument, MailLink()->m_CustomFolderCategory) || ReadMarkDiffers(mapDocument, read);
    default: return false;
    }
}
