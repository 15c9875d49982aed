// The mapping database "PdaMap.qsf": which handheld record belongs to which desktop document.
// One mapping document per pairing, found from either side through two views.
#include "syncint.h"

#include "exceptions.h"
#include "resources.h"

#include "npendrel_status.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* const kRecordMapView = "($PdaRecordMap)";
const char* const kNoteMapView = "($PdaNoteMap)";

std::string PlatformText(const WYString& text)
{
    const char* p = static_cast<const char*>(text);
    return p ? p : "";
}

void SetTextItem(WYDocument* document, const char* name, const std::string& value, WYITEMOPTION option)
{
    WYText item;
    document->CreateItem(WYString(name), &item, 4, option);
    item.SetValue(WYString(value.c_str()));
}

void SetFlagItem(WYDocument* document, const char* name, bool set)
{
    if (set)
        SetTextItem(document, name, "1", WYITEMOPTION_REPLACE_EXISTING);
    else if (document->HasItem(WYString(name)))
        document->DeleteItem(WYString(name));
}

// The universal ID back from its note map key; false when the text is not one.
bool UnidFromKey(const std::string& key, UNIVERSALNOTEID* unid)
{
    if (key.size() != 32 || key.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return false;
    DWORD words[4];
    for (std::size_t i = 0; i < 4; ++i)
        words[i] = static_cast<DWORD>(std::strtoul(key.substr(i * 8, 8).c_str(), nullptr, 16));
    unid->File.Innards[1] = words[0];
    unid->File.Innards[0] = words[1];
    unid->Note.Innards[1] = words[2];
    unid->Note.Innards[0] = words[3];
    return true;
}

// A text item the pairing may lack: empty when it does.
std::string OptionalText(WYDocument* mapDocument, const char* name)
{
    return mapDocument->HasItem(WYString(name)) ? FirstText(mapDocument, name) : std::string();
}

// A mark of a pairing: missing, text as the conduit writes it, or another value (another tool's).
enum class MarkKind { Missing, Text, Other };
MarkKind KindOfMark(WYDocument* mapDocument, const char* name)
{
    if (!mapDocument->HasItem(WYString(name)))
        return MarkKind::Missing;
    WYItem mark;
    mapDocument->GetItem(WYString(name), &mark);
    return mark.GetType() == WYITEMTYPE_TEXT ? MarkKind::Text : MarkKind::Other;
}

// The pairing's record ID as the log names it: its text, or "?" when it has none that reads.
std::string RecordForLog(WYDocument* mapDocument)
{
    try {
        return FirstText(mapDocument, "PdaRecordId");
    } catch (unsigned long) {
        return "?";
    }
}

// Kept on a pairing while a change of both sides is under way (see conduit.h).
const char* const kPendingRemovalItem = "PdaPendingRemoval";
const char* const kConflictCopyItem = "PdaConflictCopy";
const char* const kDepositItem = "PdaDeposit";
const char* const kDepositSequenceItem = "PdaDepositSequence";
const char* const kPendingFolderItem = "PdaPendingFolder";
const char* const kUntoldItem = "PdaUntoldFields";

// Whether a look-up of a document by its universal ID failed because the document is not there.
bool IsMissingDocumentStatus(unsigned long status)
{
    const std::uint32_t code = static_cast<std::uint32_t>(status) & 0x3FFFu;
    return code == 0x227 || code == 0x404;
}

}  // namespace

UNIVERSALNOTEID PairedUniversalId(WYDocument* mapDocument)
{
    // The type word, the count and the first ID.
    unsigned char reference[20] = {};
    WYItem item;
    mapDocument->GetItem(WYString("PdaNoteRef"), &item);
    item.Read(0, sizeof reference, reference);
    // A value of another type (another tool's text, say) names no document.
    const unsigned type = reference[0] | static_cast<unsigned>(reference[1]) << 8;
    const unsigned count = reference[2] | static_cast<unsigned>(reference[3]) << 8;
    if (mapDocument->HasItem(WYString("PdaNoteRef")) && (type != TYPE_NOTE_REFS || count == 0))
        throw static_cast<unsigned long>(WYERR_ITEM_TYPE);
    UNIVERSALNOTEID unid;
    std::memcpy(&unid, reference + 4, sizeof unid);
    return unid;
}

void SetSequenceItems(WYDocument* mapDocument, WYDocument* document)
{
    const ORIGINATORID* oid = document->GetOriginatorID();
    WYNumbers sequence;
    mapDocument->CreateItem(WYString("PdaNoteSequence"), &sequence, 4, WYITEMOPTION_REPLACE_EXISTING);
    sequence.SetValue(static_cast<double>(oid->Sequence));
    WYDatetimes sequenceTime;
    mapDocument->CreateItem(WYString("PdaNoteSequenceTime"), &sequenceTime, 4, WYITEMOPTION_REPLACE_EXISTING);
    sequenceTime.SetValue(WYDatetime(oid->SequenceTime));
}

std::string NoteMapKey(const UNIVERSALNOTEID& unid)
{
    char key[40];
    std::snprintf(key, sizeof key, "%08lX%08lX%08lX%08lX", static_cast<unsigned long>(unid.File.Innards[1]),
                  static_cast<unsigned long>(unid.File.Innards[0]), static_cast<unsigned long>(unid.Note.Innards[1]),
                  static_cast<unsigned long>(unid.Note.Innards[0]));
    return key;
}

std::string CPendrelConduit::DescribeDatabase(WYDatabase* database)
{
    // A database without a title is named by its file alone.
    std::string text = ResourceText(res::kDatabaseTitleLabel);
    try {
        const std::string title = PlatformText(database->GetTitle());
        if (!title.empty())
            text += title + ResourceText(res::kDatabasePathLabel);
        text += PlatformText(database->GetFilepath());
    } catch (unsigned long) {
    }
    return text;
}

std::string DescribeViewFolder(WYViewFolder* view)
{
    if (!view)
        return std::string();
    try {
        return PlatformText(view->GetName());
    } catch (unsigned long) {
        return std::string();
    }
}

void CPendrelConduit::OpenMapView(WYViewFolder** view, const char* name, int position)
{
    try {
        *view = new WYViewFolder;
        m_MapDatabase->GetViewFolder(WYString(name), *view);
        (*view)->Open(0);
    } catch (unsigned long status) {
        // Not kept half made: a later call opens it again.
        DeleteHandle(*view);
        throw CPendrelOBJKITException(1, "CPendrelConduit::OpenSections", position, status, std::string(),
                                      std::string(), name, DescribeDatabase(m_MapDatabase), std::string(),
                                      ResourceText(res::kMapViewFailed));
    }
}

namespace {

// The engine opens no database outside its data directory: a mapping database refused for its
// path is one in a HotSync user's folder outside it, which the log names, with what to do.
CPendrelOBJKITException NamingTheFolder(CPendrelOBJKITException failure, WYPendrelSession* session,
                                        const std::string& folder)
{
    if (failure.m_Status >= 0x10000 || (failure.m_Status & ERR_MASK) != ERR_BAD_PATH)
        return failure;
    std::string directory;
    try {
        directory = PlatformText(session->GetDataDirectory());
    } catch (unsigned long) {
    }
    failure.m_Message = ResourceFormat(res::kUserFolderOutside, std::vector<std::string>{folder, directory});
    failure.m_Advice = ResourceText(res::kAdviceUserFolder);
    return failure;
}

}  // namespace

void CPendrelConduit::OpenSections()
{
    try {
        m_SyncSetName += "Pilot";
        m_MapDatabase = new WYDatabase;
        const std::string folder = ReadPropertyText(m_SyncProperties, kPropUserFolder, kPropUserName - kPropUserFolder);
        const std::string fileName = folder + "PdaMap.qsf";
        try {
            const unsigned long status = m_Session->GetDatabase(fileName.c_str(), m_MapDatabase, WYString(""));
            if (WYIsError(status))
                throw status;
        } catch (unsigned long status) {
            throw NamingTheFolder(CPendrelOBJKITException(1, "CPendrelConduit::OpenSections", 1, status,
                                                          "WYPendrelSession::GetDatabase",
                                                          ResourceText(res::kMapGetDatabaseFailed) + fileName, 1),
                                  m_Session, folder);
        }
        for (int attempt = 1; attempt <= 2; ++attempt) {
            unsigned long status = 0;
            try {
                status = m_MapDatabase->Open();
            } catch (unsigned long thrown) {
                status = thrown;
            }
            if (!WYIsError(status))
                break;
            if (attempt == 2)
                throw CPendrelOBJKITException(1, "CPendrelConduit::OpenSections", 3, status, "WYDatabase::Open",
                                              ResourceText(res::kMapReopenFailed) + fileName, 1);
            if ((status & 0x3FFF) != 0x103)
                throw NamingTheFolder(CPendrelOBJKITException(1, "CPendrelConduit::OpenSections", 2, status,
                                                              std::string(), std::string(), std::string(),
                                                              std::string(), std::string(),
                                                              ResourceText(res::kMapOpenFailed) + fileName),
                                      m_Session, folder);
            MarkPairingsLost();
            try {
                WYCreateDatabaseOptions options;
                options.SetOverwriteExistingFile(1);
                const unsigned long created = m_Session->CreateDatabaseFromTemplate(
                    WYString("PdaMap.qtf"), WYString(""), WYString(fileName.c_str()), WYString(""), options, nullptr);
                if (WYIsError(created))
                    throw created;
            } catch (unsigned long failed) {
                CPendrelOBJKITException failure(1, "CPendrelConduit::OpenSections", 4, failed,
                                                "WYSession::CreateDatabaseFromTemplate",
                                                ResourceText(res::kMapCreateFailed) + fileName, 1);
                // Without the template no HotSync can make the mapping database: it must be put
                // where the engine finds it.
                if (failed < 0x10000 && (failed & ERR_MASK) == ERR_NOEXIST)
                    failure.m_Advice = ResourceText(res::kAdviceMapTemplate);
                throw NamingTheFolder(failure, m_Session, folder);
            }
            SetSyncType(kSyncSlow);
        }
        // Both views open when first asked for (RecordMapView, NoteMapView): an open reads an
        // entry per pairing, and a HotSync that changed nothing on either side needs neither.
        if (ReadProperty32(m_SyncProperties, kPropFirstSync) == 2 || GetSyncType() == kSyncDesktopOverwrites) {
            // A handheld synchronised afresh may still hold the mail of earlier HotSyncs: its
            // records are paired again by their content in a slow HotSync, as after a lost
            // mapping database, so that nothing goes to it twice.
            // A message the user deleted on the handheld with a copy kept stays off it: its
            // pairing, which names no record any more, is kept.
            const bool pairAgain = GetSyncType() != kSyncDesktopOverwrites;
            if (pairAgain) {
                MarkPairingsLost();
                SetSyncType(kSyncSlow);
            }
            CleanUpPdaMapFile(pairAgain);
        } else if (m_PairingsLost) {
            // A HotSync that was pairing the records again broke before its end: this one goes on
            // with it, pairing what is still unpaired.
            SetSyncType(kSyncSlow);
        }
    } catch (CBriscaException& e) {
        e.AddTrace("CPendrelConduit::OpenSections", 10);
        throw;
    }
}

WYViewFolder* CPendrelConduit::RecordMapView()
{
    if (!m_RecordMapView)
        OpenMapView(&m_RecordMapView, kRecordMapView, 5);
    return m_RecordMapView;
}

WYViewFolder* CPendrelConduit::NoteMapView()
{
    if (!m_NoteMapView)
        OpenMapView(&m_NoteMapView, kNoteMapView, 6);
    return m_NoteMapView;
}

void CPendrelConduit::CleanUpPdaMapFile(bool keepArchived)
{
    try {
        WYDocumentArray documents;
        m_MapDatabase->GetDocuments(&documents);
        if (keepArchived) {
            WYNoteArray gone(*m_MapDatabase);
            for (unsigned long i = 0; i < documents.GetCount(); ++i) {
                WYDocument pairing = documents[i];
                pairing.Open(0);
                const bool archived = pairing.HasItem(WYString("PdaRecordBackup")) != 0;
                pairing.Close();
                if (!archived)
                    gone.Add(pairing.GetNoteID());
            }
            if (gone.GetCount() != 0)
                m_MapDatabase->DeletePendrel(gone);
        } else if (documents.GetCount() != 0) {
            m_MapDatabase->DeletePendrel(documents);
        }
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::CleanUpPdaMapFile", 10, status, std::string(),
                                      std::string(), std::string(), DescribeDatabase(m_MapDatabase), std::string(),
                                      ResourceText(res::kCleanUpMapFailed));
    }
    RefreshPdamapViews();
}

void CPendrelConduit::RefreshPdamapViews()
{
    try {
        PilotStayAlive();
        try {
            // A view not opened yet is brought up to date by its open.
            if (m_RecordMapView)
                m_RecordMapView->Refresh();
            PilotStayAlive();
            if (m_NoteMapView)
                m_NoteMapView->Refresh();
        } catch (unsigned long status) {
            throw CPendrelOBJKITException(1, "CPendrelConduit::RefreshPdamapViews", 1, status, std::string(),
                                          std::string(), std::string(), DescribeDatabase(m_MapDatabase),
                                          std::string(), ResourceText(res::kMapRefreshFailed));
        }
        PilotStayAlive();
    } catch (CBriscaException& e) {
        e.AddTrace("CPendrelConduit::RefreshPdamapViews", 10);
        throw;
    }
}

WYDocument* CPendrelConduit::FindMapDocument(WYViewFolder* view, const std::string& key, unsigned long* found)
{
    WYVFFindOptions options;
    options.SetFlag(1, 0);
    WYVFEntry entry;
    unsigned long count = 0;
    view->Find(WYString(key.c_str()), options, &entry, &count, nullptr);
    if (found)
        *found = count;
    if (count == 0)
        return nullptr;
    auto* document = new WYDocument;
    try {
        entry.GetDocument(document);
        document->Open(0);
    } catch (unsigned long status) {
        // A pairing deleted earlier in this HotSync keeps its entry until the view is refreshed:
        // its deletion stub cannot be opened, and it pairs nothing.
        bool stub = false;
        try {
            stub = (status & 0x3FFFu) == ERR_NOTE_NOT_OPENABLE && document->IsDeleted();
        } catch (unsigned long) {
        }
        DeleteHandle(document);
        if (stub)
            return nullptr;
        throw;
    } catch (...) {
        DeleteHandle(document);
        throw;
    }
    return document;
}

namespace {

// The pairing's record ID as the conduit writes it, the decimal text of a text item; empty for
// one missing, of another type, or not a number.
std::string RecordIdText(WYDocument* mapDocument)
{
    WYItem item;
    mapDocument->GetItem(WYString("PdaRecordId"), &item);
    if (item.GetType() != WYITEMTYPE_TEXT)
        return std::string();
    const std::string recordId = FirstText(mapDocument, "PdaRecordId");
    return recordId.find_first_not_of("0123456789") == std::string::npos ? recordId : std::string();
}

// Whether the mapping document is the one that keeps what the Inbox pass saw.
bool IsInboxStateDocument(WYDocument* mapDocument)
{
    try {
        if (mapDocument->HasItem(WYString("PdaNoteRef")) || !mapDocument->HasItem(WYString("PdaRecordId")))
            return false;
        WYItem item;
        mapDocument->GetItem(WYString("PdaRecordId"), &item);
        return item.GetType() == WYITEMTYPE_TEXT && FirstText(mapDocument, "PdaRecordId") == kInboxStateKey;
    } catch (unsigned long) {
        return false;
    }
}

// The first value of a number item when it is a whole number above 0 that fits 32 bits; 0 for
// any other (no such item, another type, a fraction).
std::uint32_t WholeNumberItem(WYDocument* document, const char* name)
{
    if (!document->HasItem(WYString(name)))
        return 0;
    WYItem item;
    document->GetItem(WYString(name), &item);
    if (item.GetType() != WYITEMTYPE_NUMBERS)
        return 0;
    WYNumbers number;
    document->GetItem(WYString(name), &number);
    if (number.GetCount() == 0)
        return 0;
    const double value = static_cast<double>(number[0]);
    if (!(value >= 1 && value <= 0xFFFFFFFF) || value != static_cast<double>(static_cast<std::uint32_t>(value)))
        return 0;
    return static_cast<std::uint32_t>(value);
}

// The record ID of a pairing whose "PdaRecordId" is a number item holding a record's ID (a
// whole number above 0 that fits one); empty for any other.
std::string NumberedRecordId(WYDocument* mapDocument)
{
    const std::uint32_t id = WholeNumberItem(mapDocument, "PdaRecordId");
    return id ? std::to_string(id) : std::string();
}

}  // namespace

bool CPendrelConduit::MapHoldsPairings()
{
    try {
        WYDocumentArray documents;
        m_MapDatabase->GetDocuments(&documents);
        for (unsigned long i = 0; i < documents.GetCount(); ++i) {
            WYDocument document = documents[i];
            document.Open(0);
            const bool state = IsInboxStateDocument(&document);
            document.Close();
            if (!state)
                return true;
        }
        return false;
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::MapHoldsPairings", 1, status, std::string(),
                                      std::string(), std::string(), DescribeDatabase(m_MapDatabase), std::string(),
                                      std::string());
    }
}

void CPendrelConduit::DropDamagedPairings()
{
    try {
        std::vector<unsigned long> ids;
        if (GetSyncType() == kSyncFast && !m_PreviousHotSyncBroken) {
            // What changed since the last HotSync: only another tool changes pairings then.
            WYDatetime since;
            if (!KeptMapChangesPoint(&since))
                return;
            WYNoteArray changed(*m_MapDatabase);
            m_MapDatabase->GetModifiedPendrel(since, &changed, 0x0001);
            for (unsigned long i = 0; i < changed.GetCount(); ++i)
                ids.push_back(changed.GetNoteID(i));
        } else {
            WYDocumentArray all;
            m_MapDatabase->GetDocuments(&all);
            for (unsigned long i = 0; i < all.GetCount(); ++i)
                ids.push_back(WYDocument(all[i]).GetNoteID());
        }
        for (unsigned long id : ids) {
            WYDocument pairing;
            m_MapDatabase->GetDocument(id, &pairing);
            if (pairing.IsDeleted())
                continue;  // dropped with an earlier one
            pairing.Open(0);
            DropIfUnreadable(&pairing);
            pairing.Close();
        }
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::DropDamagedPairings", 1, status, std::string(),
                                      std::string(), std::string(), DescribeDatabase(m_MapDatabase), std::string(),
                                      std::string());
    }
}

bool CPendrelConduit::DropIfUnreadable(WYDocument* mapDocument)
{
    if (PairingReadable(mapDocument))
        return false;
    DropUnreadablePairing(mapDocument, std::string(), false);
    return true;
}

bool CPendrelConduit::PairingReadable(WYDocument* mapDocument)
{
    // The document of what the Inbox pass saw lives among the pairings and is none. Known by its
    // record ID and by naming no document: a pairing another tool gave one of its items (its
    // "PdaStateValid") is read as any pairing, else a pairing without a record ID would be used.
    if (IsInboxStateDocument(mapDocument))
        return true;
    UNIVERSALNOTEID unid;
    try {
        // Which record and which document it pairs, read as the passes read them: the record's
        // ID is the decimal text the conduit writes (a number item names no record of its own,
        // whatever value it holds).
        if (RecordIdText(mapDocument).empty())
            return false;
        unid = PairedUniversalId(mapDocument);
    } catch (unsigned long) {
        return false;
    }
    try {
        WYNumbers sequence;
        mapDocument->GetItem(WYString("PdaNoteSequence"), &sequence);
        if (sequence.GetCount() > 0)
            static_cast<void>(static_cast<double>(sequence[0]));
        WYDatetimes sequenceTime;
        mapDocument->GetItem(WYString("PdaNoteSequenceTime"), &sequenceTime);
        if (sequenceTime.GetCount() > 0)
            static_cast<void>(static_cast<WYDatetime>(sequenceTime[0]));
        return true;
    } catch (unsigned long) {
    }
    // The sequence told what of the document the pairing last saw. Made again as a pairing made
    // again after lost pairings is: the document counts as changed since when it changed after
    // the last HotSync ended (or when that is not known).
    try {
        WYDocument document;
        bool present = false;
        try {
            const unsigned long status = m_MailDatabase->GetDocument(&unid, &document);
            if (WYIsError(status))
                throw status;
            present = !document.IsDeleted();
        } catch (unsigned long status) {
            if (!IsMissingDocumentStatus(status))
                throw;
        }
        bool behind = true;
        if (present) {
            document.Open(0);
            SetSequenceItems(mapDocument, &document);
            behind = !m_LastSyncEnd.IsDateDefined() ||
                     WYDatetime(document.GetOriginatorID()->SequenceTime) > m_LastSyncEnd;
        } else {
            WYDatetimes sequenceTime;
            mapDocument->CreateItem(WYString("PdaNoteSequenceTime"), &sequenceTime, 4, WYITEMOPTION_REPLACE_EXISTING);
            sequenceTime.SetValue(WYDatetime(static_cast<WYDATETIMESPECIAL>(0)));
        }
        if (behind) {
            WYNumbers sequence;
            mapDocument->CreateItem(WYString("PdaNoteSequence"), &sequence, 4, WYITEMOPTION_REPLACE_EXISTING);
            sequence.SetValue(0.0);
        }
        mapDocument->Save(0);
        return true;
    } catch (unsigned long) {
        return false;
    }
}

void CPendrelConduit::DropUnreadablePairing(WYDocument* mapDocument, const std::string& lookedUpKey, bool byRecord)
{
    if (byRecord)
        m_RecordsToPair.insert(static_cast<std::uint32_t>(std::strtoul(lookedUpKey.c_str(), nullptr, 10)));
    else if (!lookedUpKey.empty())
        m_DocumentsToPair.insert(lookedUpKey);
    // What the pairing still names waits as well.
    std::string numberedRecord;
    std::string recordId;  // empty unless the pairing names its record
    try {
        recordId = RecordIdText(mapDocument);
        if (!recordId.empty())
            m_RecordsToPair.insert(static_cast<std::uint32_t>(std::strtoul(recordId.c_str(), nullptr, 10)));
        else
            numberedRecord = NumberedRecordId(mapDocument);
    } catch (unsigned long) {
    }
    UNIVERSALNOTEID unid{};
    std::string documentKey;  // empty unless the pairing names its document
    try {
        unid = PairedUniversalId(mapDocument);
        documentKey = NoteMapKey(unid);
        m_DocumentsToPair.insert(documentKey);
    } catch (unsigned long) {
    }
    // The records read as unpaired before lack the one this pairing named: read again when next
    // asked for.
    if (m_UnpairedRecordsRead && !m_ReadingUnpairedRecords)
        m_UnpairedRecordsStale = true;
    // Kept before the pairing goes: a HotSync broken in between leaves the next one pairing.
    MarkPairingsToMend();
    DeletePairing(mapDocument);
    if (!numberedRecord.empty() && !documentKey.empty())
        DropPairingsNotHeldBy(numberedRecord, unid);
    if (numberedRecord.empty() && recordId.empty() && documentKey.empty())
        m_PairingNamingNothingDropped = true;  // see RecordTakenByAnotherPairing
    // Its record ID not known (gone, or no number): another pairing may have been given it. The
    // record that holds this one's message tells which.
    if (numberedRecord.empty() && recordId.empty() && !documentKey.empty())
        if (const std::uint32_t holding = RecordHoldingDocumentOf(unid))
            DropPairingsNotHeldBy(std::to_string(holding), unid);
    // Another pairing that names its document cannot be told apart from it (one given this
    // one's "PdaNoteRef"): it goes as well, else its record would take this one's message. Not
    // asked again where all pairings of that document are being dropped.
    if (!documentKey.empty() && (byRecord || lookedUpKey != documentKey)) {
        RefreshPdamapViews();
        const unsigned long others = PairingsOf(documentKey, false);
        if (others != 0)
            DropPairingsOf(documentKey, others, false);
    }
    // So too another pairing that names its record (one given this one's "PdaRecordId"), else
    // its document would take this one's record.
    if (!recordId.empty() && !(byRecord && lookedUpKey == recordId)) {
        RefreshPdamapViews();
        const unsigned long others = PairingsOf(recordId, true);
        if (others != 0)
            DropPairingsOf(recordId, others, true);
    }
}

bool CPendrelConduit::RecordHoldsDocumentOf(std::uint32_t recordId, UNIVERSALNOTEID unid)
{
    WYDocument document;
    if (WYIsError(m_MailDatabase->GetDocument(&unid, &document)) || document.IsDeleted())
        return false;
    document.Open(0);
    return RecordHoldsDocument(recordId, &document);
}

void CPendrelConduit::DropPairingsNotHeldBy(const std::string& recordId, UNIVERSALNOTEID droppedDocument)
{
    RefreshPdamapViews();
    const unsigned long others = PairingsOf(recordId, true);
    if (others == 0)
        return;
    if (others == 1) {
        WYDocument* other = FindMapDocument(RecordMapView(), recordId);
        if (!other)
            return;
        const auto id = static_cast<std::uint32_t>(std::strtoul(recordId.c_str(), nullptr, 10));
        bool holds = true;
        try {
            // Kept where the record holds its document, or does not hold the dropped pairing's
            // (then the number was no record ID of that pairing's, and tells nothing).
            holds = RecordHoldsDocumentOf(id, PairedUniversalId(other)) || !RecordHoldsDocumentOf(id, droppedDocument);
        } catch (unsigned long) {
        } catch (CBriscaException& failure) {
            DeleteHandle(other);
            if (failure.m_Fatal)
                throw;
            return;
        } catch (...) {
            DeleteHandle(other);
            throw;
        }
        DeleteHandle(other);
        if (holds)
            return;
    }
    DropPairingsOf(recordId, others, true);
}

unsigned long CPendrelConduit::PairingsOf(const std::string& key, bool byRecord)
{
    WYVFFindOptions options;
    options.SetFlag(1, 0);
    unsigned long count = 0;
    (byRecord ? RecordMapView() : NoteMapView())->Find(WYString(key.c_str()), options, nullptr, &count, nullptr);
    return count;
}

void CPendrelConduit::DropPairingsOf(const std::string& key, unsigned long count, bool byRecord)
{
    // Each dropped pairing leaves a stub in the view until it is refreshed.
    for (unsigned long dropped = 0; dropped < count; ++dropped) {
        RefreshPdamapViews();
        WYDocument* pairing = FindMapDocument(byRecord ? RecordMapView() : NoteMapView(), key);
        if (!pairing)
            break;
        try {
            DropUnreadablePairing(pairing, key, byRecord);
        } catch (...) {
            DeleteHandle(pairing);
            throw;
        }
        DeleteHandle(pairing);
    }
    RefreshPdamapViews();
}

bool CPendrelConduit::RecordWaitsForPairing(std::uint32_t recordId) const
{
    return recordId != 0 && m_RecordsToPair.count(recordId) != 0;
}

bool CPendrelConduit::DocumentWaitsForPairing(WYDocument* document) const
{
    return !m_DocumentsToPair.empty() && m_DocumentsToPair.count(NoteMapKey(*document->GetUniversalID())) != 0;
}

WYDocument* CPendrelConduit::GetSyncRecFromPalmRecordID(const char* recordId)
{
    try {
        unsigned long count = 0;
        WYDocument* found = FindMapDocument(RecordMapView(), recordId ? recordId : "", &count);
        // Two pairings that name one record (another tool wrote one of them) cannot be told
        // apart: both go, and the record and both documents are paired again by content.
        if (found && count > 1) {
            DeleteHandle(found);
            DropPairingsOf(recordId, count, true);
            return nullptr;
        }
        if (found && !PairingReadable(found)) {
            try {
                DropUnreadablePairing(found, recordId ? recordId : "", true);
            } catch (...) {
                DeleteHandle(found);
                throw;
            }
            DeleteHandle(found);
            return nullptr;
        }
        // Its document named by another pairing as well (one given another's "PdaNoteRef"): as
        // two pairings of one record, else the record would take another record's message.
        std::string documentKey;
        try {
            if (found && !IsInboxStateDocument(found))
                documentKey = NoteMapKey(PairedUniversalId(found));
        } catch (unsigned long) {
        }
        unsigned long pairings = documentKey.empty() ? 0 : PairingsOf(documentKey, false);
        if (pairings > 1 && (RefreshPdamapViews(), (pairings = PairingsOf(documentKey, false)) > 1)) {
            DeleteHandle(found);
            DropPairingsOf(documentKey, pairings, false);
            return nullptr;
        }
        return found;
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::GetSyncRecFromPalmRecordID", 1, status, std::string(),
                                      std::string(), DescribeViewFolder(m_RecordMapView),
                                      DescribeDatabase(m_MapDatabase), std::string(), std::string());
    }
}

WYDocument* CPendrelConduit::GetSyncRecFromPendrelDocumentID(WYDocument* document)
{
    try {
        WYDocument* found = nullptr;
        try {
            const std::string key = NoteMapKey(*document->GetUniversalID());
            unsigned long count = 0;
            found = FindMapDocument(NoteMapView(), key, &count);
            if (found && found->IsDeleted()) {
                DeleteHandle(found);
                found = nullptr;
            }
            // Two pairings that name one document (one given another's "PdaNoteRef") cannot be
            // told apart: both go, as two pairings of one record do.
            // (A pairing deleted earlier in this HotSync counts until the view is refreshed.)
            if (found && count > 1 && (RefreshPdamapViews(), (count = PairingsOf(key, false)) > 1)) {
                DeleteHandle(found);
                found = nullptr;
                DropPairingsOf(key, count, false);
            }
            if (found && !PairingReadable(found)) {
                DropUnreadablePairing(found, key, false);
                DeleteHandle(found);
                found = nullptr;
            }
            // Its record named by another pairing as well: as from the record's side.
            const std::string recordId = found ? RecordIdText(found) : std::string();
            const unsigned long pairings = recordId.empty() ? 0 : PairingsOf(recordId, true);
            if (pairings > 1) {
                DeleteHandle(found);
                found = nullptr;
                DropPairingsOf(recordId, pairings, true);
            }
        } catch (unsigned long status) {
            DeleteHandle(found);
            throw CPendrelOBJKITException(IsMissingDocumentStatus(status) ? 0 : 1,
                                          "CPendrelConduit::GetSyncRecFromPendrelDocumentID", 1, status,
                                          std::string(), GetDocumentDescription(document),
                                          DescribeViewFolder(m_NoteMapView), DescribeDatabase(m_MapDatabase),
                                          std::string(), std::string());
        }
        return found;
    } catch (CBriscaException& e) {
        if (e.m_Fatal)
            throw;
        return nullptr;
    }
}

bool CPendrelConduit::IsPaired(WYDocument* document)
{
    // Only counted: reading the entry would read the entries around it too.
    WYViewFolder* view = NoteMapView();
    try {
        WYVFFindOptions options;
        options.SetFlag(1, 0);
        unsigned long count = 0;
        view->Find(WYString(NoteMapKey(*document->GetUniversalID()).c_str()), options, nullptr, &count, nullptr);
        return count != 0;
    } catch (unsigned long) {
        return false;
    }
}

WYDocument* CPendrelConduit::GetPendrelDocumentFromSyncRec(WYDocument* mapDocument)
{
    WYDocument* document = nullptr;
    try {
        if (RecordMapView()->GetEntryCount() == 0)
            return nullptr;
        UNIVERSALNOTEID unid = PairedUniversalId(mapDocument);
        document = new WYDocument;
        try {
            const unsigned long status = m_MailDatabase->GetDocument(&unid, document);
            if (WYIsError(status))
                throw status;
        } catch (unsigned long status) {
            DeleteHandle(document);
            document = nullptr;
            if (IsMissingDocumentStatus(status))
                return kMissingDocument;
            throw CPendrelOBJKITException(1, "CPendrelConduit::GetPendrelDocumentFromSyncRec", 1, status,
                                          std::string(), std::string(), DescribeViewFolder(m_NoteMapView),
                                          DescribeDatabase(m_MapDatabase), std::string(), std::string());
        }
        if (document->IsDeleted()) {
            DeleteHandle(document);
            return nullptr;
        }
        document->Open(0);
        return document;
    } catch (unsigned long status) {
        DeleteHandle(document);
        throw CPendrelOBJKITException(1, "CPendrelConduit::GetPendrelDocumentFromSyncRec", 10, status, std::string(),
                                      std::string(), DescribeViewFolder(m_RecordMapView),
                                      DescribeDatabase(m_MapDatabase), std::string(), std::string());
    }
}

void CPendrelConduit::DeletePairing(WYDocument* mapDocument)
{
    RememberDeletedPairing(mapDocument);
    m_MapDatabase->DeleteDocument(mapDocument);
}

void CPendrelConduit::RememberDeletedPairing(WYDocument* mapDocument)
{
    try {
        const unsigned long id = mapDocument->GetNoteID();
        const UNIVERSALNOTEID unid = PairedUniversalId(mapDocument);
        const UNIVERSALNOTEID none{};
        if (id != 0 && std::memcmp(&unid, &none, sizeof unid) != 0)
            m_DeletedPairings[id] = unid;
    } catch (unsigned long) {
        // Not remembered: the deletion counts as one whose document is not known.
    }
}

bool CPendrelConduit::DocumentOfDeletedPairing(unsigned long mapNoteId, unsigned long* documentId)
{
    *documentId = 0;
    // (A deletion stub's note ID may come with its mark.)
    const auto found = m_DeletedPairings.find(mapNoteId & ~NOTEID_DELETED_MASK);
    if (found == m_DeletedPairings.end())
        return false;
    UNIVERSALNOTEID unid = found->second;
    WYDocument document;
    try {
        unsigned long status = 0;
        try {
            status = m_MailDatabase->GetDocument(&unid, &document);
        } catch (unsigned long thrown) {
            status = thrown;
        }
        // Gone from the mail database: nothing is left unpaired. Any other failure leaves the
        // document unknown.
        if (WYIsError(status))
            return IsMissingDocumentStatus(status);
        if (!document.IsDeleted())
            *documentId = document.GetNoteID();
        return true;
    } catch (unsigned long) {
        return false;
    }
}

void CPendrelConduit::AlmGetSyncFlags(WYDocument* mapDocument, std::uint32_t* flags)
{
    *flags = 0;
    try {
        const struct {
            const char* name;
            std::uint32_t flag;
        } items[] = {{"PdaNoteRepeatElement", SYNCFLAG_REPEAT_ELEMENT},
                     {"PdaNoteRepeatParent", SYNCFLAG_REPEAT_PARENT},
                     {"PdaRecordBackup", SYNCFLAG_BACKUP},
                     {"R5RepeatException", SYNCFLAG_REPEAT_EXCEPTION}};
        for (const auto& item : items)
            if (mapDocument->HasItem(WYString(item.name)))
                *flags |= item.flag;
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::AlmGetSyncFlags", 1, status, std::string(),
                                      GetDocumentDescription(mapDocument), std::string(),
                                      DescribeDatabase(m_MapDatabase), std::string(), std::string());
    }
}

void CPendrelConduit::AlmSetSyncFlags(WYDocument* mapDocument, std::uint32_t flags)
{
    try {
        SetFlagItem(mapDocument, "PdaNoteRepeatElement", flags & SYNCFLAG_REPEAT_ELEMENT);
        SetFlagItem(mapDocument, "PdaNoteRepeatParent", flags & SYNCFLAG_REPEAT_PARENT);
        SetFlagItem(mapDocument, "PdaRecordBackup", flags & SYNCFLAG_BACKUP);
        mapDocument->Save(0);
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::AlmSetSyncFlags", 1, status, std::string(),
                                      GetDocumentDescription(mapDocument), std::string(),
                                      DescribeDatabase(m_MapDatabase), std::string(), std::string());
    }
}

void CPendrelConduit::AlmSetCurrent(WYDocument* mapDocument, WYDocument* document, std::uint32_t untold)
{
    try {
        SetSequenceItems(mapDocument, document);
        // Both sides agree: a conflict copy that was on its way has arrived or is not needed,
        // and a removal left pending no longer applies.
        for (const char* settled : {kConflictCopyItem, kPendingRemovalItem, kDepositItem, kDepositSequenceItem,
                                    kPendingFolderItem, kUntoldItem})
            if (mapDocument->HasItem(WYString(settled)))
                mapDocument->DeleteItem(WYString(settled));
        if (untold)
            SetTextItem(mapDocument, kUntoldItem, std::to_string(untold).c_str(), WYITEMOPTION_REPLACE_EXISTING);
        mapDocument->Save(0);
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::AlmSetCurrent", 1, status, std::string(), std::string(),
                                      1);
    }
}

std::uint32_t CPendrelConduit::AlmUntoldFields(WYDocument* mapDocument)
{
    try {
        // Of another value than text, or text that is no number (another tool's): nothing is
        // known to be untold, and a change of those fields is taken as any first one.
        if (KindOfMark(mapDocument, kUntoldItem) != MarkKind::Text)
            return 0;
        const std::string text = FirstText(mapDocument, kUntoldItem);
        char* end = nullptr;
        const unsigned long fields = std::strtoul(text.c_str(), &end, 10);
        return end && *end == '\0' && !text.empty() ? static_cast<std::uint32_t>(fields) : 0;
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::AlmUntoldFields", 1, status, std::string(), std::string(),
                                      1);
    }
}

void CPendrelConduit::AlmSetPdaId(WYDocument* mapDocument, CBriscaRecord* image)
{
    try {
        char id[16];
        std::snprintf(id, sizeof id, "%ld", static_cast<long>(static_cast<std::int32_t>(image->m_RecordId)));
        SetTextItem(mapDocument, "PdaRecordId", id, WYITEMOPTION_REPLACE_EXISTING);
        mapDocument->Save(0);
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, image->GetDescription(), std::string(), "CPendrelConduit::AlmSetPdaId", 1,
                                      status, "Set PdaId");
    }
}

void CPendrelConduit::AlmSetPendingRemoval(WYDocument* mapDocument, const char* kind)
{
    try {
        if (kind)
            SetTextItem(mapDocument, kPendingRemovalItem, kind, WYITEMOPTION_REPLACE_EXISTING);
        else if (mapDocument->HasItem(WYString(kPendingRemovalItem)))
            mapDocument->DeleteItem(WYString(kPendingRemovalItem));
        mapDocument->Save(0);
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::AlmSetPendingRemoval", 1, status, std::string(),
                                      std::string(), 1);
    }
}

std::string CPendrelConduit::AlmPendingRemoval(WYDocument* mapDocument)
{
    try {
        const MarkKind kind = KindOfMark(mapDocument, kPendingRemovalItem);
        if (kind != MarkKind::Other)
            return kind == MarkKind::Text ? FirstText(mapDocument, kPendingRemovalItem) : std::string();
        // Another tool stored the mark as a number (or another value): a removal is still pending,
        // as any mark not of the two kinds says, of the kind that keeps the pairing (the message
        // was sent or saved before the mark was set: the record goes, nothing is sent again).
        // Written again as text, so that the next HotSync reads it as any other.
        LogLine(ResourceFormat(res::kPendingRemovalNotText, RecordForLog(mapDocument)), 22);
        AlmSetPendingRemoval(mapDocument, kPendingKeepPairing);
        return kPendingKeepPairing;
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::AlmPendingRemoval", 1, status, std::string(),
                                      std::string(), 1);
    }
}

void CPendrelConduit::AlmSetDeposit(WYDocument* mapDocument, const char* key, std::uint32_t savedSequence)
{
    try {
        if (key)
            SetTextItem(mapDocument, kDepositItem, key, WYITEMOPTION_REPLACE_EXISTING);
        else if (mapDocument->HasItem(WYString(kDepositItem)))
            mapDocument->DeleteItem(WYString(kDepositItem));
        if (key && savedSequence) {
            WYNumbers sequence;
            mapDocument->CreateItem(WYString(kDepositSequenceItem), &sequence, 4, WYITEMOPTION_REPLACE_EXISTING);
            sequence.SetValue(static_cast<double>(savedSequence));
        } else if (mapDocument->HasItem(WYString(kDepositSequenceItem))) {
            mapDocument->DeleteItem(WYString(kDepositSequenceItem));
        }
        mapDocument->Save(0);
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::AlmSetDeposit", 1, status, std::string(), std::string(),
                                      1);
    }
}

std::string CPendrelConduit::AlmPendingFolder(WYDocument* mapDocument)
{
    try {
        const MarkKind kind = KindOfMark(mapDocument, kPendingFolderItem);
        if (kind != MarkKind::Other)
            return kind == MarkKind::Text ? FirstText(mapDocument, kPendingFolderItem) : std::string();
        // Another tool stored the mark as a number (or another value): it names no folder, and
        // is dropped, so that the document stays in the folders it is in (filing it on a guess
        // could move any message into "($Drafts)") and the next HotSync reads the pairing as any.
        DropMarkNotText(mapDocument, kPendingFolderItem, res::kPendingFolderNotText);
        return std::string();
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::AlmPendingFolder", 1, status, std::string(),
                                      std::string(), 1);
    }
}

void CPendrelConduit::DropMarkNotText(WYDocument* mapDocument, const char* item, UINT line)
{
    LogLine(ResourceFormat(line, RecordForLog(mapDocument)), 22);
    mapDocument->DeleteItem(WYString(item));
    mapDocument->Save(0);
}

std::string CPendrelConduit::AlmDeposit(WYDocument* mapDocument)
{
    try {
        // A deposit mark of another value than text (another tool's) names no message of
        // "mail.box": dropped, the record is taken as one whose send no HotSync began (as one
        // whose key is not found there would be).
        if (KindOfMark(mapDocument, kDepositItem) == MarkKind::Other) {
            DropMarkNotText(mapDocument, kDepositItem, res::kDepositNotText);
            return std::string();
        }
        return OptionalText(mapDocument, kDepositItem);
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::AlmDeposit", 1, status, std::string(), std::string(), 1);
    }
}

std::uint32_t CPendrelConduit::AlmDepositSequence(WYDocument* mapDocument)
{
    try {
        // One of another value than a whole number (another tool's) is no sequence.
        return WholeNumberItem(mapDocument, kDepositSequenceItem);
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::AlmDepositSequence", 1, status, std::string(),
                                      std::string(), 1);
    }
}

void CPendrelConduit::AlmSetConflictCopy(WYDocument* mapDocument, WYDocument* copy)
{
    try {
        SetTextItem(mapDocument, kConflictCopyItem, NoteMapKey(*copy->GetUniversalID()), WYITEMOPTION_REPLACE_EXISTING);
        mapDocument->Save(0);
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::AlmSetConflictCopy", 1, status, std::string(),
                                      std::string(), 1);
    }
}

bool CPendrelConduit::AlmConflictCopy(WYDocument* mapDocument, UNIVERSALNOTEID* copy)
{
    try {
        // One of another value than text (another tool's) names no copy: dropped, a copy is
        // made again where one is needed.
        if (KindOfMark(mapDocument, kConflictCopyItem) == MarkKind::Other) {
            DropMarkNotText(mapDocument, kConflictCopyItem, res::kConflictCopyNotText);
            return false;
        }
        return UnidFromKey(OptionalText(mapDocument, kConflictCopyItem), copy);
    } catch (unsigned long status) {
        throw CPendrelOBJKITException(1, "CPendrelConduit::AlmConflictCopy", 1, status, std::string(),
                                      std::string(), 1);
    }
}

void CPendrelConduit::AlmAddSync(CBriscaRecord* image, WYDocument* document, WYDocument* mapDocument,
                                 const char* pendingRemoval, WYDocument** made, const char* deposit,
                                 const char* pendingFolder, bool behind)
{
    bool created = false;
    try {
        unsigned char reference[18];
        const std::uint16_t count = 1;
        reference[0] = static_cast<unsigned char>(count & 0xFF);
        reference[1] = static_cast<unsigned char>(count >> 8);
        std::memcpy(reference + 2, document->GetOriginatorID(), 16);
        if (!mapDocument) {
            mapDocument = new WYDocument;
            created = true;
            m_MapDatabase->CreateDocument(mapDocument);
            char id[16];
            std::snprintf(id, sizeof id, "%ld", static_cast<long>(static_cast<std::int32_t>(image->m_RecordId)));
            SetTextItem(mapDocument, "PdaRecordId", id, WYITEMOPTION_ADD_ANOTHER);
            SetTextItem(mapDocument, "ExcludeFromView", "D", WYITEMOPTION_ADD_ANOTHER);
            SetTextItem(mapDocument, "Subject", "Do not delete - Pda synchronization note", WYITEMOPTION_ADD_ANOTHER);
            SetTextItem(mapDocument, "PdaSyncSet", m_SyncSetName, WYITEMOPTION_ADD_ANOTHER);
        }
        WYDatetimes noPurge;
        mapDocument->CreateItem(WYString("$NoPurge"), &noPurge, 4, WYITEMOPTION_REPLACE_EXISTING);
        noPurge.SetValue(WYDatetime(WYDATETIMESPECIAL_MAXIMUM));
        SetFlagItem(mapDocument, "PdaNoteRepeatElement", image->m_SyncFlags & SYNCFLAG_REPEAT_ELEMENT);
        SetFlagItem(mapDocument, "PdaNoteRepeatParent", image->m_SyncFlags & SYNCFLAG_REPEAT_PARENT);
        SetFlagItem(mapDocument, "PdaRecordBackup", image->m_SyncFlags & SYNCFLAG_BACKUP);
        mapDocument->CreateItem(WYString("PdaNoteRef"), 4, reference, sizeof reference, 4,
                                WYITEMOPTION_REPLACE_EXISTING, nullptr);
        SetSequenceItems(mapDocument, document);
        if (behind) {
            WYNumbers sequence;
            mapDocument->CreateItem(WYString("PdaNoteSequence"), &sequence, 4, WYITEMOPTION_REPLACE_EXISTING);
            sequence.SetValue(0.0);
        }
        ExtendSyncRecord(mapDocument, image);
        if (pendingRemoval)
            SetTextItem(mapDocument, kPendingRemovalItem, pendingRemoval, WYITEMOPTION_REPLACE_EXISTING);
        if (deposit)
            SetTextItem(mapDocument, kDepositItem, deposit, WYITEMOPTION_REPLACE_EXISTING);
        if (pendingFolder)
            SetTextItem(mapDocument, kPendingFolderItem, pendingFolder, WYITEMOPTION_REPLACE_EXISTING);
        mapDocument->Save(0);
        if (created && made) {
            *made = mapDocument;
        } else if (created) {
            mapDocument->Close();
            DeleteHandle(mapDocument);
        }
    } catch (unsigned long status) {
        if (created)
            DeleteHandle(mapDocument);
        throw CPendrelOBJKITException(1, image->GetDescription(), std::string(), "CPendrelConduit::AlmAddSync", 1,
                                      status, "Update/create sync record");
    }
}

void AlmAPIRecordClose(WYDocument** document)
{
    if (!document || !*document || *document == kMissingDocument)
        return;
    try {
        (*document)->Close();
    } catch (unsigned long status) {
        DeleteHandle(*document);
        *document = nullptr;
        throw CPendrelOBJKITException(1, "AlmAPIRecordClose", 1, status);
    }
    DeleteHandle(*document);
    *document = nullptr;
}

WYDatabase GetNoteDatabase(WYNote* note) { return note->GetDatabase(); }

void AlmAPISyncSetDelete(WYDocument* document)
{
    if (g_CurrentConduit)
        g_CurrentConduit->RememberDeletedPairing(document);
    WYDatabase database = GetNoteDatabase(document);
    try {
        database.DeleteDocument(document);
    } catch (unsigned long status) {
        const std::string description =
            g_CurrentConduit ? g_CurrentConduit->GetDocumentDescription(document) : std::string();
        const std::string where = g_CurrentConduit ? g_CurrentConduit->DescribeDatabase(&database) : std::string();
        throw CPendrelOBJKITException(1, "AlmAPISyncSetDelete", 1, status, std::string(), description, std::string(),
                                      where, std::string(), std::string());
    }
}
