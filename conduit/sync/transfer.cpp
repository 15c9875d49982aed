// Desktop documents to the handheld: each document's image is added, rewritten or deleted on the
// handheld, and its mapping document kept in step.
#include "syncint.h"

#include "exceptions.h"
#include "resources.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// One raw record of a call: the handheld database's handle and a zeroed buffer, freed on every
// way out. Packing shrinks the buffer-size field to the packed size, so each packing starts
// from the buffer's full size again.
class RawRecordBuffer {
public:
    RawRecordBuffer(std::uint8_t handle, std::uint16_t size)
    {
        m_Raw = RawRecord{};
        m_Raw.m_FileHandle = handle;
        AllocateRawRecordMemory(&m_Raw, size);
    }
    ~RawRecordBuffer()
    {
        if (m_Raw.m_pBytes)
            FreeRawRecordMemory(&m_Raw);
    }
    RawRecordBuffer(const RawRecordBuffer&) = delete;
    RawRecordBuffer& operator=(const RawRecordBuffer&) = delete;
    RawRecord* get() { return &m_Raw; }

private:
    RawRecord m_Raw;
};

// Packs the image into the raw record from the full buffer.
void Pack(CAlmLink* link, CBriscaRecord* image, RawRecord* raw, CategoryTable* categories, std::uint16_t size)
{
    raw->m_TotalBytes = size;
    raw->m_RecSize = 0;
    link->ConvertToPalm(image, raw, categories);
}

// The document's image; the converter hands it out before anything can fail, so it is owned
// here on every way out.
std::unique_ptr<CBriscaRecord> Convert(CAlmLink* link, WYDocument* mapDocument, WYDocument* document,
                                       CategoryTable* categories)
{
    CBriscaRecord* made = nullptr;
    try {
        link->ConvertFromPendrel(mapDocument, document, categories, &made, 0);
    } catch (...) {
        delete made;
        throw;
    }
    return std::unique_ptr<CBriscaRecord>(made);
}

// Whether the handheld holds the record as the packed one would write it already (its bytes,
// category and private mark): rewritten, it would change nothing.
bool SameOnHandheld(CRITICAL_SECTION* lock, std::uint8_t handle, std::uint16_t size, const RawRecord& packed)
{
    RawRecordBuffer current(handle, size);
    RawRecord* record = current.get();
    record->m_RecId = packed.m_RecId;
    if (CallLocked(lock, [&] { return SyncReadRecordById(record); }) != 0 || (record->m_Attribs & RECATTR_DELETED))
        return false;
    return record->m_CatId == packed.m_CatId &&
           (record->m_Attribs & RECATTR_PRIVATE) == (packed.m_Attribs & RECATTR_PRIVATE) &&
           record->m_RecSize == packed.m_RecSize &&
           (packed.m_RecSize == 0 || std::memcmp(record->m_pBytes, packed.m_pBytes, packed.m_RecSize) == 0);
}

bool InPositionMap(const PositionMapRecord& map, std::uint32_t id)
{
    if (!map.m_pBytes)
        return false;
    const std::uint32_t count = map.m_TotalBytes / 4;
    for (std::uint32_t i = 0; i < count; ++i)
        if (map.m_pBytes[i] == id)
            return true;
    return false;
}

}  // namespace

void CPendrelConduit::PendrelDelete(CBriscaRecord*, WYDocument* mapDocument, WYDocument*, std::int32_t)
{
    if (mapDocument)
        AlmAPISyncSetDelete(mapDocument);
}

void CPendrelConduit::PilotAdd(CBriscaRecord* image, RawRecord* raw, WYDocument* document, std::int32_t convert)
{
    try {
        if (image->IsDeleted())
            throw CBriscaInternalException(0, image->GetDescription(), std::string(),
                                           ResourceText(3536), "CPendrelConduit::PilotAdd", 0, 6);
        if (convert)
            Pack(m_Link, image, raw, m_CategoryNames, m_RawRecordSize);
        raw->m_Attribs &= RECATTR_PRIVATE;
        raw->m_RecId = 0;
        try {
            WritePalmRecord(raw);
        } catch (CSyncManagerAPIException& failure) {
            failure.AddTrace("CPendrelConduit::PilotAdd", 1);
            failure.m_Context1 += image->GetDescription();
            throw;
        }
        LogAddTruncationNotice(image);
        image->m_RecordId = raw->m_RecId;
        ++m_HandheldAddedCount;
        AfterPilotRecordAdded(image, raw, document);
    } catch (CBriscaException& failure) {
        failure.AddTrace("CPendrelConduit::PilotAdd", 10);
        throw;
    }
}

void CPendrelConduit::PilotUpdate(CBriscaRecord* image, RawRecord* raw, WYDocument* mapDocument, bool keepChanged)
{
    try {
        Pack(m_Link, image, raw, m_CategoryNames, m_RawRecordSize);
        raw->m_Attribs &= RECATTR_PRIVATE;
        if (keepChanged)
            raw->m_Attribs |= RECATTR_DIRTY;
        // A record the handheld holds as it would be written is left alone (and not counted):
        // a HotSync that pairs a handheld in step again writes nothing.
        if (!SameOnHandheld(&m_SyncManagerLock, m_PalmDbHandle, m_RawRecordSize, *raw)) {
            try {
                WritePalmRecord(raw);
            } catch (CSyncManagerAPIException& failure) {
                failure.AddTrace("CPendrelConduit::PilotUpdate", 1);
                failure.m_Context1 += image->GetDescription();
                throw;
            }
            LogUpdateTruncationNotice(image);
            ++m_HandheldUpdatedCount;
        }
        AfterPilotRecordChanged(image, raw, mapDocument, 0);
        ExtendSyncRecord(mapDocument, image);
    } catch (CBriscaException& failure) {
        failure.AddTrace("CPendrelConduit::PilotUpdate", 10);
        throw;
    }
}

void CPendrelConduit::PilotDelete(CBriscaRecord* image, RawRecord* raw)
{
    try {
        Pack(m_Link, image, raw, m_CategoryNames, m_RawRecordSize);
        try {
            DeleteRec(raw);
        } catch (CSyncManagerAPIException& failure) {
            // A record the handheld no longer has is deleted all the same.
            if (failure.m_Fatal) {
                failure.m_Context2 += image->GetDescription();
                failure.m_Detail += ResourceText(4140);
                failure.AddTrace("CPendrelConduit::PilotDelete", 1);
                throw;
            }
        }
        ++m_HandheldDeletedCount;
        AfterPilotRecordChanged(image, raw, nullptr, 1);
    } catch (CBriscaException& failure) {
        failure.AddTrace("CPendrelConduit::PilotDelete", 10);
        throw;
    }
}

std::string CPendrelConduit::RecordContentKey(const RawRecord& raw)
{
    std::string key(1, static_cast<char>(raw.m_CatId));
    if (raw.m_pBytes)
        key.append(reinterpret_cast<const char*>(raw.m_pBytes), std::min<std::uint32_t>(raw.m_RecSize, raw.m_TotalBytes));
    return key;
}

void CPendrelConduit::ReadUnpairedRecords()
{
    if (!m_UnpairedRecordsRead || m_UnpairedRecordsStale) {
        // Read again after a pairing was dropped: the pairings made since are found.
        if (m_UnpairedRecordsStale)
            RefreshPdamapViews();
        m_UnpairedRecordsRead = true;
        m_UnpairedRecordsStale = false;
        m_UnpairedRecords.clear();
        struct Reading {
            bool* flag;
            ~Reading() { *flag = false; }
        } reading{&m_ReadingUnpairedRecords};
        m_ReadingUnpairedRecords = true;
        RawRecordBuffer record(m_PalmDbHandle, SYNC_MAX_RECORD_SIZE);
        for (std::uint32_t index = 0; index <= 0xFFFF; ++index) {
            RawRecord* r = record.get();
            r->m_RecIndex = static_cast<std::uint16_t>(index);
            r->m_RecSize = 0;
            r->m_TotalBytes = SYNC_MAX_RECORD_SIZE;
            if (!ReadRecordByIndex(r))
                break;
            if (r->m_Attribs & RECATTR_DELETED)
                continue;
            char id[16];
            std::snprintf(id, sizeof id, "%ld", static_cast<long>(static_cast<std::int32_t>(r->m_RecId)));
            WYDocument* pairing = GetSyncRecFromPalmRecordID(id);
            if (pairing)
                AlmAPIRecordClose(&pairing);
            else
                m_UnpairedRecords.emplace(RecordContentKey(*r), r->m_RecId);
        }
    }
}

bool CPendrelConduit::MatchUnpairedRecord(CBriscaRecord* image, RawRecord* raw)
{
    // A fast HotSync matches too where a pairing it could not read may have been passed over: a
    // document that looks new may be the one that pairing named, its record still on the handheld.
    if ((GetSyncType() != kSyncSlow && !m_PreviousHotSyncBroken && m_MapChangesSearched && m_RecordsToPair.empty()) ||
        image->IsDeleted())
        return false;
    ReadUnpairedRecords();
    if (m_UnpairedRecords.empty())
        return false;
    Pack(m_Link, image, raw, m_CategoryNames, m_RawRecordSize);
    const auto found = m_UnpairedRecords.find(RecordContentKey(*raw));
    if (found == m_UnpairedRecords.end())
        return false;
    image->m_RecordId = found->second;
    m_UnpairedRecords.erase(found);
    ++m_MatchedCount;
    return true;
}

bool CPendrelConduit::HandheldLacksRecord(std::uint32_t id)
{
    RawRecordBuffer current(m_PalmDbHandle, SYNC_MAX_RECORD_SIZE);
    current.get()->m_RecId = id;
    return CallLocked(&m_SyncManagerLock, [&] { return SyncReadRecordById(current.get()); }) == SYNCERR_FILE_NOT_FOUND;
}

bool CPendrelConduit::RecordHoldsDocument(std::uint32_t recordId, WYDocument* document)
{
    RawRecordBuffer current(m_PalmDbHandle, SYNC_MAX_RECORD_SIZE);
    RawRecord* record = current.get();
    record->m_RecId = recordId;
    record->m_TotalBytes = SYNC_MAX_RECORD_SIZE;
    if (CallLocked(&m_SyncManagerLock, [&] { return SyncReadRecordById(record); }) != 0 ||
        (record->m_Attribs & RECATTR_DELETED))
        return true;
    RawRecordBuffer packed(m_PalmDbHandle, m_RawRecordSize);
    {
        struct Restore {
            std::function<void()> back;
            ~Restore()
            {
                if (back)
                    back();
            }
        } restore{PackAsCategory(static_cast<std::int16_t>(record->m_CatId))};
        std::unique_ptr<CBriscaRecord> image = Convert(m_Link, nullptr, document, m_CategoryNames);
        Pack(m_Link, image.get(), packed.get(), m_CategoryNames, m_RawRecordSize);
    }
    // The unpaired records stand aside meanwhile, whatever happens.
    std::multimap<std::string, std::uint32_t> only{{RecordContentKey(*record), recordId}};
    struct Aside {
        std::multimap<std::string, std::uint32_t>* kept;
        std::multimap<std::string, std::uint32_t>* only;
        ~Aside() { kept->swap(*only); }
    } aside{&m_UnpairedRecords, &only};
    m_UnpairedRecords.swap(only);
    return ChooseMovedRecord(RecordContentKey(*packed.get())) == recordId;
}

std::uint32_t CPendrelConduit::ChooseMovedRecord(const std::string& desktopKey)
{
    const auto found = m_UnpairedRecords.find(desktopKey);
    return found == m_UnpairedRecords.end() ? 0 : found->second;
}

bool CPendrelConduit::FollowRecordGivenNewId(CBriscaRecord* image, RawRecord* raw, WYDocument* mapDocument)
{
    if (image->m_RecordId == 0 || image->IsDeleted() || !HandheldLacksRecord(image->m_RecordId))
        return false;
    ReadUnpairedRecords();
    if (m_UnpairedRecords.empty())
        return false;
    Pack(m_Link, image, raw, m_CategoryNames, m_RawRecordSize);
    const std::uint32_t id = ChooseMovedRecord(RecordContentKey(*raw));
    if (id == 0)
        return false;
    for (auto it = m_UnpairedRecords.begin(); it != m_UnpairedRecords.end(); ++it) {
        if (it->second == id) {
            m_UnpairedRecords.erase(it);
            break;
        }
    }
    image->m_RecordId = id;
    AlmSetPdaId(mapDocument, image);
    return true;
}

bool CPendrelConduit::Fits(const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (CSyncManagerAPIException& failure) {
        if ((failure.m_Status & ~0x10000000u) != SYNCERR_REMOTE_NO_SPACE)
            throw;
        if (!m_HandheldFull)
            m_FullFailure = std::make_unique<CSyncManagerAPIException>(failure);
        m_HandheldFull = true;
        ++m_LeftOutCount;
        return false;
    }
}

void CPendrelConduit::SyncNewPendrelDocument(WYDocument* document)
{
    // A full handheld takes no more records: the document is left out, counted, and goes in a
    // later HotSync that has room (its pairing is not made).
    if (m_HandheldFull) {
        ++m_LeftOutCount;
        return;
    }
    // Its pairing could not be read: the handheld may hold it already (see DropUnreadablePairing).
    if (DocumentWaitsForPairing(document))
        return;
    try {
        RawRecordBuffer raw(m_PalmDbHandle, m_RawRecordSize);
        std::unique_ptr<CBriscaRecord> image = Convert(m_Link, nullptr, document, m_CategoryNames);
        if (!MatchUnpairedRecord(image.get(), raw.get()) &&
            !Fits([&] { PilotAdd(image.get(), raw.get(), document, 1); }))
            return;
        image->m_Attributes &= static_cast<std::uint8_t>(~RECATTR_DIRTY);
        AlmAddSync(image.get(), document, nullptr);
        PilotStayAlive();
        if (++m_ViewRefreshCount == m_ViewRefreshInterval) {
            m_ViewRefreshCount = 0;
            RefreshPdamapViews();
            PilotStayAlive();
        }
    } catch (CBriscaException& failure) {
        failure.AddTrace("CPendrelConduit::SyncNewPendrelDocument", 10);
        if (failure.m_Fatal)
            throw;
        failure.ReportToLog();
    }
}

bool CPendrelConduit::WriteToHandheld(CBriscaRecord* image, RawRecord* raw, WYDocument* mapDocument,
                                      WYDocument* document)
{
    if (image->m_RecordId != 0) {
        // A record whose change this HotSync held back keeps it: written over, the handheld's
        // change would be lost before a later HotSync takes it. The pairing stays behind.
        if (IsHeldBack(image->m_RecordId))
            return false;
        FollowRecordGivenNewId(image, raw, mapDocument);
        KeepHandheldMove(image, mapDocument);
        return Fits([&] { PilotUpdate(image, raw, mapDocument); });
    }
    if (m_HandheldFull) {
        ++m_LeftOutCount;
        return false;
    }
    if (!Fits([&] { PilotAdd(image, raw, document, 1); }))
        return false;
    AlmSetPdaId(mapDocument, image);
    return true;
}

void CPendrelConduit::SyncPendrelDocument(WYDocument* mapDocument, WYDocument* document, std::uint32_t,
                                          std::int32_t* mapDeleted)
{
    *mapDeleted = 0;
    WYDocument* second = nullptr;
    try {
        // A first HotSync writes every paired document, unless its pairings were made again
        // from a handheld that still holds the mail (synchronised afresh): those keep what the
        // last HotSync left, and each side's changes go as with the pairings (a message filed
        // on the handheld stays filed).
        const bool writeEvery = ReadProperty32(m_SyncProperties, kPropFirstSync) == 2 &&
                                !(m_PairingsLost && !m_PalmDbCreated);
        // A document that is unchanged on both sides has nothing to move: it is not converted,
        // so a HotSync does not read every body of a large folder again.
        if (document && !writeEvery &&
            !mapDocument->HasItem(WYString("PdaNoteRepeatElement")) &&
            !m_HandheldChangedMapDocs.Contains(*mapDocument) && !DocumentChangedSinceSync(mapDocument, document))
            return;
        RawRecordBuffer raw(m_PalmDbHandle, m_RawRecordSize);
        std::unique_ptr<CBriscaRecord> image = Convert(m_Link, mapDocument, document, m_CategoryNames);
        const bool deleted = image->IsDeleted();
        const bool dirty = (image->m_Attributes & RECATTR_DIRTY) != 0;
        const bool backup = (image->m_SyncFlags & SYNCFLAG_BACKUP) != 0;

        if (deleted && mapDocument->HasItem(WYString("PdaSyncSet"))) {
            WYText set;
            mapDocument->GetItem(WYString("PdaSyncSet"), &set);
            const WYString first = set.GetCount() ? static_cast<WYString>(set[0]) : WYString("");
            const char* name = static_cast<const char*>(first);
            if (m_SyncSetName != (name ? name : ""))
                throw CBriscaInternalException(0, "No error", nullptr, 0, 0);
        }

        if (image->m_SyncFlags & SYNCFLAG_REPEAT_ELEMENT) {
            if (dirty && !backup) {
                second = GetSyncRecFromPendrelDocumentID(document);
                std::uint32_t secondFlags = 0;
                if (second)
                    AlmGetSyncFlags(second, &secondFlags);
                image->m_SyncFlags = 0;
                AlmSetSyncFlags(mapDocument, 0);
                if (!(second && (secondFlags & SYNCFLAG_BACKUP)) &&
                    Fits([&] { PilotAdd(image.get(), raw.get(), document, 1); })) {
                    AlmSetPdaId(mapDocument, image.get());
                    AlmSetCurrent(mapDocument, document);
                }
            } else if (deleted) {
                AlmAPISyncSetDelete(mapDocument);
                *mapDeleted = 1;
            }
        } else if (writeEvery) {
            if (deleted) {
                if (!document) {
                    AlmAPISyncSetDelete(mapDocument);
                    *mapDeleted = 1;
                }
            } else if (!backup && !(image->m_RecordId && m_HandledHandheldIds->Contains(image->m_RecordId))) {
                // (A record this HotSync took from the handheld is its document's own version
                // already: written again it would lose what the desktop does not keep, its
                // private mark, its flags and its date.)
                if (WriteToHandheld(image.get(), raw.get(), mapDocument, document))
                    AlmSetCurrent(mapDocument, document);
            }
        } else {
            if (m_HandheldChangedMapDocs.Contains(*mapDocument))
                image->m_Attributes |= RECATTR_DIRTY;
            if ((image->m_Attributes & RECATTR_DIRTY) && !backup && !deleted) {
                const bool handled = image->m_RecordId && m_HandledHandheldIds->Contains(image->m_RecordId);
                if (handled || WriteToHandheld(image.get(), raw.get(), mapDocument, document))
                    AlmSetCurrent(mapDocument, document);
            } else if (deleted) {
                PilotDelete(image.get(), raw.get());
                if (!document) {
                    AlmAPISyncSetDelete(mapDocument);
                    *mapDeleted = 1;
                }
            } else if (!backup) {
                if (InPositionMap(m_PositionMap, image->m_RecordId) ||
                    FollowRecordGivenNewId(image.get(), raw.get(), mapDocument))
                    PilotStayAlive();
                else
                    PendrelDelete(image.get(), mapDocument, document, 0);
            }
        }
    } catch (CBriscaException& failure) {
        if (failure.m_Fatal) {
            AlmAPIRecordClose(&second);
            failure.AddTrace("CPendrelConduit::SyncPendrelDocument", 10);
            throw;
        }
        failure.ReportToLog();
    }
    AlmAPIRecordClose(&second);
}
