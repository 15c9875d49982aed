// Read marks kept on a pairing: the read state a handheld Inbox record was last given, so that a
// message read (or marked unread) on the desktop is written to the handheld again, although its
// document did not change.
#include "mailconduit.h"

#include "mailrecord.h"
#include "sync/syncint.h"

namespace {

const char* const kReadMarkItem = "PdaRead";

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

std::int32_t CPendrelMailConduit::ExtendSyncRecord(WYDocument* mapDocument, CBriscaRecord* image)
{
    auto* mail = dynamic_cast<CBriscaMailRecord*>(image);
    if (mail && !image->IsDeleted() && mail->m_MailCategory == MAILCAT_INBOX)
        KeepReadMark(mapDocument, (mail->m_Flags & MAILFLAG_READ) != 0);
    return 0;
}

bool CPendrelMailConduit::DocumentChangedSinceSync(WYDocument* mapDocument, WYDocument* document)
{
    if (CPendrelConduit::DocumentChangedSinceSync(mapDocument, document))
        return true;
    return MailLink()->m_FolderCode == 0 &&
           ReadMarkDiffers(mapDocument, !m_UnreadDocuments->Contains(*document));
}
