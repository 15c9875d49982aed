// The mail conduit's object: its names and the hooks of the mail passes.
#include "mailconduit.h"

#include "mailrecord.h"
#include "sync/exceptions.h"
#include "sync/resources.h"

#include <cstring>
#include <iterator>

CPendrelMailLink::~CPendrelMailLink() = default;

void CPendrelMailLink::ConvertToPalm(CBriscaRecord* image, RawRecord* raw, CategoryTable* categories)
{
    try {
        if (raw->m_pBytes)
            std::memset(raw->m_pBytes, 0, raw->m_TotalBytes);
        raw->m_RecSize = 0;
        CAlmLink::ConvertToPalm(image, raw, categories);
        auto* mail = dynamic_cast<CBriscaMailRecord*>(image);
        if (image->IsDeleted() || !mail)
            return;
        const std::int32_t category = mail->m_MailCategory;
        raw->m_CatId = static_cast<std::int16_t>(
            (category == MAILCAT_DELETED || category == MAILCAT_FILED || category == MAILCAT_DRAFT) ? category : 0);
        const std::uint32_t size = PackMailRecord(mail, raw);
        if (size == 0)
            throw CBriscaInternalException(1, "The handheld record's buffer cannot hold a mail record.",
                                           "CPendrelMailLink::ConvertToPalm", 1, 0);
        raw->m_Attribs = 0;
        raw->m_RecSize = size;
        raw->m_TotalBytes = static_cast<std::uint16_t>(size);
    } catch (CBriscaException& failure) {
        failure.AddTrace("CPendrelMailLink::ConvertToPalm", 10);
        throw;
    }
}

CPendrelMailConduit::CPendrelMailConduit(std::uint8_t* syncProperties)
    : CPendrelConduit(syncProperties, 24000, "PendrelMailSync")
{
    auto* link = new CPendrelMailLink;
    m_Link = link;
    m_UnreadDocuments = new WYDocumentArray;
    link->m_UnreadList = m_UnreadDocuments;
    ReadMailOptions();
    link->m_CustomFolderCategory = CustomOption == 1 ? MAILCAT_FILED : MAILCAT_INBOX;
    m_DuplicateNoteIds = new CIdList;
}

std::string CPendrelMailConduit::RecordContentKey(const RawRecord& raw)
{
    std::string key = CPendrelConduit::RecordContentKey(raw);
    if (key.size() > 1 + 4)
        key[1 + 4] = static_cast<char>(key[1 + 4] & ~MAILFLAG_READ);
    return key;
}

CPendrelMailConduit::~CPendrelMailConduit()
{
    MarkHotSyncFinished();
    delete m_DuplicateNoteIds;
    DeleteHandle(m_UnreadDocuments);
    // Closed before the mail database closes.
    m_MailFolders.reset();
}

std::string CPendrelMailConduit::GetPalmDBName() { return "MailDB"; }

namespace {

// The Mail application's block after the categories, as the handheld's Mail format lays it out:
// the category block's last unique ID and pad byte, two reserved bytes, the dirty bits (2 bytes),
// the sort order (1), a reserved byte, the unsent message's record ID (4), the signature's offset
// from the block's start (2), then the signature (empty: its terminating zero). All zero but the
// last unique ID and the offset.
constexpr std::uint32_t kMailUnsentAt = kStandardCategoryBlockSize + 6;
constexpr std::uint32_t kMailSignatureOffsetAt = kMailUnsentAt + 4;
constexpr std::uint32_t kMailSignatureAt = kMailSignatureOffsetAt + 2;
constexpr std::uint32_t kMailAppInfoSize = kMailSignatureAt + 1;
const char* const kMailCategoryNames[] = {"Inbox", "Outbox", "Deleted", "Filed", "Draft"};

// Writes the Mail fields after the category block's last unique ID and pad byte.
void PutMailFields(AppInfoRecord* block)
{
    std::memset(block->m_pBytes + kStandardCategoryBlockSize, 0, kMailAppInfoSize - kStandardCategoryBlockSize);
    block->m_pBytes[kMailSignatureOffsetAt] = static_cast<std::uint8_t>(kMailSignatureAt >> 8);
    block->m_pBytes[kMailSignatureOffsetAt + 1] = static_cast<std::uint8_t>(kMailSignatureAt & 0xFF);
    block->m_BytesRead = kMailAppInfoSize;
}

// Earlier versions of the conduit wrote the Mail fields two bytes short of that layout: the
// signature's offset (286) two bytes before its place, where the unsent message's ID ends, and
// zeros elsewhere. A block that holds exactly that after the category block (no handheld writes
// such a block: its offset would point into the categories) has its Mail fields written again.
bool IsEarlierMailBlock(const AppInfoRecord& block)
{
    constexpr std::uint32_t kEarlierSignatureAt = kStandardCategoryBlockSize + 10;
    constexpr std::uint32_t kEarlierOffsetAt = kEarlierSignatureAt - 2;
    if (block.m_BytesRead != kEarlierSignatureAt + 3)
        return false;
    for (std::uint32_t at = kStandardCategoryBlockSize; at < block.m_BytesRead; ++at) {
        const std::uint8_t expected = at == kEarlierOffsetAt       ? static_cast<std::uint8_t>(kEarlierSignatureAt >> 8)
                                      : at == kEarlierOffsetAt + 1 ? static_cast<std::uint8_t>(kEarlierSignatureAt & 0xFF)
                                                                   : 0;
        if (block.m_pBytes[at] != expected)
            return false;
    }
    return true;
}

}  // namespace

void CPendrelMailConduit::GetRemoteCategories()
{
    CPendrelConduit::GetRemoteCategories();
    if (m_AppInfo.m_BytesRead >= kCategoryBlockSize) {
        if (IsEarlierMailBlock(m_AppInfo))
            PutMailFields(&m_AppInfo);
        return;
    }
    for (std::size_t i = 0; i < std::size(kMailCategoryNames); ++i) {
        m_CategoryNames->names[i] = kMailCategoryNames[i];
        m_CategoryNames->ids[i] = static_cast<std::int16_t>(i);
    }
    // Written at once, so that its room on the handheld is taken before the records can fill
    // it; the end of the HotSync writes it again (the same bytes, unless a category changed).
    SetRemoteCategories();
}

void CPendrelMailConduit::SetRemoteCategories()
{
    if (m_AppInfo.m_pBytes && m_AppInfo.m_BytesRead < kStandardCategoryBlockSize &&
        m_AppInfo.m_TotalBytes >= kMailAppInfoSize) {
        m_AppInfo.m_pBytes[kCategoryBlockSize] = static_cast<std::uint8_t>(std::size(kMailCategoryNames) - 1);
        m_AppInfo.m_pBytes[kCategoryBlockSize + 1] = 0;
        PutMailFields(&m_AppInfo);
    }
    CPendrelConduit::SetRemoteCategories();
}

void CPendrelMailConduit::GetConduitDisplayName(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    const std::string name = ResourceText(res::kConduitName);
    std::strncpy(buffer, name.c_str(), static_cast<std::size_t>(size) - 1);
    buffer[size - 1] = '\0';
}

CPendrelConduit* CreateMailConduit(std::uint8_t* syncProperties)
{
    g_CurrentConduit = new CPendrelMailConduit(syncProperties);
    return g_CurrentConduit;
}
