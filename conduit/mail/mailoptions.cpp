// The mail conduit's options from the HotSync user's registry key, its log texts for documents
// and the verbose summary, and the signature preference read from the handheld.
#include "mailconduit.h"

#include "settings/registrykey.h"
#include "sync/exceptions.h"
#include "sync/resources.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kPreferenceBufferSize = 24000;

// One line of the verbose summary: a resource format with up to five numbers.
std::string FormatCounts(UINT id, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e)
{
    const std::string format = ResourceText(id);
    if (format.empty())
        return std::string();
    char line[1024];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(line, sizeof line, format.c_str(), a, b, c, d, e);
#pragma GCC diagnostic pop
    return line;
}

}  // namespace

std::string CPendrelMailConduit::UserName() const
{
    return std::string(reinterpret_cast<const char*>(m_SyncProperties + kPropUserName),
                       strnlen(reinterpret_cast<const char*>(m_SyncProperties + kPropUserName),
                               kPropCreator - kPropUserName));
}

void CPendrelMailConduit::ReadMailOptions()
{
    CUserKey user(UserName().c_str(), nullptr);
    CMailOptionsKey mail;
    mail.Open(user.GetKey(), "Mail", KEY_ALL_ACCESS);
    const struct {
        const char* name;
        std::int32_t* value;
    } options[] = {{"SentSaveOption", &SentSaveOption},
                   {"InboxOption", &InboxOption},
                   {"CustomOption", &CustomOption},
                   {"ClearInboxOption", &ClearInboxOption},
                   {"ClearCustomOption", &ClearCustomOption},
                   {"EnableInboxOption", &EnableInboxOption},
                   {"EnableOutboxOption", &EnableOutboxOption},
                   {"EnablePilotDeleteOption", &EnablePilotDeleteOption},
                   {"EnablePendrelDeleteOption", &EnablePendrelDeleteOption},
                   {"EnablePilotDraftsOption", &EnablePilotDraftsOption},
                   {"EnablePendrelDraftsOption", &EnablePendrelDraftsOption},
                   {"EnableCustomOption", &EnableCustomOption},
                   {"EnableSlowSyncOption", &EnableSlowSyncOption}};
    for (const auto& option : options) {
        DWORD value = 0;
        mail.QueryValue(&value, option.name);
        *option.value = static_cast<std::int32_t>(value);
    }
    DWORD range = 0;
    mail.QueryValue(&range, "InboxDateRangeOption");
    InboxDateRangeOption = range;
    // The slow-sync request acts once: it is taken back when this HotSync finishes (see
    // MarkHotSyncFinished), so that one broken before its end leaves the next one slow.
    char folder[REGISTRY_TEXT_SIZE] = {};
    mail.QueryValue(folder, "ViewFolderName", sizeof folder);
    m_ViewFolderName = folder;
    // A HotSync under way is marked until it finishes (see the destructor), so that the next one
    // knows whether this one broke.
    if (user.ValueExists(kSyncUnderWayValue)) {
        DWORD underWay = 0;
        user.QueryValue(&underWay, kSyncUnderWayValue);
        m_PreviousHotSyncBroken = underWay != 0;
    }
    user.SetValue(static_cast<DWORD>(1), kSyncUnderWayValue);
    // A HotSync that was pairing the records again and broke: this one goes on with it.
    if (user.ValueExists(kPairingsLostValue)) {
        DWORD lost = 0;
        user.QueryValue(&lost, kPairingsLostValue);
        m_PairingsLost = lost != 0;
    }
    // The records a broken HotSync held back stay held until a walk takes them again (taken
    // over once the handheld database is open: TakeOverHeldBack).
    if (user.ValueExists(kHeldBackValue)) {
        std::vector<char> text(1u << 20);
        try {
            user.QueryValue(text.data(), kHeldBackValue, static_cast<DWORD>(text.size()));
        } catch (CRegistryError&) {
            text[0] = '\0';  // unreadable: those records are taken as the handheld marks them
        }
        text.back() = '\0';
        m_HeldBackLeft = text.data();
    }
    if (user.ValueExists(kInboxStateNoteValue)) {
        DWORD note = 0;
        user.QueryValue(&note, kInboxStateNoteValue);
        m_RememberedStateNoteId = note;
    }
}

bool CPendrelMailConduit::SetUserValue(const char* name, std::uint32_t value)
{
    try {
        CUserKey user(UserName().c_str(), nullptr);
        user.SetValue(static_cast<DWORD>(value), name);
        return true;
    } catch (CRegistryError&) {
        return false;
    }
}

void CPendrelMailConduit::KeepHeldBackValue(const std::string& text)
{
    try {
        CUserKey user(UserName().c_str(), nullptr);
        user.SetValue(text.c_str(), kHeldBackValue);
    } catch (CRegistryError&) {
        // Not kept: a HotSync broken before the marks are set again leaves those records to be
        // taken as the handheld marks them.
    }
}

void CPendrelMailConduit::MarkHotSyncFinished()
{
    // Left marked when it cannot be written: the next HotSync only matches by content once more
    // than it needs to.
    if (!m_HotSyncFinished)
        return;
    if (EnableSlowSyncOption) {
        try {
            CUserKey user(UserName().c_str(), nullptr);
            CMailOptionsKey mail;
            mail.Open(user.GetKey(), "Mail", KEY_ALL_ACCESS);
            mail.SetValue(static_cast<DWORD>(0), "EnableSlowSyncOption");
        } catch (CRegistryError&) {
            // Kept: the next HotSync is slow once more than asked.
        }
    }
    // A pairing dropped in this HotSync (it could not be read) leaves the next one pairing again.
    if (m_PairingsLost && !m_PairingsToMend)
        SetUserValue(kPairingsLostValue, 0);
    SetUserValue(kSyncUnderWayValue, 0);
}

void CPendrelMailConduit::MarkPairingsToMend()
{
    if (!m_PairingsToMend && !m_PairingsLost)
        SetUserValue(kPairingsLostValue, 1);
    m_PairingsToMend = true;
}

void CPendrelMailConduit::MarkPairingsLost()
{
    // Kept before the pairings go, so that a HotSync broken before its end leaves the next one
    // knowing; not kept, the next HotSync only pairs by content what a slow one would.
    if (!m_PairingsLost)
        SetUserValue(kPairingsLostValue, 1);
    m_PairingsLost = true;
}

std::string CPendrelMailConduit::GetDocumentDescription(WYDocument* document)
{
    std::string text;
    if (!document)
        return text;
    // A damaged message (a subject stored as a number, a sender of a type no text reads as) is
    // described all the same: an item that cannot be read counts as missing.
    auto first = [&](const char* name, std::string* value) {
        try {
            return GetFirstTextValue(document, name, value);
        } catch (unsigned long) {
            return false;
        }
    };
    std::string value;
    if (first("Subject", &value))
        text += ResourceText(4119) + LogQuote(value);
    else
        text += ResourceText(4070);
    if (first("From", &value)) {
        std::string shown = value;
        try {
            WYString shortName;
            if (m_Session && !value.empty() && m_Session->AbbreviateName(WYString(value.c_str()), &shortName) == 0)
                shown = TextOf(shortName);
        } catch (unsigned long) {
            // No hierarchical name: shown as written.
        }
        text += ResourceText(4137) + LogQuote(shown);
    } else {
        text += ResourceText(4138);
    }
    return text;
}

void CPendrelMailConduit::ReadAppPreferenceText()
{
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kPreferenceBufferSize]());
    AppPreferenceRequest request{};
    std::memcpy(&request.m_Creator, m_SyncProperties + kPropCreator, sizeof request.m_Creator);
    request.m_PrefId = 3;
    request.m_Version = 0xFFFF;
    request.m_Backup = 1;
    request.m_TotalBytes = kPreferenceBufferSize;
    request.m_pBytes = buffer.get();
    EnterCriticalSection(&m_SyncManagerLock);
    const SYNC_STATUS status = SyncReadAppPreference(&request);
    LeaveCriticalSection(&m_SyncManagerLock);
    if (status != 0)
        return;
    // The preference is read within the buffer even when it lacks its terminator.
    const std::size_t length =
        strnlen(reinterpret_cast<const char*>(buffer.get()),
                std::min<std::size_t>(kPreferenceBufferSize, request.m_PrefSize ? request.m_PrefSize : kPreferenceBufferSize));
    m_SignatureText = ResourceText(4025) + std::string(reinterpret_cast<const char*>(buffer.get()), length);
}

void CPendrelMailConduit::WriteVerboseSummary()
{
    // What moved each way: from the handheld to the desktop, then from the desktop to the handheld.
    LogLine(FormatCounts(4023, m_SentCount, m_DraftSavedCount, m_DesktopUpdatedCount, m_TrashFiledCount,
                         m_DesktopDeletedCount),
            -1);
    LogLine(FormatCounts(4024, m_HandheldAddedCount, m_HandheldUpdatedCount, m_MatchedCount, m_DeletedMovedCount,
                         m_HandheldDeletedCount),
            -1);
}
