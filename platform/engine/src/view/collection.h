// Internal interface of open collections: the handle table of collections and what the entry
// reads, find by key and the full-text search share.
#pragma once

#include "viewindex.h"

#include <algorithm>
#include <unordered_map>

namespace eng {
namespace view {

struct Collection {
    std::shared_ptr<DbFile> viewFile;
    std::shared_ptr<DbFile> entryFile;
    Database entryDb;  // the entry database as its handle had it: its path and the user's rights
    NOTEID viewId = 0;
    OpenResult index;
    std::vector<NOTEID> unread;  // ascending
    // Full-text result: the hits in result order (entry indexes) with their scores.
    bool ftResult = false;
    std::vector<uint32_t> hits;
    std::vector<uint16_t> scores;
    std::unordered_map<uint32_t, std::vector<uint8_t>> categorySummaries;  // by entry index, made when first read
    bool isUnread(NOTEID id) const { return std::binary_search(unread.begin(), unread.end(), id); }
};

// The collection of a handle, or null.
Collection* findCollection(HCOLLECTION handle);
// Opens the index of the collection's view over its entry database (EngCollectionOpen and
// updates), as the user may see it: without entries for one who may not read its documents.
STATUS openVisibleIndex(Collection& c, bool update, bool rebuild, bool noCreate, OpenResult* out);
// Brings the collection up to date (EngCollectionUpdate).
STATUS updateCollection(Collection& c);

}  // namespace view
}  // namespace eng
