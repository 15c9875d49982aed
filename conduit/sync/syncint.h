// Helpers shared by the files of the generic synchronisation object.
#pragma once

#include "conduit.h"

#include <cstdint>
#include <cstring>

// Fields of the sync-properties block, read and written by byte position.
inline std::uint32_t ReadProperty32(const std::uint8_t* block, std::uint32_t offset)
{
    std::uint32_t value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

inline void WriteProperty32(std::uint8_t* block, std::uint32_t offset, std::uint32_t value)
{
    std::memcpy(block + offset, &value, sizeof value);
}

// Whether a mapped document changed since its mapping document last recorded it: its originator
// sequence number or time is later than the stored ones.
bool MappedDocumentChanged(WYDocument* mapDocument, WYDocument* document);
// Writes the sequence number and time of the desktop document's originator ID into the mapping
// document (not saved); the library's status is thrown.
void SetSequenceItems(WYDocument* mapDocument, WYDocument* document);
// Element 0 of a document's text item; empty when the list is.
std::string FirstText(WYDocument* document, const char* name);
// The universal ID of the document a pairing names ("PdaNoteRef": two bytes, then the ID);
// zeros when the item is missing. Throws the library's status.
UNIVERSALNOTEID PairedUniversalId(WYDocument* mapDocument);

// The value of a hex digit (either case), or -1.
inline int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char lower = static_cast<char>(c | 0x20);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// FNV-1a over bytes added in turn: the short fingerprint by which the conduit knows a record's
// content again in a later HotSync.
class Fingerprint {
public:
    void Add(const void* bytes, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i) {
            m_Hash ^= static_cast<const unsigned char*>(bytes)[i];
            m_Hash *= 0x100000001b3ULL;
        }
    }
    std::uint64_t Value() const { return m_Hash; }

private:
    std::uint64_t m_Hash = 0xcbf29ce484222325ULL;
};

// The note map key of a universal ID: its four words as upper-case hex, each half upper word
// first.
std::string NoteMapKey(const UNIVERSALNOTEID& unid);

// A text field of the sync-properties block, read no further than its slot.
std::string ReadPropertyText(const std::uint8_t* block, std::uint32_t offset, std::uint32_t slot);

// Calls a Sync Manager function under the conduit's lock; the status comes back after the lock
// is left.
template <typename Call>
SYNC_STATUS CallLocked(CRITICAL_SECTION* lock, Call call)
{
    EnterCriticalSection(lock);
    const SYNC_STATUS status = call();
    LeaveCriticalSection(lock);
    return status;
}
