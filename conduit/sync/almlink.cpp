// Category blocks, position maps and the byte helpers of handheld records.
#include "almlink.h"

#include <cstdlib>
#include <cstring>

// Translates between the handheld's byte layouts and the desktop's own values: the category block,
// the position map and single fields of a record, with words stored high byte first. GetCategories
// unpacks the block into a table, ConvertToPalm may add a category to that table while a record is
// packed, and PutCategories writes the table back, so it has to run after the packing for new
// categories to reach the block. The byte helpers share no state; the caller carries the offset
// from one to the next.
CAlmLink::~CAlmLink() = default;

void UnpackCategoryNames(const std::uint8_t* names, std::uint16_t renamedBits, CategoryTable& table)
{
    for (int i = 0; i < 16; ++i) {
        const char* slot = reinterpret_cast<const char*>(names + i * kCategoryNameSize);
        // A name may fill its 16 bytes without a terminator; the bound keeps it from running into
        // the next slot.
        table.names[i].assign(slot, strnlen(slot, kCategoryNameSize));
        // The ID byte is sign-extended: 0xFF becomes -1, and PackCategoryNames masks it back to
        // 0xFF.
        table.ids[i] = static_cast<std::int16_t>(static_cast<std::int8_t>(names[kCategoryNamesBytes + i]));
        table.renamed[i] = (renamedBits >> i) & 1u;
    }
}

void PackCategoryNames(std::uint8_t* names, const CategoryTable& table)
{
    std::memset(names, 0, kCategoryNamesBytes + 16);
    for (int i = 0; i < 16; ++i) {
        const std::string& name = table.names[i];
        // At most 15 bytes are copied, so the zeros set above leave a terminator in the slot.
        std::memcpy(names + i * kCategoryNameSize, name.data(), name.size() < 16 ? name.size() : 15);
        names[kCategoryNamesBytes + i] = static_cast<std::uint8_t>(table.ids[i] & 0xFF);
    }
}

void CAlmLink::GetCategories(const AppInfoRecord& record, CategoryTable& table)
{
    // The block takes 2 + 256 + 16 = 274 bytes; with fewer the table stays as it was.
    if (!record.m_pBytes || record.m_TotalBytes < kCategoryBlockSize)
        return;
    std::uint16_t renamed = 0;
    ReadWordBE(&renamed, record.m_pBytes);
    UnpackCategoryNames(record.m_pBytes + 2, renamed, table);
}

void CAlmLink::PutCategories(AppInfoRecord& record, const CategoryTable& table)
{
    if (!record.m_pBytes || record.m_TotalBytes < kCategoryBlockSize)
        return;
    record.m_pBytes[0] = 0;
    record.m_pBytes[1] = 0;
    PackCategoryNames(record.m_pBytes + 2, table);
}

std::uint32_t SwapDword(std::uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

int CAlmLink::ConvertPositionMap(PositionMapRecord& record)
{
    if (!record.m_pBytes || record.m_NumReadIn == 0)
        return 0;
    const std::uint32_t capacity = record.m_TotalBytes / 4;
    // The smaller count wins: a 10-byte buffer holds 2 whole IDs, whatever number was read in. The
    // swap is done in place, so a second call would undo it.
    const std::uint32_t count = record.m_NumReadIn < capacity ? record.m_NumReadIn : capacity;
    for (std::uint32_t i = 0; i < count; ++i)
        record.m_pBytes[i] = SwapDword(record.m_pBytes[i]);
    return 0;
}

void PutByte(std::uint8_t* buffer, std::uint8_t value, std::uint32_t* offset)
{
    buffer[*offset] = value;
    *offset += 1;
}

void PutText(std::uint8_t* buffer, const char* text, std::uint32_t* offset)
{
    if (!text)
        return;
    // No terminator is written: "abc" moves the offset by 3.
    const std::size_t length = std::strlen(text);
    std::memcpy(buffer + *offset, text, length);
    *offset += static_cast<std::uint32_t>(length);
}

void PutWordBE(std::uint8_t* buffer, std::uint16_t value, std::uint32_t* offset)
{
    buffer[*offset] = static_cast<std::uint8_t>(value >> 8);
    buffer[*offset + 1] = static_cast<std::uint8_t>(value & 0xFF);
    *offset += 2;
}

std::uint32_t ReadText(std::uint32_t offset, char** text, const std::uint8_t* buffer)
{
    const char* start = reinterpret_cast<const char*>(buffer + offset);
    const std::size_t length = std::strlen(start);
    *text = nullptr;
    if (length > 0) {
        *text = static_cast<char*>(std::calloc(length + 1, 1));
        if (*text)
            std::memcpy(*text, start, length);
    }
    // The terminator is skipped even for an empty text: "abc" at offset 10 answers 14, an empty
    // one 11.
    return offset + static_cast<std::uint32_t>(length) + 1;
}

std::uint32_t ReadWordBE(std::uint16_t* value, const std::uint8_t* bytes)
{
    *value = static_cast<std::uint16_t>(bytes[0] * 256 + bytes[1]);
    return 2;
}

CBriscaRecord* CAlmLink::MakeRecordFromRaw(const RawRecord& raw, const CategoryTable* categories)
{
    return new CBriscaRecord(raw, categories);
}

// The smallest category ID from 18 upward that no slot of the table holds.
static std::int16_t NewCategoryId(const CategoryTable& table)
{
    std::int16_t candidate = 18;
    for (int slot = 0; slot < 16; ++slot) {
        if (table.ids[slot] == candidate) {
            ++candidate;
            // The IDs are in no order, so a raised candidate is checked from slot 0 again: with 19
            // and 18 in the table the answer is 20.
            slot = -1;
        }
    }
    return candidate;
}

void CAlmLink::ConvertToPalm(CBriscaRecord* image, RawRecord* raw, CategoryTable* categories)
{
    raw->m_RecId = image->m_RecordId;
    raw->m_Attribs = image->m_Attributes;
    if (!categories) {
        raw->m_CatId = 0;
        return;
    }
    if (image->IsDeleted())
        return;
    // Index 0 together with a name asks for a new slot. If none is free the index stays 0.
    if (image->m_CategoryIndex == 0 && !image->m_CategoryName.empty()) {
        for (int slot = 0; slot < 16; ++slot) {
            if (categories->names[slot].empty()) {
                categories->ids[slot] = NewCategoryId(*categories);
                categories->names[slot] = image->m_CategoryName;
                image->m_CategoryIndex = static_cast<std::int16_t>(slot);
                break;
            }
        }
    }
    raw->m_CatId = image->m_CategoryIndex;
}
