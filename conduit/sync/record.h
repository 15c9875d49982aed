// Record images: what the synchronisation engine compares instead of handheld records and
// desktop documents. The generic image carries the record ID, attribute byte, category and the
// masks of the last comparison; the helpers compare and cut texts for any kind of record.
#pragma once

#include <cstdint>
#include <string>

// Field bits shared by the difference, truncated, lossy and result masks.
enum : std::uint32_t {
    FIELD_RESERVED2 = 0x1,
    FIELD_CATEGORY_NAME = 0x2,
    FIELD_PRIVATE = 0x4,
    FIELD_PRIORITY = 0x100,
    FIELD_DELIVERY_REPORT = 0x200,
    FIELD_RETURN_RECEIPT = 0x400,
    FIELD_MAIL_CATEGORY = 0x800,
    FIELD_SUBJECT = 0x1000,
    FIELD_FROM = 0x2000,
    FIELD_TO = 0x4000,
    FIELD_CC = 0x8000,
    FIELD_BCC = 0x10000,
    FIELD_REPLY_TO = 0x20000,
    FIELD_SENT_TO = 0x40000,
    FIELD_BODY = 0x80000,
};

// Bits of a handheld record's attribute byte.
enum : std::uint8_t {
    RECATTR_DELETED = 0x80,
    RECATTR_DIRTY = 0x40,
    RECATTR_PRIVATE = 0x10,
    RECATTR_ARCHIVED = 0x08,
};

struct CategoryTable;
struct RawRecord;

class CBriscaRecord {
public:
    CBriscaRecord();
    // The generic part of a handheld record; the category name comes from the table when given.
    CBriscaRecord(const RawRecord& raw, const CategoryTable* categories);
    CBriscaRecord(const CBriscaRecord&) = delete;
    CBriscaRecord& operator=(const CBriscaRecord&) = delete;
    virtual ~CBriscaRecord();

    virtual std::string GetDescription();
    virtual void ClearLossyFields();
    // Compares this desktop image with the handheld image: 0 equal, 1 ordinary differences,
    // 2 differences that cannot simply be copied over. Only the subclasses compare.
    virtual int CompareToHandheldRecord(CBriscaRecord* other);
    // Keeps at most 15 characters of the category name, marking it truncated when cut.
    virtual void LimitCategoryName();

    void CompareCommonFields(const CBriscaRecord* other, int compareCategoryNames, int compareReserved);
    int GetCompareResult();
    bool HasOrdinaryDifference() const;
    bool IsDeleted() const { return (m_Attributes & RECATTR_DELETED) != 0; }

    std::int16_t m_CategoryIndex = 0;
    std::uint8_t m_Attributes = 0;
    std::uint32_t m_SyncFlags = 0;
    std::uint32_t m_Reserved1 = 0;
    std::uint32_t m_Reserved2 = 0;
    std::string m_CategoryName;
    std::uint32_t m_RecordId = 0;
    std::uint32_t m_DifferenceMask = 0xFFFFFFFFu;
    std::uint32_t m_TruncatedMask = 0;
    std::uint32_t m_LossyMask = 0;
    std::uint32_t m_ResultMask = 0xFFFFFFFFu;
    std::uint32_t m_NoteId = 0;
};

// 1 without an image; else whether the last comparison's result shares a bit with the mask.
bool HasDifference(const CBriscaRecord* image, std::uint32_t mask);
// Byte-for-byte equality; with the flag, a null text equals an empty one.
bool TextsEqual(const char* a, const char* b, int nullMatchesEmpty);
// Cuts the text to its first `maximum` bytes (never inside a multibyte character); true when cut.
bool TruncateText(char* text, std::size_t maximum);
// The length of the longest prefix of the text of at most `maximum` bytes that ends on a
// character boundary.
std::size_t CharacterBoundary(const char* text, std::size_t length, std::size_t maximum);
// What the HotSync log quotes of a message's text (a subject, a sender): its first 200 bytes at
// most, cut at a character boundary and followed by "..." when longer.
std::string LogQuote(const std::string& text);
