// The converter between handheld record images and desktop documents (its mail form comes with
// the mail passes), with the helpers for the handheld's category block and position map.
#pragma once

#include "record.h"
#include "syncmgr.h"

#include <cstdint>
#include <string>

class WYDocument;

// The conduit's category table: 16 slots, each a name, an ID and whether the handheld user
// renamed it. An empty name marks a free slot.
struct CategoryTable {
    std::string names[16];
    std::int16_t ids[16] = {};
    std::int32_t renamed[16] = {};
};

// Sizes of the category block at the start of the handheld database's application-info block.
enum : std::uint32_t {
    kCategoryNameSize = 16,
    kCategoryNamesBytes = 16 * kCategoryNameSize,
    kCategoryBlockSize = 2 + kCategoryNamesBytes + 16,
    // The block as handheld applications keep it: with the last unique ID and a pad byte.
    kStandardCategoryBlockSize = kCategoryBlockSize + 2,
};

class CAlmLink {
public:
    CAlmLink() = default;
    CAlmLink(const CAlmLink&) = delete;
    CAlmLink& operator=(const CAlmLink&) = delete;
    virtual ~CAlmLink();

    // Fills the table from the block read into the record's buffer (nothing without a buffer).
    void GetCategories(const AppInfoRecord& record, CategoryTable& table);
    // Writes the table into the record's buffer, every renamed bit cleared.
    void PutCategories(AppInfoRecord& record, const CategoryTable& table);
    // Puts the IDs of the map into the desktop's byte order; answers 0.
    int ConvertPositionMap(PositionMapRecord& record);
    void SetDatabasePath(const std::string& path) { m_DatabasePath = path; }

    // A new image of the handheld record (generic part only); the caller deletes it.
    virtual CBriscaRecord* MakeRecordFromRaw(const RawRecord& raw, const CategoryTable* categories);
    // The generic part of packing: record ID, attribute byte and category, giving a category
    // name that the handheld does not know yet a free slot of the table.
    virtual void ConvertToPalm(CBriscaRecord* image, RawRecord* raw, CategoryTable* categories);
    // A new image of the desktop document (null: deleted on the desktop), stored in *image before
    // anything can fail; the caller deletes it. The generic link fills only the common part.
    virtual void ConvertFromPendrel(WYDocument* mapDocument, WYDocument* document, CategoryTable* categories,
                                    CBriscaRecord** image, std::int32_t skipChangeDetection);
    // Record ID, sync flags, change against the mapping document's stored sequence, category and
    // private flag of the image.
    void ConvertFromPendrelCommon(WYDocument* mapDocument, WYDocument* document, CategoryTable* categories,
                                  CBriscaRecord* image, std::int32_t skipChangeDetection);

    std::string m_DatabasePath;

private:
    void FillCommon(WYDocument* mapDocument, WYDocument* document, CategoryTable* categories, CBriscaRecord* image,
                    std::int32_t skipChangeDetection);
};

void UnpackCategoryNames(const std::uint8_t* names, std::uint16_t renamedBits, CategoryTable& table);
void PackCategoryNames(std::uint8_t* names, const CategoryTable& table);
std::uint32_t SwapDword(std::uint32_t value);

// Byte helpers of the handheld record layouts; offsets count bytes from the buffer's start.
void PutByte(std::uint8_t* buffer, std::uint8_t value, std::uint32_t* offset);
void PutText(std::uint8_t* buffer, const char* text, std::uint32_t* offset);
void PutWordBE(std::uint8_t* buffer, std::uint16_t value, std::uint32_t* offset);
// The text at the offset (null for an empty one, else a copy the caller frees with free) and
// the offset after its terminator.
std::uint32_t ReadText(std::uint32_t offset, char** text, const std::uint8_t* buffer);
std::uint32_t ReadWordBE(std::uint16_t* value, const std::uint8_t* bytes);
