// Handheld changes held back: records whose change a HotSync could not take, kept from being
// written over and marked changed again at its end, and known again by a HotSync that follows one
// broken in between.
#include "syncint.h"

#include "exceptions.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {

// The record of that ID as the handheld holds it, read into `raw` (a buffer for any record);
// false when it is not there or deleted.
bool ReadLiveRecord(CRITICAL_SECTION* lock, RawRecord* raw, std::uint32_t id, const char* method)
{
    raw->m_RecId = id;
    raw->m_RecSize = 0;
    raw->m_TotalBytes = SYNC_MAX_RECORD_SIZE;
    const SYNC_STATUS read = CallLocked(lock, [&] { return SyncReadRecordById(raw); });
    if (read == SYNCERR_FILE_NOT_FOUND || (read == 0 && (raw->m_Attribs & RECATTR_DELETED)))
        return false;
    if (read != 0)
        throw CSyncManagerAPIException(1, std::string(), method, 1, read, "SyncReadRecordById");
    return true;
}

// What the record holds: its category and its bytes.
std::string RecordFingerprint(const RawRecord& raw)
{
    Fingerprint hash;
    const std::uint8_t category = static_cast<std::uint8_t>(raw.m_CatId);
    hash.Add(&category, 1);
    hash.Add(raw.m_pBytes, std::min<std::uint32_t>(raw.m_RecSize, raw.m_TotalBytes));
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash.Value());
    return text;
}

// A buffer for any record the handheld holds, freed on every way out.
struct FullRecord {
    explicit FullRecord(std::uint8_t handle)
    {
        raw.m_FileHandle = handle;
        AllocateRawRecordMemory(&raw, SYNC_MAX_RECORD_SIZE);
    }
    ~FullRecord() { FreeRawRecordMemory(&raw); }
    FullRecord(const FullRecord&) = delete;
    FullRecord& operator=(const FullRecord&) = delete;
    RawRecord raw{};
};

}  // namespace

void CPendrelConduit::HoldBack(std::uint32_t recordId)
{
    if (recordId != 0 && !IsHeldBack(recordId))
        m_HeldBack.push_back(recordId);
}

bool CPendrelConduit::IsHeldBack(std::uint32_t recordId) const
{
    return std::find(m_HeldBack.begin(), m_HeldBack.end(), recordId) != m_HeldBack.end();
}

void CPendrelConduit::KeepHeldBack()
{
    FullRecord record(m_PalmDbHandle);
    std::string text;
    for (const std::uint32_t id : m_HeldBack) {
        if (!ReadLiveRecord(&m_SyncManagerLock, &record.raw, id, "CPendrelConduit::KeepHeldBack"))
            continue;
        text += (text.empty() ? "" : ",") + std::to_string(id) + ":" + RecordFingerprint(record.raw);
    }
    KeepHeldBackValue(text);
}

void CPendrelConduit::TakeOverHeldBack()
{
    // A handheld database made in this HotSync holds none of the records.
    if (m_HeldBackLeft.empty() || m_PalmDbCreated)
        return;
    FullRecord record(m_PalmDbHandle);
    const std::string& left = m_HeldBackLeft;
    for (std::size_t at = 0; at < left.size();) {
        const std::size_t comma = std::min(left.find(',', at), left.size());
        const std::string entry = left.substr(at, comma - at);
        at = comma + 1;
        // "ID:fingerprint"; anything else names no record held back.
        const std::size_t colon = entry.find(':');
        if (colon == 0 || colon == std::string::npos || colon + 1 == entry.size() ||
            entry.find_first_not_of("0123456789") != colon)
            continue;
        const unsigned long id = std::strtoul(entry.c_str(), nullptr, 10);
        if (id == 0 || id > 0xFFFFFF)
            continue;
        if (ReadLiveRecord(&m_SyncManagerLock, &record.raw, static_cast<std::uint32_t>(id),
                           "CPendrelConduit::TakeOverHeldBack") &&
            RecordFingerprint(record.raw) == entry.substr(colon + 1)) {
            HoldBack(static_cast<std::uint32_t>(id));
            m_HeldBackTakenOver.push_back(static_cast<std::uint32_t>(id));
        }
    }
}

void CPendrelConduit::ReleaseHeldBack(std::uint32_t recordId)
{
    const auto taken = std::find(m_HeldBackTakenOver.begin(), m_HeldBackTakenOver.end(), recordId);
    if (taken == m_HeldBackTakenOver.end())
        return;
    m_HeldBackTakenOver.erase(taken);
    m_HeldBack.erase(std::remove(m_HeldBack.begin(), m_HeldBack.end(), recordId), m_HeldBack.end());
}

void CPendrelConduit::MarkHeldBackChanged()
{
    if (m_HeldBack.empty())
        return;
    FullRecord record(m_PalmDbHandle);
    for (const std::uint32_t id : m_HeldBack) {
        if (!ReadLiveRecord(&m_SyncManagerLock, &record.raw, id, "CPendrelConduit::MarkHeldBackChanged"))
            continue;
        record.raw.m_Attribs = static_cast<std::uint8_t>((record.raw.m_Attribs & RECATTR_PRIVATE) | RECATTR_DIRTY);
        WritePalmRecord(&record.raw);
    }
}
