// Desktop mail folders to the handheld: the Inbox selection, Drafts, the documents duplicated in
// this HotSync, the custom folder and the Trash, in this order, each document added to the
// handheld or its record rewritten or moved through the generic transfer.
#include "mailconduit.h"

#include "mailrecord.h"
#include "sync/exceptions.h"
#include "sync/resources.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

// Entries come back in the order the folder shows them, which decides the order new handheld
// records are created in. Entries with a zero note ID stand for no document and are passed over. A
// document shown at two places is listed twice.
std::vector<unsigned long> FolderNoteIds(WYDatabase* database, const char* name)
{
    std::vector<unsigned long> ids;
    WYViewFolder folder;
    database->GetViewFolder(name, &folder);
    folder.Open(0);
    folder.Refresh();
    WYVFEntry entry;
    for (unsigned long status = folder.GotoFirst(&entry); status == 0; status = folder.GotoNext(&entry))
        if (entry.GetNoteID())
            ids.push_back(entry.GetNoteID());
    folder.Close();
    return ids;
}

// Gives the same documents as FolderNoteIds but without walking the entries, in ascending order
// instead of the folder's. SyncInboxFolder searches the result with binary_search, so the sorting
// must stay.
std::vector<unsigned long> FolderNoteIdSet(WYDatabase* database, const char* name)
{
    WYViewFolder folder;
    database->GetViewFolder(name, &folder);
    folder.Open(0);
    folder.Refresh();
    std::vector<unsigned long> ids = SortedIds(WYNoteArray(folder));
    folder.Close();
    return ids;
}

// Of `ids` (ascending), those the named folder holds, in the folder's order.
static std::vector<unsigned long> InFolderOrder(WYDatabase* database, const char* name,
                                                const std::vector<unsigned long>& ids)
{
    // The folder is walked and `ids` merely filters it: with ids 3, 7, 9 and a folder showing 9,
    // 5, 3, 7 the answer is 9, 3, 7. An ID that has left the folder drops out. `ids` must be
    // ascending for the binary search.
    std::vector<unsigned long> ordered;
    for (unsigned long id : FolderNoteIds(database, name))
        if (std::binary_search(ids.begin(), ids.end(), id))
            ordered.push_back(id);
    return ordered;
}

namespace {

// Only a first value of exactly "1" marks a document private. A missing item, an item without
// values or any other text reads as not private.
bool KeptPrivate(WYDocument& document)
{
    if (!document.HasItem(WYString("$KeepPrivate")))
        return false;
    WYText value;
    document.GetItem(WYString("$KeepPrivate"), &value);
    if (value.GetCount() == 0)
        return false;
    // The string is kept in a named variable so that it outlives the pointer taken from it on the
    // next line.
    const WYString first = value[0];
    const char* text = static_cast<const char*>(first);
    return text && std::string(text) == "1";
}

// The latest delivery date of the document, or false when it has none.
bool DeliveredDate(WYDocument& document, WYDatetime* when)
{
    if (!document.HasItem(WYString("DeliveredDate")))
        return false;
    // The first value of the item is the one used. A missing item, an empty list or a value with a
    // time but no date all answer false, and `when` must not be used then.
    WYDatetimes dates;
    document.GetItem(WYString("DeliveredDate"), &dates);
    if (dates.GetCount() == 0)
        return false;
    *when = static_cast<WYDatetime>(dates[0]);
    return when->IsDateDefined() != 0;
}

// The handheld record ID that a mapping document names (decimal text; 0 when missing).
std::uint32_t MappedRecordId(WYDocument* mapDocument)
{
    // The decimal text may be negative, since ClearPalmCategory prints record IDs as signed
    // numbers to look pairings up. The cast brings the ID back: "-2147483647" becomes 0x80000001.
    // A pairing without the item gives 0.
    WYText recordId;
    mapDocument->GetItem(WYString("PdaRecordId"), &recordId);
    const WYString first = recordId.GetCount() ? static_cast<WYString>(recordId[0]) : WYString("0");
    const char* text = static_cast<const char*>(first);
    return static_cast<std::uint32_t>(std::atol(text ? text : "0"));
}

// A calendar day as one comparable number.
long DayKey(int year, int month, int day) { return (static_cast<long>(year) * 16 + month) * 32 + day; }

// Drops the time of day, so two deliveries on one day compare equal. Months stay below 16 and days
// below 32, so keys sort as dates do: 2001-03-05 gives (2001 * 16 + 3) * 32 + 5 = 1024613.
long DeliveredKey(const WYDatetime& when)
{
    return DayKey(static_cast<int>(when.GetYear()), static_cast<int>(when.GetMonth()), static_cast<int>(when.GetDay()));
}

}  // namespace

// Runs `work` so that a fault of one message does not end the whole pass. A library status that
// IsMessageFault accepts is logged with the document's description and the caller goes on to its
// next document. Other statuses, and exceptions of other types, pass through to the caller. Steps
// of `work` after the failing call are skipped, so a message that failed does not reach lists
// filled at its end.
void CPendrelMailConduit::ForOneMessage(WYDocument* document, const char* method, int trace, UINT failureText,
                                        const std::function<void()>& work)
{
    try {
        work();
    } catch (unsigned long status) {
        if (!IsMessageFault(status))
            throw;
        // The leading 0 makes the failure a non-fatal one, where the passes give 1 for errors that
        // must end them.
        CPendrelOBJKITException failure(0, method, trace, status, std::string(), GetDocumentDescription(document),
                                        std::string(), std::string(), std::string(), ResourceText(failureText));
        failure.m_Advice = ResourceText(res::kMessageLeftOut);
        failure.ReportToLog();
    }
}

// Settles the removals a broken HotSync left half done. A pairing marked with a pending removal is
// looked up on the handheld by its record ID: if the record is gone, the removal had reached the
// handheld and just the desktop side is left to finish. PendrelToPalm calls this before any other
// pass, and not for a mail database created in this run.
void CPendrelMailConduit::FinishBrokenRemovals()
{
    RawRecord raw{};
    raw.m_FileHandle = m_PalmDbHandle;
    AllocateRawRecordMemory(&raw, SYNC_MAX_RECORD_SIZE);
    try {
        WYDocumentArray pairings;
        m_MapDatabase->GetDocuments(&pairings);
        for (unsigned long i = 0; i < pairings.GetCount(); ++i) {
            WYDocument pairing = pairings[i];
            pairing.Open(0);
            const std::string kind = AlmPendingRemoval(&pairing);
            if (kind.empty())
                continue;
            raw.m_RecId = MappedRecordId(&pairing);
            // The one buffer serves every read, so its capacity and size are set again before
            // each: the previous read may have changed them.
            raw.m_TotalBytes = SYNC_MAX_RECORD_SIZE;
            raw.m_RecSize = 0;
            const SYNC_STATUS status = SyncReadRecordById(&raw);  // by ID, as the folder passes read
            if (status != SYNCERR_FILE_NOT_FOUND)
                continue;  // the record is there: its walk finishes the removal
            // Two kinds of mark end differently. For kPendingDropPairing the pairing itself goes;
            // for any other kind the pairing stays and loses just its mark, so that a later run
            // does not take it up again.
            if (kind == kPendingDropPairing)
                DeletePairing(&pairing);
            else
                AlmSetPendingRemoval(&pairing, nullptr);
        }
    } catch (unsigned long status) {
        // The buffer must be freed on each way out: here before the status becomes a fatal
        // exception, below for other exceptions, and after the loop.
        FreeRawRecordMemory(&raw);
        throw CPendrelOBJKITException(1, "CPendrelMailConduit::FinishBrokenRemovals", 1, status);
    } catch (...) {
        FreeRawRecordMemory(&raw);
        throw;
    }
    FreeRawRecordMemory(&raw);
    // Pairings may have been deleted or changed above, so the views are refreshed before the later
    // passes look pairings up in them.
    RefreshPdamapViews();
}

// The ID is noted after the transfer returns, so a document whose transfer throws does not count
// as sent. PendrelToPalm empties the list at its start, which keeps it to one run.
void CPendrelMailConduit::SendNewDocument(WYDocument* document)
{
    SyncNewPendrelDocument(document);
    m_SentAsNew.push_back(document->GetNoteID());
}

// Runs the whole desktop-to-handheld direction. Removals come first, then the optional clearing of
// handheld categories, then the folder passes, and at the end the read marks and the Inbox state.
// `added` is handed through the passes so that a message sent as new by one of them is not written
// a second time by the custom folder's pass. The order matters: clearing after a folder pass would
// delete what that pass had just sent.
void CPendrelMailConduit::PendrelToPalm()
{
    CIdList added;
    m_SentAsNew.clear();
    try {
        try {
            // The unread list has to be loaded before the passes: the Inbox selection asks it for
            // unread mail and SyncTrash for read marks. Without it nothing can go on, so a failure
            // here is fatal.
            m_MailDatabase->GetUnreadList(m_UnreadDocuments, 0);
        } catch (unsigned long status) {
            throw CPendrelOBJKITException(1, "CPendrelMailConduit::PendrelToPalm", 11, status, std::string(),
                                          DescribeDatabase(m_MailDatabase), 1);
        }
        if (m_PreviousHotSyncBroken && !m_PalmDbCreated)
            FinishBrokenRemovals();
        // A mail database created in this run holds no earlier records, so there is nothing to
        // remove from it.
        if (!m_PalmDbCreated)
            SyncDeletedMail();
        const bool inboxCleared = EnableInboxOption && ClearInboxOption;
        if (inboxCleared)
            ClearPalmInbox();
        // With CustomOption 0 the custom folder shares the handheld's Inbox category, which
        // ClearPalmInbox has just emptied. Clearing it again is left out in that case; with
        // CustomOption 1 the Filed category still has to be cleared.
        if (EnableCustomOption && ClearCustomOption && !(inboxCleared && CustomOption == 0))
            ClearPalmCustomFolder();
        ResetRecordIndex();
        if (EnableInboxOption) {
            try {
                MailLink()->m_FolderCode = 0;
                SyncInboxFolder(&added);
            } catch (unsigned long status) {
                CloseProgressDialog();
                throw CPendrelOBJKITException(1, "CPendrelMailConduit::PendrelToPalm", 11, status, std::string(),
                                              ResourceText(4006), 1);
            } catch (CBriscaException& failure) {
                CloseProgressDialog();
                // A failure that is not fatal costs just the Inbox pass: it is logged and Drafts,
                // duplicates, custom folder and Trash still run. The dialog is closed first
                // because the failure may have come while the pass was showing it.
                if (failure.m_Fatal) {
                    failure.AddTrace("CPendrelMailConduit::PendrelToPalm", 10);
                    throw;
                }
                failure.ReportToLog();
            }
        }
        SyncDrafts(&added);
        SyncDuplicateDocuments(&added);
        SyncCustom(&added);
        // The Trash comes after the folder passes, so a message that one of them has written and
        // that also lies in the Trash ends in the Deleted category. It must also come before
        // UpdateUnreadMarks, because it compares read marks against the list that call changes.
        SyncTrash();
        UpdateUnreadMarks();
        KeepInboxState();
    } catch (CBriscaException& failure) {
        failure.AddTrace("CPendrelMailConduit::PendrelToPalm", 20);
        // The Inbox state is kept on this path too, with an argument that tells it the run ended
        // in a failure, before a fatal exception leaves the method.
        KeepInboxState(true);
        if (failure.m_Fatal)
            throw;
        failure.ReportToLog();
    }
}

void CPendrelMailConduit::SyncInboxFolder(CIdList* added)
{
    // Only the documents that can have changed since the last pass, when that is known: the
    // folder's members tell those that joined it. A paired document's record is rewritten where
    // it is, so the folder's order (read by walking all of it) counts only for the new records:
    // it is read when two or more of the documents to visit are not paired yet.
    std::vector<unsigned long> inbox;
    std::vector<unsigned long> changed;
    // A mail database without an Inbox leaves this pass out (logged); the others go on.
    const std::vector<unsigned long> members =
        ReadMailFolder("($Inbox)", FolderNoteIdSet, "CPendrelMailConduit::PendrelToPalm", 11, ResourceText(4006));
    // Three ways to the visiting order. If the changes are not known, the whole folder is walked.
    // If 12, 30 and 41 changed and two of them are unpaired, the folder is walked to put those
    // three in its order. If just one is unpaired, a single new record needs no order and the IDs
    // are visited as they stand.
    if (!NarrowInboxToChanges(members, &changed)) {
        inbox = FolderNoteIds(m_MailDatabase, "($Inbox)");
    } else if (changed.size() > 1 && CountUnpaired(changed, 2) > 1) {
        inbox = InFolderOrder(m_MailDatabase, "($Inbox)", changed);
    } else {
        inbox = changed;
    }
    std::vector<unsigned long> selection;
    // Options 0 and 1 go by the last HotSync and fall back to today's mail when there has been
    // none; option 2 goes by the date set in the options and 3 takes all of `inbox`. Any other
    // value selects nothing, though messages left out earlier are still added below.
    switch (InboxOption) {
    case 0:
    case 1:
        if (m_LastSyncTime.IsDateDefined())
            SelectInboxSinceLastSync(&selection, inbox);
        else
            SelectInboxFromDate(&selection, inbox);
        break;
    case 2: SelectInboxFromDate(&selection, inbox); break;
    case 3: selection = inbox; break;
    default: break;
    }
    // What a full handheld left out last time goes now, as far as there is room.
    std::vector<unsigned long> selected = selection;
    // Sorting is done on a copy, because the search below needs ascending IDs while `selection`
    // must keep the order of sending.
    std::sort(selected.begin(), selected.end());
    // Messages left out earlier go to the end, so newly selected mail gets the room first. With
    // selection 9, 4, left out 4, 6, 8 and members 4, 6, 9, only 6 is appended: 4 is selected
    // already and 8 is no longer in the Inbox.
    for (unsigned long id : m_KeptLeftOut)
        if (std::binary_search(members.begin(), members.end(), id) &&
            !std::binary_search(selected.begin(), selected.end(), id))
            selection.push_back(id);
    SendInboxSelection(added, selection);
}

// Counts no further than `enough`, because each check opens a document. Callers pass 2 and ask
// whether the answer is above 1, so with two unpaired documents at the front of 500 just those two
// are opened. The answer is therefore not a full count.
std::size_t CPendrelMailConduit::CountUnpaired(const std::vector<unsigned long>& ids, std::size_t enough)
{
    std::size_t unpaired = 0;
    for (unsigned long id : ids) {
        if (unpaired >= enough)
            break;
        WYDocument document;
        m_MailDatabase->GetDocument(id, &document);
        document.Open(0);
        if (!IsPaired(&document))
            ++unpaired;
        document.Close();
    }
    return unpaired;
}

namespace {

// Today as a day key of the local calendar.
long TodayKey()
{
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    // The C library counts years from 1900 and months from 0; both are shifted so that the key can
    // be compared with DeliveredKey's.
    return DayKey(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
}

// The documents of `inbox` (in its order) whose delivery date `take` accepts; a message whose
// date cannot be read is passed over (the log names it).
template <typename Take>
void SelectDelivered(CPendrelMailConduit* conduit, const std::vector<unsigned long>& inbox,
                     std::vector<unsigned long>* selection, Take take)
{
    for (unsigned long id : inbox) {
        WYDocument document;
        conduit->m_MailDatabase->GetDocument(id, &document);
        document.Open(0);
        // The guard covers one document's dates and the test on them, so a message that cannot be
        // read is logged and the loop goes on. A message without a delivery date is not selected,
        // whatever `take` asks for.
        conduit->ForOneMessage(&document, "CPendrelMailConduit::PendrelToPalm", 12, 4006, [&] {
            WYDatetime delivered;
            if (DeliveredDate(document, &delivered) && take(document, delivered))
                selection->push_back(id);
        });
        document.Close();
    }
}

}  // namespace

// Needs a defined m_LastSyncTime; SyncInboxFolder checks that and takes SelectInboxFromDate
// otherwise.
void CPendrelMailConduit::SelectInboxSinceLastSync(std::vector<unsigned long>* selection,
                                                   const std::vector<unsigned long>& inbox)
{
    // Delivered after the last HotSync (its time plus one second); with InboxOption 0 only the
    // unread ones.
    WYDatetime since = m_LastSyncTime;
    // AdjustTime changes the object it is called on, so it works on a copy and m_LastSyncTime
    // keeps its value.
    since.AdjustTime(0, 0, 1, 0);
    SelectDelivered(this, inbox, selection, [&](WYDocument& document, const WYDatetime& delivered) {
        return delivered > since && (InboxOption != 0 || m_UnreadDocuments->Contains(document) != 0);
    });
}

// Serves two cases by comparing day keys: with InboxOption 2 everything from a set day on,
// otherwise the mail of today alone. A date that does not exist or lies in the future throws
// before any document is opened.
void CPendrelMailConduit::SelectInboxFromDate(std::vector<unsigned long>* selection,
                                              const std::vector<unsigned long>& inbox)
{
    const long todayKey = TodayKey();
    long fromKey = todayKey;
    if (InboxOption == 2) {
        // The packed date of the options: month, day, and a year of 0 meaning this year.
        const int month = static_cast<int>((InboxDateRangeOption >> 16) & 0xF);
        // The month sits in bits 16 to 19, the day in bits 11 to 15 and the year in the low 11
        // bits. 208849 reads as month 3, day 5, year 2001.
        const int day = static_cast<int>((InboxDateRangeOption >> 11) & 0x1F);
        int year = static_cast<int>(InboxDateRangeOption & 0x7FF);
        // A day key holds 16 * 32 = 512 steps a year, so the division takes the year back out of
        // it: 1024613 / 512 gives 2001.
        if (year == 0)
            year = static_cast<int>(todayKey / (16 * 32));
        std::tm check{};
        check.tm_year = year - 1900;
        check.tm_mon = month - 1;
        check.tm_mday = day;
        // Noon keeps the check clear of clock changes around midnight, which could move the result
        // to a neighbouring day; -1 below lets the library work out daylight saving itself.
        check.tm_hour = 12;
        check.tm_isdst = -1;
        // mktime turns an impossible date into a real one instead of refusing it: 30 February
        // comes back as a day in March. Comparing day and month after the call finds that, so
        // mktime must stay to the left of the two comparisons.
        const bool valid = month >= 1 && month <= 12 && day >= 1 && std::mktime(&check) != static_cast<std::time_t>(-1) &&
                           check.tm_mday == day && check.tm_mon == month - 1;
        if (!valid) {
            throw CBriscaInternalException(0, ResourceText(4018), nullptr, 0, kInternalOwnLine);
        }
        fromKey = DayKey(year, month, day);
        // Today itself is accepted. A date stored without a year takes the current one, so 24
        // December set that way is refused here when the HotSync runs in January.
        if (fromKey > todayKey) {
            throw CBriscaInternalException(0, ResourceText(4017), nullptr, 0, kInternalOwnLine);
        }
    }
    // Without a previous HotSync (InboxOption 0 or 1) the mail delivered today; with a date,
    // the mail delivered since that day.
    SelectDelivered(this, inbox, selection, [&](WYDocument&, const WYDatetime& delivered) {
        return InboxOption == 2 ? DeliveredKey(delivered) >= fromKey : DeliveredKey(delivered) == todayKey;
    });
}

// Sends the selected messages in the order given: a paired one has its record rewritten, an
// unpaired one becomes a new record. Messages that find no room on the handheld are gathered in
// m_InboxLeftOut. m_KeptLeftOut must be ascending for the binary search.
void CPendrelMailConduit::SendInboxSelection(CIdList* added, const std::vector<unsigned long>& selection)
{
    CreateProgressDialog(static_cast<std::int32_t>(selection.size()), ResourceText(4139));
    for (unsigned long id : selection) {
        StepProgressDialog();
        // Left out before and again on a handheld that is full by now: counted unopened.
        if (m_HandheldFull && std::binary_search(m_KeptLeftOut.begin(), m_KeptLeftOut.end(), id)) {
            // Counted and noted just as a message that was tried and found no room, so skipping
            // the attempt changes neither the count nor the list.
            ++m_LeftOutCount;
            m_InboxLeftOut.push_back(id);
            continue;
        }
        // The transfer reports a message without room by raising m_LeftOutCount, not by a result.
        // The count taken here and compared after the call shows whether this message was the one.
        const std::int32_t leftOut = m_LeftOutCount;
        WYDocument document;
        m_MailDatabase->GetDocument(id, &document);
        document.Open(0);
        ForOneMessage(&document, "CPendrelMailConduit::PendrelToPalm", 13, 4006, [&] {
            // Tested before the pairing is looked up, so a private message that already has a
            // record is not rewritten either.
            if (KeptPrivate(document))
                return;
            PilotStayAlive();
            WYDocument* mapDocument = GetSyncRecFromPendrelDocumentID(&document);
            // Holds the address of the pointer and so covers the ways out by an exception, where
            // the explicit close further down is not reached.
            MapDocumentCloser closeMapDocument(&mapDocument);
            if (mapDocument) {
                std::uint32_t flags = 0;
                std::int32_t deleted = 0;
                AlmGetSyncFlags(mapDocument, &flags);
                SyncPendrelDocument(mapDocument, &document, flags, &deleted);
                AlmAPIRecordClose(&mapDocument);
            } else {
                SendNewDocument(&document);
                // Noted after the transfer, so that the custom folder's pass does not rewrite a
                // record this run has just created.
                added->Add(document.GetNoteID());
            }
        });
        if (m_LeftOutCount != leftOut)
            m_InboxLeftOut.push_back(id);
        document.Close();
    }
    // Reached when the loop has gone through the whole selection; an exception that ends the pass
    // early skips it.
    m_InboxPassEnded = true;
    CloseProgressDialog();
}

// A mapped document is rewritten unless this run already added it; an unmapped one becomes a
// new record (and joins `added` when given).
namespace {

// Shared by the Drafts and custom folder passes. `added` is read in either case, but the document
// is entered in it only when `remember` is set, so `added` must not be null.
template <typename Conduit>
void SyncFolderDocument(Conduit* conduit, WYDocument& document, CIdList* added, bool remember)
{
    conduit->PilotStayAlive();
    // Earlier documents of this run may have created pairings. Without the refresh the lookup
    // could miss one, and the message would be sent as a second new record.
    conduit->RefreshPdamapViews();
    WYDocument* mapDocument = conduit->GetSyncRecFromPendrelDocumentID(&document);
    MapDocumentCloser closeMapDocument(&mapDocument);
    if (mapDocument) {
        if (!added->Contains(document.GetNoteID())) {
            std::uint32_t flags = 0;
            std::int32_t deleted = 0;
            conduit->AlmGetSyncFlags(mapDocument, &flags);
            conduit->SyncPendrelDocument(mapDocument, &document, flags, &deleted);
        }
        AlmAPIRecordClose(&mapDocument);
    } else {
        conduit->SendNewDocument(&document);
        if (remember)
            added->Add(document.GetNoteID());
    }
}

// Sends the documents of a folder pass (skipping those kept private when asked); a library
// failure becomes the pass's fatal error naming the document it met.
void SendFolder(CPendrelMailConduit* conduit, const std::vector<unsigned long>& ids, const std::string& caption,
                const char* method, int trace, UINT failureText, bool skipPrivate, CIdList* added, bool remember)
{
    // Declared outside the try block so that the handler can name the document being worked on. It
    // is empty when the failure comes before the first document is opened.
    std::string description;
    try {
        conduit->CreateProgressDialog(static_cast<std::int32_t>(ids.size()), caption);
        for (unsigned long id : ids) {
            conduit->StepProgressDialog();
            WYDocument document;
            conduit->m_MailDatabase->GetDocument(id, &document);
            document.Open(0);
            description = conduit->GetDocumentDescription(&document);
            // Faults of a single message end here, logged under the next trace number. Just the
            // statuses that ForOneMessage throws on reach the handler below and end the pass.
            conduit->ForOneMessage(&document, method, trace + 1, failureText, [&] {
                if (!(skipPrivate && KeptPrivate(document)))
                    SyncFolderDocument(conduit, document, added, remember);
            });
            document.Close();
        }
        conduit->CloseProgressDialog();
    } catch (unsigned long status) {
        conduit->CloseProgressDialog();
        throw CPendrelOBJKITException(1, method, trace, status, std::string(), description, std::string(),
                                      std::string(), std::string(), ResourceText(failureText));
    }
}

}  // namespace

// Visits the whole Drafts folder at each HotSync, in the folder's order, without narrowing it to
// changes. Private documents are sent as well, and new ones are entered in `added` for the passes
// after it.
void CPendrelMailConduit::SyncDrafts(CIdList* added)
{
    ResetRecordIndex();
    if (!EnablePendrelDraftsOption)
        return;
    // The code stays on the shared link until another pass sets it, so it has to be set before the
    // first document is sent.
    MailLink()->m_FolderCode = 3;
    // A mail database without a Drafts folder leaves this pass out (logged); the others go on.
    std::vector<unsigned long> ids;
    try {
        ids = ReadMailFolder("($Drafts)", FolderNoteIds, "CPendrelMailConduit::SyncDrafts", 10,
                             ResourceText(4007));
    } catch (CBriscaException& failure) {
        if (failure.m_Fatal)
            throw;
        failure.ReportToLog();
        return;
    }
    SendFolder(this, ids, ResourceText(3515), "CPendrelMailConduit::SyncDrafts", 10, 4007, false, added, true);
}

// Sends the documents duplicated in this HotSync that have no record yet. One that is paired by
// now, for instance because the Drafts pass has sent it, is left as it is. A null list means
// nothing was duplicated.
void CPendrelMailConduit::SyncDuplicateDocuments(CIdList* added)
{
    if (!m_DuplicateNoteIds)
        return;
    for (std::uint32_t id : m_DuplicateNoteIds->Ids()) {
        try {
            WYDocument document;
            m_MailDatabase->GetDocument(id, &document);
            document.Open(0);
            RefreshPdamapViews();
            ForOneMessage(&document, "CPendrelMailConduit::SyncDuplicateDocuments", 11, 4007, [&] {
                WYDocument* mapDocument = GetSyncRecFromPendrelDocumentID(&document);
                MapDocumentCloser closeMapDocument(&mapDocument);
                if (mapDocument) {
                    AlmAPIRecordClose(&mapDocument);
                } else {
                    // Set here and not taken over from SyncDrafts, which returns before setting it
                    // when its option is off.
                    MailLink()->m_FolderCode = 3;
                    SendNewDocument(&document);
                    added->Add(document.GetNoteID());
                }
            });
            document.Close();
        } catch (unsigned long status) {
            throw CPendrelOBJKITException(1, "CPendrelMailConduit::SyncDuplicateDocuments", 10, status);
        }
    }
}

// Sends the custom folder's documents, leaving out private ones and those this run has already
// added. New ones are not entered in `added`, as no later pass reads it.
void CPendrelMailConduit::SyncCustom(CIdList* added)
{
    ResetRecordIndex();
    if (!EnableCustomOption)
        return;
    std::vector<unsigned long> ids;
    MailLink()->m_FolderCode = 2;
    try {
        // Only the documents that can have changed since the last pass, when that is known, in
        // the folder's order where two or more of them become new records.
        const std::vector<unsigned long> members = FolderNoteIdSet(m_MailDatabase, m_ViewFolderName.c_str());
        ids = NarrowFolderPass(members, &m_CustomState);
        // When every member is to be visited the folder's order is read without counting. With 3
        // of 40 members changed it is read only if at least two of the three are unpaired, since
        // the order matters for new records alone.
        if (ids.size() == members.size() || (ids.size() > 1 && CountUnpaired(ids, 2) > 1))
            ids = InFolderOrder(m_MailDatabase, m_ViewFolderName.c_str(), ids);
    } catch (unsigned long status) {
        // A custom folder the mail database does not have is logged and skipped.
        CPendrelOBJKITException failure((status & 0x3FFF) == 0x404 ? 0 : 1, "CPendrelMailConduit::SyncCustom", 1,
                                        status, "WYDatabase::GetViewFolder, WYViewFolder::Open",
                                        DescribeDatabase(m_MailDatabase), std::string(), std::string(),
                                        std::string(),
                                        ResourceText(4004) + m_ViewFolderName + ResourceText(4016));
        // The folder is the user's setting: the advice names it.
        if ((status & 0x3FFF) == 0x404)
            failure.m_Setting = ResourceFormat(res::kCustomFolderSetting, m_ViewFolderName);
        failure.AddTrace("CPendrelMailConduit::SyncCustom", 30);
        if (failure.m_Fatal)
            throw failure;
        failure.ReportToLog();
        return;
    }
    // m_LeftOutCount runs on from the earlier passes, so just the difference over this call tells
    // whether the custom folder lost a message.
    const std::int32_t leftOut = m_LeftOutCount;
    SendFolder(this, ids, ResourceFormat(3516, m_ViewFolderName), "CPendrelMailConduit::SyncCustom", 14, 4005, true,
               added, false);
    // A message a full handheld left out is not what this pass saw: the next pass visits the whole
    // folder, so that room made on the handheld brings it in an ordinary HotSync.
    if (m_LeftOutCount != leftOut)
        m_CustomState.seen = false;
}

// Moves the records of documents in the desktop's Trash to the handheld's Deleted category and
// brings their read mark along. It creates no records: a document without a pairing is passed
// over. That is why the folder's order is not needed and the sorted set is read.
void CPendrelMailConduit::SyncTrash()
{
    ResetRecordIndex();
    if (!EnablePendrelDeleteOption)
        return;
    MailLink()->m_FolderCode = 4;
    // A mail database without a Trash leaves the pass out (logged): the HotSync goes on, the
    // read marks too.
    std::vector<unsigned long> ids;
    try {
        ids = ReadMailFolder("($Trash)", FolderNoteIdSet, "CPendrelMailConduit::SyncTrash", 1,
                             ResourceText(4004) + "($Trash)" + ResourceText(4014));
    } catch (CBriscaException& failure) {
        if (failure.m_Fatal)
            throw;
        failure.ReportToLog();
        return;
    }
    // Only the documents that joined the Trash or can have changed since the last pass, when that
    // is known.
    ids = NarrowFolderPass(ids, &m_TrashState);
    std::string description;
    RawRecord raw{};
    raw.m_FileHandle = m_PalmDbHandle;
    AllocateRawRecordMemory(&raw, m_RawRecordSize);
    try {
        CreateProgressDialog(static_cast<std::int32_t>(ids.size()), ResourceText(3517));
        for (unsigned long id : ids) {
            StepProgressDialog();
            WYDocument document;
            m_MailDatabase->GetDocument(id, &document);
            document.Open(0);
            description = GetDocumentDescription(&document);
            PilotStayAlive();
            RefreshPdamapViews();
            WYDocument* mapDocument = GetSyncRecFromPendrelDocumentID(&document);
            MapDocumentCloser closeMapDocument(&mapDocument);
            if (mapDocument) {
                raw.m_RecId = MappedRecordId(mapDocument);
                // The previous read or write may have changed these fields of the shared buffer,
                // so both are set again before each read.
                raw.m_TotalBytes = m_RawRecordSize;
                raw.m_RecSize = 0;
                const SYNC_STATUS status = SyncReadRecordById(&raw);
                if (status == SYNCERR_FILE_NOT_FOUND) {
                    // The handheld record is already gone: only the pairing goes, and the
                    // HotSync goes on.
                    AlmAPISyncSetDelete(mapDocument);
                } else if (status != 0) {
                    AlmAPIRecordClose(&mapDocument);
                    throw CSyncManagerAPIException(1, description, "CPendrelMailConduit::SyncTrash", 17, status,
                                                   "SyncReadRecordById");
                } else {
                    // The record takes the desktop's read mark when the desktop changed it since the
                    // record was written (also where the handheld moved the record to Deleted).
                    const bool read = !m_UnreadDocuments->Contains(document);
                    // The flags byte is at offset 4, behind the two date and time words, so the
                    // record must hold at least its header, and a damaged one keeps its bytes.
                    // Changing the mark touches one bit: flags 0x4C become 0xCC when read, and
                    // 0xCC goes back to 0x4C when unread.
                    const bool readMarkChanged = raw.m_RecSize >= kMailRecordHeaderSize && !MailRecordDamaged(raw) &&
                                                 ReadMarkDiffers(mapDocument, read);
                    if (readMarkChanged)
                        raw.m_pBytes[4] = static_cast<std::uint8_t>(read ? raw.m_pBytes[4] | MAILFLAG_READ
                                                                         : raw.m_pBytes[4] & ~MAILFLAG_READ);
                    // A record in the Deleted category already is left as it is: a HotSync that
                    // changes nothing writes nothing.
                    if (raw.m_CatId != MAILCAT_DELETED || readMarkChanged) {
                        // A record rewritten just for its read mark was in Deleted already and
                        // does not count as moved.
                        if (raw.m_CatId != MAILCAT_DELETED)
                            ++m_DeletedMovedCount;
                        raw.m_CatId = MAILCAT_DELETED;
                        const SYNC_STATUS written = SyncWriteRec(&raw);
                        if (written != 0) {
                            AlmAPIRecordClose(&mapDocument);
                            throw CSyncManagerAPIException(1, description, "CPendrelMailConduit::SyncTrash", 18,
                                                           written, "SyncWriteRec");
                        }
                    }
                    // The pairing takes the new mark after the record has been written. If the
                    // write fails, the pairing still holds the old mark and the next HotSync finds
                    // the difference again.
                    if (readMarkChanged) {
                        KeepReadMark(mapDocument, read);
                        mapDocument->Save(0);
                    }
                }
                AlmAPIRecordClose(&mapDocument);
            }
            document.Close();
        }
        CloseProgressDialog();
        FreeRawRecordMemory(&raw);
    } catch (unsigned long status) {
        CloseProgressDialog();
        FreeRawRecordMemory(&raw);
        throw CPendrelOBJKITException(1, "CPendrelMailConduit::SyncTrash", 10, status, std::string(), description,
                                      std::string(), std::string(), std::string(), ResourceText(4015));
    } catch (...) {
        // Takes the exceptions thrown above for the handheld's read and write errors; they carry
        // their own description and pass on unchanged once dialog and buffer are released.
        CloseProgressDialog();
        FreeRawRecordMemory(&raw);
        throw;
    }
}

// Looks at the documents changed since the last HotSync and acts on two kinds: those deleted on
// the desktop, when the delete option is on, and those now in the Sent folder, whatever that
// option says. Documents without a pairing have nothing on the handheld to settle.
void CPendrelMailConduit::SyncDeletedMail()
{
    std::string description;
    try {
        std::vector<unsigned long> sent;
        try {
            sent = FolderNoteIds(m_MailDatabase, "($Sent)");
        } catch (unsigned long) {
            // A mail database without a Sent folder has sent nothing to look at.
        }
        WYNoteArray modified;
        m_MailDatabase->GetModifiedPendrel(m_LastSyncTime, &modified, 0x8001);
        const unsigned long count = modified.GetCount();
        RawRecord raw{};
        raw.m_FileHandle = m_PalmDbHandle;
        AllocateRawRecordMemory(&raw, m_RawRecordSize);
        try {
            CreateProgressDialog(static_cast<std::int32_t>(count), ResourceText(3512));
            for (unsigned long i = 0; i < count; ++i) {
                StepProgressDialog();
                const unsigned long id = modified.GetNoteID(i);
                WYDocument document;
                m_MailDatabase->GetDocument(id, &document);
                const bool deleted = document.IsDeleted() != 0;
                bool inSent = false;
                // `sent` is in the folder's order, not sorted, so it is searched from end to end.
                for (unsigned long each : sent)
                    inSent = inSent || each == id;
                if (!((deleted && EnablePendrelDeleteOption) || inSent))
                    continue;
                try {
                    WYDocument* mapDocument = GetSyncRecFromPendrelDocumentID(&document);
                    MapDocumentCloser closeMapDocument(&mapDocument);
                    if (!mapDocument)
                        continue;
                    // Described from the pairing, because the document itself may be deleted and
                    // have no texts left to name it by.
                    description = GetDocumentDescription(mapDocument);
                    raw.m_RecId = MappedRecordId(mapDocument);
                    raw.m_TotalBytes = m_RawRecordSize;
                    raw.m_RecSize = 0;
                    const SYNC_STATUS status = SyncReadRecordById(&raw);
                    if (status != 0 && status != SYNCERR_FILE_NOT_FOUND) {
                        AlmAPIRecordClose(&mapDocument);
                        throw CSyncManagerAPIException(1, description, "CPendrelMailConduit::PendrelToPalm", 1,
                                                       status, "SyncReadRecordById");
                    }
                    // A record changed on the handheld is kept when its message was sent from the
                    // desktop: dropping the pairing leaves it there on its own. A changed record
                    // whose document was deleted goes on to the transfer below, which gets the
                    // flags.
                    if (status == SYNCERR_FILE_NOT_FOUND || ((raw.m_Attribs & RECATTR_DIRTY) && inSent)) {
                        // The handheld changed or lost the record: only the pairing goes.
                        AlmAPISyncSetDelete(mapDocument);
                    } else {
                        std::uint32_t flags = 0;
                        std::int32_t mapDeleted = 0;
                        AlmGetSyncFlags(mapDocument, &flags);
                        // Null stands where the folder passes give a document: there is no desktop
                        // text to send for this pairing.
                        SyncPendrelDocument(mapDocument, nullptr, flags, &mapDeleted);
                    }
                    AlmAPIRecordClose(&mapDocument);
                } catch (CBriscaException& failure) {
                    // Inside the loop, so a failure that is not fatal costs one document and the
                    // next one is still looked at.
                    failure.AddTrace("CPendrelMailConduit::SyncDeletedMail", 2);
                    if (failure.m_Fatal)
                        throw;
                    failure.ReportToLog();
                }
            }
        } catch (...) {
            // Releases dialog and buffer, then throws on; a library status is turned into a fatal
            // exception by the outer handler, which is why that one frees nothing.
            CloseProgressDialog();
            FreeRawRecordMemory(&raw);
            throw;
        }
        CloseProgressDialog();
        FreeRawRecordMemory(&raw);
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelMailConduit::SyncDeletedMail", 10, status, std::string(),
                                      description, std::string(), std::string(), std::string(), ResourceText(4008));
    }
}

// Messages saved as sent in this HotSync must not show as unread. They are taken off the list
// after it has been brought up to date, so that the update cannot put them back.
void CPendrelMailConduit::UpdateUnreadMarks()
{
    try {
        m_MailDatabase->UpdateUnreadList(m_UnreadDocuments);
        bool changed = false;
        for (std::uint32_t id : m_SentSavedNoteIds.Ids()) {
            // Asked first so that the list is written to the database only when an entry was
            // really removed.
            if (m_UnreadDocuments->Contains(id)) {
                m_UnreadDocuments->Remove(id);
                changed = true;
            }
        }
        if (changed)
            m_MailDatabase->SetUnreadList(m_UnreadDocuments, nullptr, 0);
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelMailConduit::UpdateUnreadMarks", 10, status);
    }
}

void CPendrelMailConduit::ClearPalmInbox()
{
    ClearPalmCategory(0, MAILCAT_INBOX, 3513, "CPendrelMailConduit::ClearPalmInbox", 4, 5);
}

void CPendrelMailConduit::ClearPalmCustomFolder()
{
    // CustomOption 1 puts the custom folder in the Filed category; any other value shares the
    // Inbox, where clearing removes the Inbox's own messages too. PendrelToPalm relies on this
    // when it leaves out a second clearing.
    const bool filed = CustomOption == 1;
    ClearPalmCategory(2, filed ? MAILCAT_FILED : MAILCAT_INBOX, filed ? 3514 : 3513,
                      "CPendrelMailConduit::ClearPalmCustomFolder", 7, 8);
}

// Deletes every record of one handheld category together with its pairing, if it has one. The
// desktop documents are not touched, so a later pass finds them unpaired and can send them as new.
void CPendrelMailConduit::ClearPalmCategory(std::int32_t folderCode, std::int16_t category, UINT caption,
                                            const char* method, int deleteTrace, int readTrace)
{
    // The category is read with a running position on the handheld, which must start at the first
    // record.
    ResetRecordIndex();
    MailLink()->m_FolderCode = folderCode;
    RawRecord raw{};
    raw.m_FileHandle = m_PalmDbHandle;
    raw.m_CatId = category;
    AllocateRawRecordMemory(&raw, m_RawRecordSize);
    try {
        std::uint16_t count = 0;
        // A count that cannot be read is taken as 0, and then no record is deleted.
        if (SyncGetDBRecordCount(m_PalmDbHandle, &count) != 0)
            count = 0;
        CreateProgressDialog(count, ResourceText(caption));
        // The count covers the whole database and does not go down. It serves as the dialog's
        // range and keeps an empty database out of the loop, which ends when no further record of
        // the category is found.
        while (count > 0) {
            raw.m_TotalBytes = m_RawRecordSize;
            raw.m_CatId = category;
            EnterCriticalSection(&m_SyncManagerLock);
            const SYNC_STATUS status = SyncReadNextRecInCategory(&raw);
            LeaveCriticalSection(&m_SyncManagerLock);
            if (status == SYNCERR_FILE_NOT_FOUND)
                break;
            if (status != 0)
                throw CSyncManagerAPIException(1, std::string(), method, readTrace, status,
                                               "SyncReadNextRecInCategory");
            char id[16];
            // Pairings are looked up by the ID as signed decimal text, so 0x80000001 is searched
            // as "-2147483647". The longest such text has 11 characters and fits the buffer.
            std::snprintf(id, sizeof id, "%ld", static_cast<long>(static_cast<std::int32_t>(raw.m_RecId)));
            WYDocument* mapDocument = GetSyncRecFromPalmRecordID(id);
            MapDocumentCloser closeMapDocument(&mapDocument);
            if (mapDocument) {
                AlmAPISyncSetDelete(mapDocument);
                AlmAPIRecordClose(&mapDocument);
            }
            EnterCriticalSection(&m_SyncManagerLock);
            const SYNC_STATUS deleted = SyncDeleteRec(&raw);
            LeaveCriticalSection(&m_SyncManagerLock);
            if (deleted != 0)
                throw CSyncManagerAPIException(1, std::string(), method, deleteTrace, deleted, "SyncDeleteRec");
            ++m_HandheldDeletedCount;
            // Clears the deleted record's bytes so that nothing of them remains behind a shorter
            // record read next.
            std::memset(raw.m_pBytes, 0, m_RawRecordSize);
            StepProgressDialog();
        }
        // Done once after the loop, when the last record has been marked as deleted, and not after
        // each one.
        PurgeDeletedRecs();
        CloseProgressDialog();
    } catch (...) {
        CloseProgressDialog();
        FreeRawRecordMemory(&raw);
        throw;
    }
    FreeRawRecordMemory(&raw);
}
