// The generic record image: construction from a handheld record, the common comparison and the
// text helpers shared by every kind of image.
#include "record.h"

#include "almlink.h"
#include "syncmgr.h"
#include "win32process.h"

#include <cstring>
#include <strings.h>

CBriscaRecord::CBriscaRecord() = default;

CBriscaRecord::CBriscaRecord(const RawRecord& raw, const CategoryTable* categories)
    : m_Attributes(raw.m_Attribs), m_RecordId(raw.m_RecId)
{
    // Without a table the category index and name keep their defaults, 0 and empty, whatever
    // category the record carries.
    if (!categories)
        return;
    m_CategoryIndex = raw.m_CatId;
    // An index outside the table names no category: the record stays in the unnamed first one.
    if (m_CategoryIndex < 0 || m_CategoryIndex > 15)
        m_CategoryIndex = 0;
    if (m_CategoryIndex != 0)
        m_CategoryName = categories->names[m_CategoryIndex];
}

CBriscaRecord::~CBriscaRecord() = default;

std::string CBriscaRecord::GetDescription() { return std::string(); }

void CBriscaRecord::ClearLossyFields() { m_LossyMask = 0; }

// The base version compares nothing and leaves the masks alone; its 2 puts the pair among those
// that cannot simply be copied over.
int CBriscaRecord::CompareToHandheldRecord(CBriscaRecord*)
{
    OutputDebugString("\n\n!! CBriscaRecord:CompareToHandheldRecord should not be called -- only the subclass versions!");
    return 2;
}

void CBriscaRecord::LimitCategoryName()
{
    if (m_CategoryName.size() > 15) {
        m_CategoryName.resize(CharacterBoundary(m_CategoryName.c_str(), m_CategoryName.size(), 15));
        m_TruncatedMask |= FIELD_CATEGORY_NAME;
    }
}

// Clears the difference mask first, so bits for other fields must be added after this call and
// before GetCompareResult.
void CBriscaRecord::CompareCommonFields(const CBriscaRecord* other, int compareCategoryNames, int compareReserved)
{
    m_DifferenceMask = 0;
    if (compareCategoryNames && strcasecmp(m_CategoryName.c_str(), other->m_CategoryName.c_str()) != 0)
        m_DifferenceMask |= FIELD_CATEGORY_NAME;
    if (compareReserved && m_Reserved2 != other->m_Reserved2)
        m_DifferenceMask |= FIELD_RESERVED2;
    // XOR keeps only the differing bits: 0x50 against 0x40 gives 0x10, the private bit, while a
    // differing dirty or deleted bit is ignored.
    if ((m_Attributes ^ other->m_Attributes) & RECATTR_PRIVATE)
        m_DifferenceMask |= FIELD_PRIVATE;
}

int CBriscaRecord::GetCompareResult()
{
    // HasDifference reads this copy; until it is first made, the all-ones default reports a
    // difference for any nonzero mask.
    m_ResultMask = m_DifferenceMask;
    if (m_DifferenceMask == 0)
        return 0;
    // One truncated or lossy field among the differences is enough for 2: differences 0x1002 with
    // truncated 0x2 give 2, though HasOrdinaryDifference is also true because 0x1000 remains.
    return (m_DifferenceMask & (m_TruncatedMask | m_LossyMask)) ? 2 : 1;
}

bool CBriscaRecord::HasOrdinaryDifference() const
{
    return (m_DifferenceMask & ~(m_TruncatedMask | m_LossyMask)) != 0;
}

bool HasDifference(const CBriscaRecord* image, std::uint32_t mask)
{
    return !image || (image->m_ResultMask & mask) != 0;
}

bool TextsEqual(const char* a, const char* b, int nullMatchesEmpty)
{
    // Also makes two null texts equal whatever the flag says, so exactly one is null in the next
    // test.
    if (a == b)
        return true;
    if (!a || !b)
        return nullMatchesEmpty && (a ? *a : *b) == '\0';
    return std::strcmp(a, b) == 0;
}

std::size_t CharacterBoundary(const char* text, std::size_t length, std::size_t maximum)
{
    if (length <= maximum)
        return length;
    // text[cut] is the first byte dropped. For bytes 61 C3 A9 and maximum 2, A9 is a continuation
    // byte, so the cut moves back to 1.
    std::size_t cut = maximum;
    // Step back over continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

std::string LogQuote(const std::string& text)
{
    constexpr std::size_t kQuoted = 200;
    if (text.size() <= kQuoted)
        return text;
    // The dots come on top of the limit, so the result can reach 203 bytes.
    return text.substr(0, CharacterBoundary(text.c_str(), text.size(), kQuoted)) + "...";
}

bool TruncateText(char* text, std::size_t maximum)
{
    if (!text)
        return false;
    const std::size_t length = std::strlen(text);
    if (length <= maximum)
        return false;
    text[CharacterBoundary(text, length, maximum)] = '\0';
    return true;
}
