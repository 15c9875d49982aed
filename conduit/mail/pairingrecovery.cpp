// The pairings made again after the mapping database was lost. A HotSync that makes
// "PdaMap.qsf" anew for a handheld last synchronised with this mail database pairs each handheld
// record with its desktop document before the records are walked: by their bytes where neither
// side changed the message, else by what neither side changes on its own (the date and most of
// the texts). Each pairing is left as the last HotSync would have left it, so that the slow
// HotSync that follows sees the changes of both sides as it would with the pairings kept. The
// deletions each side made since the last HotSync are then applied to the other side's unchanged
// copy, as far as they can be told apart: where they cannot, the copy is kept (at worst a message
// comes back; none is lost).
#include "mailconduit.h"

#include "mailrecord.h"
#include "sync/exceptions.h"
#include "sync/resources.h"
#include "sync/syncint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

// A handheld record, or a desktop document as the handheld would hold it.
struct Copy {
    std::uint32_t id = 0;  // the record's unique ID, or the document's note ID
    std::uint8_t attributes = 0;
    std::int16_t category = 0;
    std::string bytes;  // with the read mark cleared
    std::int32_t folderCode = 0;  // a document's: the pass that sends it
    bool read = false;  // a record's read mark
    bool paired = false;
    // A draft's image as its conversion made it (the desktop's own texts, and its whole body where
    // the handheld's is cut), which a draft the handheld wrote or saved is compared with.
    std::shared_ptr<CBriscaMailRecord> image{};
};

// Whether a record and a document may be one message changed on one side: a draft (or a draft
// the handheld moved to its Outbox) with a document of the Drafts folder, any other record with
// a document of the Inbox or the custom folder. Documents of the Trash go to the handheld only
// with a record paired already, so they pair by their bytes alone.
bool SameKind(const Copy& record, const Copy& document)
{
    const bool draft = record.category == MAILCAT_DRAFT || record.category == MAILCAT_OUTBOX;
    return draft ? document.folderCode == 3 : document.folderCode == 0 || document.folderCode == 2;
}

// The record's bytes without its read mark, which either side changes on its own.
std::string BytesOf(const RawRecord& raw)
{
    std::string bytes(reinterpret_cast<const char*>(raw.m_pBytes), std::min<std::uint32_t>(raw.m_RecSize, raw.m_TotalBytes));
    if (bytes.size() > 4)
        bytes[4] = static_cast<char>(bytes[4] & ~MAILFLAG_READ);
    return bytes;
}

std::unique_ptr<CBriscaMailRecord> Unpack(const Copy& copy)
{
    std::vector<std::uint8_t> buffer(copy.bytes.begin(), copy.bytes.end());
    RawRecord raw{};
    raw.m_RecId = copy.id;
    raw.m_Attribs = copy.attributes;
    raw.m_CatId = copy.category;
    raw.m_pBytes = buffer.data();
    raw.m_RecSize = static_cast<std::uint32_t>(buffer.size());
    raw.m_TotalBytes = static_cast<std::uint16_t>(buffer.size());
    return std::make_unique<CBriscaMailRecord>(raw, nullptr);
}

// How alike two messages of the same date are: the texts (subject, from, to, cc, bcc, body)
// both hold alike, empty ones not counted; 0 unless the subject or the body is among them, when
// the desktop changed the message (it keeps the one or the other: a new subject, an edited body).
int Likeness(CBriscaMailRecord* record, CBriscaMailRecord* document, bool changedOnHandheld)
{
    int same = 0;
    bool content = false;
    const char* const mine[] = {record->m_Subject, record->m_Body, record->m_From, record->m_To, record->m_Cc,
                                record->m_Bcc};
    const char* const theirs[] = {document->m_Subject, document->m_Body, document->m_From, document->m_To,
                                  document->m_Cc, document->m_Bcc};
    for (std::size_t i = 0; i < 6; ++i) {
        if (mine[i] && theirs[i] && *mine[i] && std::strcmp(mine[i], theirs[i]) == 0) {
            ++same;
            content = content || i < 2;
        }
    }
    return content || changedOnHandheld ? same : 0;
}

// Whether a draft record holds its document's draft as the handheld keeps it: every field a
// HotSync compares alike (subject, recipients, body, the priority and report marks; the conduit's
// notices aside, as a HotSync leaves them), whatever the date and sender, which the handheld sets
// anew when it saves an edit, and whether the handheld moved it to its Outbox since. Both images
// are left as they were.
bool SameDraft(CBriscaMailRecord* record, CBriscaMailRecord* document)
{
    if (document->m_FilesNoticeAt < 0 && document->m_CutNoticeAt < 0) {
        document->CompareToHandheldRecord(record);
    } else {
        const std::string recordBody = record->m_Body ? record->m_Body : "";
        const std::string documentBody = document->m_Body ? document->m_Body : "";
        const bool recordHasBody = record->m_Body != nullptr;
        const bool documentHasBody = document->m_Body != nullptr;
        ForgetConduitNotices(document, record);
        document->CompareToHandheldRecord(record);
        record->SetText(&record->m_Body, recordHasBody ? recordBody.c_str() : nullptr);
        document->SetText(&document->m_Body, documentHasBody ? documentBody.c_str() : nullptr);
    }
    return (document->m_DifferenceMask & ~(FIELD_MAIL_CATEGORY | FIELD_PRIVATE | FIELD_RESERVED2)) == 0;
}

// Whether the record is a draft the handheld saved and has not given to a HotSync yet (changed, in
// the Draft or Outbox category, without a sender): the handheld gives a draft it saves the time of
// the save, so its date does not tell which document it was.
bool DraftSavedOnHandheld(const Copy& record, CBriscaMailRecord* image)
{
    return (record.category == MAILCAT_DRAFT || record.category == MAILCAT_OUTBOX) &&
           (record.attributes & RECATTR_DIRTY) && !(image->m_From && *image->m_From);
}

bool SameDate(CBriscaMailRecord* a, CBriscaMailRecord* b)
{
    std::uint16_t dateA = 0, clockA = 0, dateB = 0, clockB = 0;
    MailDateWords(a->m_Time, &dateA, &clockA);
    MailDateWords(b->m_Time, &dateB, &clockB);
    return dateA == dateB && clockA == clockB;
}

// A copy of the content key a record packs to (RecordContentKey: its category, then its bytes
// without the read mark).
Copy CopyOfKey(const std::string& key, std::uint32_t id, std::int32_t folderCode = 0)
{
    Copy copy;
    copy.id = id;
    copy.category = key.empty() ? std::int16_t{0} : static_cast<std::int16_t>(static_cast<unsigned char>(key[0]));
    copy.bytes = key.empty() ? std::string() : key.substr(1);
    copy.folderCode = folderCode;
    return copy;
}

// How surely the record holds the document's message, by the rules of pairing again: the same
// bytes, else the same draft, else for a record of its kind with the same date the texts alike
// (two at least); 0 when it does not.
int SameMessageScore(const Copy& record, const Copy& document)
{
    if (record.bytes == document.bytes)
        return 100;
    if (!SameKind(record, document))
        return 0;
    const std::unique_ptr<CBriscaMailRecord> mine = Unpack(record);
    const std::unique_ptr<CBriscaMailRecord> theirs = Unpack(document);
    if (document.folderCode == 3 && SameDraft(mine.get(), theirs.get()))
        return 50;
    if (!SameDate(mine.get(), theirs.get()))
        return 0;
    const int likeness = Likeness(mine.get(), theirs.get(), (record.attributes & RECATTR_DIRTY) != 0);
    return likeness >= 2 ? likeness : 0;
}

// The index of the one score above all others (above 0), or `scores.size()` when none stands out.
std::size_t StandsOut(const std::vector<int>& scores)
{
    std::size_t chosen = scores.size();
    int best = 0;
    bool alone = false;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        if (scores[i] > best) {
            best = scores[i];
            chosen = i;
            alone = true;
        } else if (scores[i] == best && best > 0) {
            alone = false;
        }
    }
    return alone ? chosen : scores.size();
}

// Frees the buffer of a raw record on every way out.
struct RecordBuffer {
    RawRecord raw{};
    RecordBuffer(std::uint8_t handle, std::uint16_t size)
    {
        raw.m_FileHandle = handle;
        AllocateRawRecordMemory(&raw, size);
    }
    ~RecordBuffer() { FreeRawRecordMemory(&raw); }
    RecordBuffer(const RecordBuffer&) = delete;
    RecordBuffer& operator=(const RecordBuffer&) = delete;
};

}  // namespace

void CPendrelMailConduit::RecoverPairings()
{
    if (!m_PairingsLost || m_PalmDbCreated)
        return;
    // Without the time the last HotSync ended (a handheld synchronised afresh, its sync-state
    // records gone), neither side's changes since can be told: a pair that differs keeps both
    // versions, and no deletion is applied.
    const bool lastSyncKnown = m_LastSyncEnd.IsDateDefined() != 0;
    const std::int32_t folderCode = MailLink()->m_FolderCode;
    try {
        // The handheld's records; a record deleted without a copy kept holds no bytes, only that
        // the handheld deleted a message.
        std::vector<Copy> records;
        std::size_t handheldDeletions = 0;
        {
            RecordBuffer buffer(m_PalmDbHandle, SYNC_MAX_RECORD_SIZE);
            for (std::uint32_t index = 0; index <= 0xFFFF; ++index) {
                RawRecord* r = &buffer.raw;
                r->m_RecIndex = static_cast<std::uint16_t>(index);
                r->m_RecSize = 0;
                r->m_TotalBytes = SYNC_MAX_RECORD_SIZE;
                if (!ReadRecordByIndex(r))
                    break;
                // Paired already by a HotSync that began this recovery and broke.
                char recordId[16];
                std::snprintf(recordId, sizeof recordId, "%ld", static_cast<long>(static_cast<std::int32_t>(r->m_RecId)));
                WYDocument* pairing = GetSyncRecFromPalmRecordID(recordId);
                MapDocumentCloser closePairing(&pairing);
                if (pairing)
                    continue;
                if ((r->m_Attribs & RECATTR_DELETED) && !(r->m_Attribs & RECATTR_ARCHIVED)) {
                    ++handheldDeletions;
                    continue;
                }
                const bool read = r->m_RecSize > 4 && (r->m_pBytes[4] & MAILFLAG_READ);
                records.push_back(Copy{r->m_RecId, r->m_Attribs, r->m_CatId, BytesOf(*r), 0, read});
            }
        }
        if (records.empty() && handheldDeletions == 0)
            return;

        // The documents of the folders the mail passes send, each as the handheld would hold it
        // from its folder.
        struct Folder {
            const char* name;
            std::int32_t code;
            bool read;
        } const folders[] = {
            {"($Inbox)", 0, EnableInboxOption != 0},
            {"($Drafts)", 3, EnablePendrelDraftsOption || EnablePilotDraftsOption},
            {m_ViewFolderName.c_str(), 2, EnableCustomOption != 0},
            {"($Trash)", 4, EnablePendrelDeleteOption || EnablePilotDeleteOption},
        };
        std::vector<Copy> documents;
        std::set<unsigned long> seen;  // a document in two folders counts once, by the first
        RecordBuffer packed(m_PalmDbHandle, m_RawRecordSize);
        for (const Folder& folder : folders) {
            if (!folder.read)
                continue;
            std::vector<unsigned long> ids;
            try {
                ids = FolderNoteIds(m_MailDatabase, folder.name);
            } catch (unsigned long) {
                continue;  // a folder the mail database lacks: its pass says so
            }
            MailLink()->m_FolderCode = folder.code;
            for (unsigned long id : ids) {
                if (!seen.insert(id).second)
                    continue;
                WYDocument document;
                m_MailDatabase->GetDocument(id, &document);
                if (document.IsDeleted())
                    continue;
                document.Open(0);
                if (IsPaired(&document)) {
                    document.Close();
                    continue;
                }
                CBriscaRecord* made = nullptr;
                try {
                    m_Link->ConvertFromPendrel(nullptr, &document, m_CategoryNames, &made, 0);
                    packed.raw.m_TotalBytes = m_RawRecordSize;
                    packed.raw.m_RecSize = 0;
                    m_Link->ConvertToPalm(made, &packed.raw, m_CategoryNames);
                } catch (CBriscaException& failure) {
                    delete made;
                    if (failure.m_Fatal)
                        throw;
                    continue;  // a message that cannot be converted: its folder's pass reports it
                } catch (...) {
                    delete made;
                    throw;
                }
                std::shared_ptr<CBriscaMailRecord> image(static_cast<CBriscaMailRecord*>(made));
                documents.push_back(
                    Copy{static_cast<std::uint32_t>(id), 0, packed.raw.m_CatId, BytesOf(packed.raw), folder.code});
                if (folder.code == 3)
                    documents.back().image = image;
                document.Close();
            }
        }
        MailLink()->m_FolderCode = folderCode;

        // Pairs the record with the document: the pairing as the last HotSync left it, behind
        // the document when the desktop changed it since (or, without the time of the last
        // HotSync, when the two copies differ in what a HotSync compares: `same` says they do not).
        auto pair = [&](Copy& record, Copy& document, bool same) {
            record.paired = document.paired = true;
            WYDocument desktop;
            m_MailDatabase->GetDocument(document.id, &desktop);
            desktop.Open(0);
            const std::unique_ptr<CBriscaMailRecord> image = Unpack(record);
            // The read mark the last HotSync left on an Inbox record: the record's own, unless
            // the handheld changed the record since (then it read the message since).
            if (record.read && !(record.attributes & RECATTR_DIRTY))
                image->m_Flags = static_cast<std::uint8_t>(image->m_Flags | MAILFLAG_READ);
            // Saved in one step, so that a HotSync broken here leaves no pairing that hides a
            // change of the desktop's.
            const bool behind = lastSyncKnown ? WYDatetime(desktop.GetOriginatorID()->SequenceTime) > m_LastSyncEnd
                                              : !same;
            AlmAddSync(image.get(), &desktop, nullptr, nullptr, nullptr, nullptr, nullptr, behind);
            desktop.Close();
            ++m_MatchedCount;
        };

        // Neither side changed the message: the same bytes.
        std::multimap<std::string, std::size_t> byBytes;
        for (std::size_t i = 0; i < documents.size(); ++i)
            byBytes.emplace(documents[i].bytes, i);
        for (Copy& record : records) {
            const auto found = byBytes.find(record.bytes);
            if (found == byBytes.end())
                continue;
            pair(record, documents[found->second], true);
            byBytes.erase(found);
        }

        std::vector<std::unique_ptr<CBriscaMailRecord>> unpaired(documents.size());
        for (std::size_t i = 0; i < documents.size(); ++i) {
            if (documents[i].paired)
                documents[i].image.reset();
            else
                unpaired[i] = Unpack(documents[i]);
        }

        // A draft edited on the handheld and taken by a HotSync, or one written there: its record
        // holds the handheld's time and no sender, its document the desktop's; each holds the same
        // draft (compared with the document's own text, which may hold more than its record would).
        for (Copy& record : records) {
            if (record.paired || (record.category != MAILCAT_DRAFT && record.category != MAILCAT_OUTBOX))
                continue;
            const std::unique_ptr<CBriscaMailRecord> image = Unpack(record);
            for (std::size_t i = 0; i < documents.size(); ++i) {
                if (!documents[i].paired && documents[i].folderCode == 3 &&
                    SameDraft(image.get(), documents[i].image ? documents[i].image.get() : unpaired[i].get())) {
                    pair(record, documents[i], true);
                    break;
                }
            }
        }

        // One side changed it: a document of its kind with the same date (any date, for a draft
        // the handheld saved since) and the most texts alike (two at least, the subject or the
        // body among them unless the handheld changed the record), where one document stands out.
        for (Copy& record : records) {
            if (record.paired)
                continue;
            const std::unique_ptr<CBriscaMailRecord> image = Unpack(record);
            int best = 1;
            std::size_t chosen = documents.size();
            bool alone = false;
            const bool changed = (record.attributes & RECATTR_DIRTY) != 0;
            const bool anyDate = DraftSavedOnHandheld(record, image.get());
            for (std::size_t i = 0; i < documents.size(); ++i) {
                if (documents[i].paired || !SameKind(record, documents[i]) ||
                    !(anyDate || SameDate(image.get(), unpaired[i].get())))
                    continue;
                const int likeness = Likeness(image.get(), unpaired[i].get(), changed);
                if (likeness > best) {
                    best = likeness;
                    chosen = i;
                    alone = true;
                } else if (likeness == best) {
                    alone = false;
                }
            }
            if (chosen < documents.size() && alone)
                pair(record, documents[chosen], false);
        }

        // What is left unpaired: records of the Inbox that the handheld did not change (their
        // documents may be gone from the desktop), and documents (their records may be gone
        // from the handheld).
        std::vector<std::uint32_t> unchanged;
        for (const Copy& record : records)
            if (!record.paired && record.category == MAILCAT_INBOX &&
                !(record.attributes & (RECATTR_DIRTY | RECATTR_DELETED)))
                unchanged.push_back(record.id);
        std::set<unsigned long> alone;
        for (const Copy& document : documents)
            if (!document.paired)
                alone.insert(document.id);
        if (lastSyncKnown) {
            ApplyDesktopDeletions(unchanged);
            ApplyHandheldDeletions(alone, handheldDeletions);
        }
    } catch (unsigned long status) {
        MailLink()->m_FolderCode = folderCode;
        throw CPendrelOBJKITException(1, "CPendrelMailConduit::RecoverPairings", 1, status, std::string(),
                                      DescribeDatabase(m_MapDatabase), 1);
    } catch (...) {
        MailLink()->m_FolderCode = folderCode;
        throw;
    }
    RefreshPdamapViews();
}

void CPendrelMailConduit::ApplyDesktopDeletions(const std::vector<std::uint32_t>& unchanged)
{
    if (unchanged.empty() || !EnablePendrelDeleteOption)
        return;
    // The desktop deleted that many documents since the last HotSync at least: else some of the
    // records are no desktop copies (or their documents lie elsewhere), and all are kept.
    WYNoteArray modified;
    m_MailDatabase->GetModifiedPendrel(m_LastSyncEnd, &modified, 0x8001);
    std::size_t deleted = 0;
    for (unsigned long i = 0; i < modified.GetCount(); ++i) {
        WYDocument stub;
        m_MailDatabase->GetDocument(modified.GetNoteID(i), &stub);
        if (stub.IsDeleted())
            ++deleted;
    }
    if (unchanged.size() > deleted)
        return;
    for (std::uint32_t id : unchanged) {
        RawRecord raw{};
        raw.m_FileHandle = m_PalmDbHandle;
        raw.m_RecId = id;
        DeleteRec(&raw);
        ++m_HandheldDeletedCount;
    }
}

void CPendrelMailConduit::ApplyHandheldDeletions(const std::set<unsigned long>& alone, std::size_t deletions)
{
    if (alone.empty() || deletions == 0 || !EnablePilotDeleteOption)
        return;
    // The documents whose records the handheld would hold: those of the folders whose every
    // document goes to it, on the desktop before the last HotSync ended and unchanged since.
    std::vector<unsigned long> sent;
    auto take = [&](const char* folder) {
        try {
            for (unsigned long id : FolderNoteIds(m_MailDatabase, folder))
                if (alone.count(id))
                    sent.push_back(id);
        } catch (unsigned long) {
        }
    };
    if (EnableInboxOption && InboxOption == 3)
        take("($Inbox)");
    if (EnablePendrelDraftsOption)
        take("($Drafts)");
    if (EnableCustomOption)
        take(m_ViewFolderName.c_str());
    std::sort(sent.begin(), sent.end());
    sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
    std::vector<unsigned long> gone;
    for (unsigned long id : sent) {
        WYDocument document;
        m_MailDatabase->GetDocument(id, &document);
        document.Open(0);
        const bool old = !(document.GetCreated() > m_LastSyncEnd) &&
                         !(WYDatetime(document.GetOriginatorID()->SequenceTime) > m_LastSyncEnd) &&
                         FirstTextElement(&document, "$KeepPrivate") != "1";
        document.Close();
        if (old)
            gone.push_back(id);
    }
    // Each such document stands for a record the handheld deleted: else some of them are
    // documents the handheld never had, and all are kept (sent to the handheld again).
    if (gone.empty() || gone.size() > deletions)
        return;
    for (unsigned long id : gone) {
        WYDocument document;
        m_MailDatabase->GetDocument(id, &document);
        m_MailDatabase->DeleteDocument(&document);
        ++m_DesktopDeletedCount;
    }
}

std::function<void()> CPendrelMailConduit::PackAsCategory(std::int16_t category)
{
    // The pass under way may be another folder's: the document is packed as its record's holds it.
    const std::int32_t folderCode = MailLink()->m_FolderCode;
    SetLinkFolderFromCategory(category);
    return [this, folderCode] { MailLink()->m_FolderCode = folderCode; };
}

std::uint32_t CPendrelMailConduit::ChooseMovedRecord(const std::string& desktopKey)
{
    if (const std::uint32_t same = CPendrelConduit::ChooseMovedRecord(desktopKey))
        return same;
    // The desktop changed the message since its record was written: the record that stands out
    // as the same message.
    const Copy document = CopyOfKey(desktopKey, 0, MailLink()->m_FolderCode);
    std::vector<std::uint32_t> ids;
    std::vector<int> scores;
    for (const auto& [key, id] : m_UnpairedRecords) {
        ids.push_back(id);
        scores.push_back(SameMessageScore(CopyOfKey(key, id), document));
    }
    const std::size_t chosen = StandsOut(scores);
    return chosen < ids.size() ? ids[chosen] : 0;
}

unsigned long CPendrelMailConduit::ChooseDraftOfMovedRecord(const std::string& recordKey)
{
    const Copy record = CopyOfKey(recordKey, 0);
    std::vector<int> scores;
    for (const auto& draft : m_DraftsOfMissingRecords) {
        const int score = SameMessageScore(record, CopyOfKey(draft.first, 0, 3));
        // Only a draft the handheld holds as it is: a change on either side is not told apart.
        scores.push_back(score >= 50 ? score : 0);
    }
    const std::size_t chosen = StandsOut(scores);
    return chosen < scores.size() ? m_DraftsOfMissingRecords[chosen].second : 0;
}

std::string SentRecordKey(CBriscaRecord* handheld)
{
    auto* mail = static_cast<CBriscaMailRecord*>(handheld);
    // Over the user, the record's ID, date, flags (the read mark aside) and texts.
    Fingerprint hash;
    auto add = [&](const void* bytes, std::size_t size) { hash.Add(bytes, size); };
    auto addText = [&](const char* text) { add(text ? text : "", (text ? std::strlen(text) : 0) + 1); };
    addText(HotSyncUserName);
    const std::uint32_t id = mail->m_RecordId;
    const std::int64_t time = static_cast<std::int64_t>(mail->m_Time);
    const std::uint8_t flags = static_cast<std::uint8_t>(mail->m_Flags & ~MAILFLAG_READ);
    add(&id, sizeof id);
    add(&time, sizeof time);
    add(&flags, sizeof flags);
    for (int i = 0; i < 8; ++i)
        addText(*mail->Text(i));
    char key[40];
    std::snprintf(key, sizeof key, "%lu-%016llx", static_cast<unsigned long>(id), static_cast<unsigned long long>(hash.Value()));
    return key;
}

bool CPendrelMailConduit::SentBeforePairingsLost(CBriscaRecord* handheld, WYDocument* mapDocument)
{
    if (!m_PairingsLost || handheld->m_CategoryIndex != MAILCAT_OUTBOX || handheld->IsDeleted())
        return false;
    try {
        const std::string key = SentRecordKey(handheld);
        if (!FoundInMailBox(key, kSentRecordItem)) {
            // A draft that the broken HotSync prepared for this send: what it changed in the
            // document since is the send's own doing, no change of the desktop's.
            if (mapDocument) {
                WYDocument* document = GetPendrelDocumentFromSyncRec(mapDocument);
                MapDocumentCloser closeDocument(&document);
                if (document && document != kMissingDocument && FirstTextElement(document, kSentRecordItem) == key)
                    AlmSetCurrent(mapDocument, document);
            }
            // A copy kept before the send, which never happened (made since the last HotSync
            // ended, and no draft of the user's): the send below keeps another.
            WYNoteArray changed;
            m_MailDatabase->GetModifiedPendrel(
                m_LastSyncEnd.IsDateDefined() ? m_LastSyncEnd : WYDatetime(static_cast<WYDATETIMESPECIAL>(0)), &changed,
                0x0001);
            std::vector<unsigned long> drafts;
            try {
                drafts = FolderNoteIdSet(m_MailDatabase, "($Drafts)");
            } catch (unsigned long) {
            }
            for (unsigned long i = 0; i < changed.GetCount(); ++i) {
                const unsigned long id = changed.GetNoteID(i);
                if (std::binary_search(drafts.begin(), drafts.end(), id))
                    continue;  // the user's draft, sent from its own document
                WYDocument copy;
                m_MailDatabase->GetDocument(id, &copy);
                copy.Open(0);
                const bool unsent = FirstTextElement(&copy, kSentRecordItem) == key;
                copy.Close();
                if (unsent)
                    m_MailDatabase->DeleteDocument(&copy);
            }
            return false;
        }
        // Sent already: only what followed the send is left to do.
        m_SentCount++;
        if (mapDocument) {
            WYDocument* document = GetPendrelDocumentFromSyncRec(mapDocument);
            MapDocumentCloser closeDocument(&document);
            if (document && document != kMissingDocument)
                RemoveFromMailFolder(m_MailDatabase, "($Drafts)", document);
            FinishPendingRemoval(handheld, mapDocument, kPendingDropPairing);
        } else {
            RawRecord raw{};
            raw.m_FileHandle = m_PalmDbHandle;
            raw.m_RecId = handheld->m_RecordId;
            DeleteRec(&raw);
        }
        return true;
    } catch (unsigned long status) {
        CPendrelOBJKITException failure(1, std::string(), handheld->GetDescription(),
                                        "CPendrelMailConduit::SentBeforePairingsLost", 1, status, ResourceText(4009));
        NameMailBoxRefusal(m_Session, status, false, &failure);
        throw failure;
    }
}
