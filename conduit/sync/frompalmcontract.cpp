// The generic side of the handheld-to-desktop decisions: the default decisions (none), marking
// an archived record's mapping document and taking a document off the unread list.
#include "syncint.h"

#include "exceptions.h"

// Default answers for a conduit that decides nothing itself: no second read is asked for, and the
// two creating methods throw a long, which handlers for CBriscaException or unsigned long do not
// catch.
void CPendrelConduit::SyncPilotRec(RawRecord*, std::int32_t, std::int32_t* reread)
{
    if (reread)
        *reread = 0;
}

void CPendrelConduit::HHToDesktop_CreateDuplicates(CBriscaRecord**, CBriscaRecord**, RawRecord*, char**, WYDocument**,
                                                   WYDocument**, RawRecord*, std::int32_t**)
{
    throw 0L;
}

void CPendrelConduit::HHToDesktop_HHNew(CBriscaRecord**, WYDocument**, RawRecord*, std::int32_t**) { throw 0L; }

void CPendrelConduit::AlmArchive(CBriscaRecord*, WYDocument* mapDocument, WYDocument*)
{
    try {
        std::uint32_t flags = 0;
        AlmGetSyncFlags(mapDocument, &flags);
        // The old flags are passed along because AlmSetSyncFlags deletes the items of repeat flags
        // left out.
        AlmSetSyncFlags(mapDocument, flags | SYNCFLAG_BACKUP);
    } catch (CBriscaException& failure) {
        failure.AddTrace("CPendrelConduit::AlmArchive", 10);
        throw;
    }
}

std::int32_t CPendrelConduit::MarkDocumentRead(WYDocument* document)
{
    WYNoteArray unread;
    m_MailDatabase->GetUnreadList(&unread, 0);
    m_MailDatabase->UpdateUnreadList(&unread);
    WYNoteArray earlier;
    // Copied before the removal, since SetUnreadList takes both lists; 1 means the document was
    // unread and the shortened list was stored.
    unread.Copy(&earlier);
    if (!unread.Contains(document->GetNoteID()))
        return 0;
    unread.Remove(document->GetNoteID());
    return m_MailDatabase->SetUnreadList(&unread, &earlier, 0) == 0 ? 1 : 0;
}
