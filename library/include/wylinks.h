// wylinks.h - note-link lists: items of type 7 holding links to databases, views and documents.
#ifndef WYLINKS_H
#define WYLINKS_H

#include "wyitem.h"

#include <vector>

// A note-link list: {WORD type 7, WORD count n, n NOTELINKs of 40 bytes}. Its body is a plain
// item body; every change builds the whole new value in new engine memory. A default WYLinks
// has no value (a null list).
class WYAPI WYLinks : public WYItem {
public:
    WYLinks();
    WYLinks(const WYLinks& other);
    // The item must be of type 7 (else 0xC0000021, thrown); a null item throws 0xC000001E.
    WYLinks(const WYItem& item);
    ~WYLinks();
    WYLinks& operator=(const WYLinks& other);
    // A non-null item must be of type 7 (else 0xC0000021, thrown); a null item makes the list
    // null.
    WYLinks& operator=(const WYItem& item);
    WYCLASSID GetClassID() const override;

    unsigned long GetCount() const;
    // A copy of entry index; 0xC000001E (thrown) for a null list, 0xC0000019 past the count.
    NOTELINK operator[](unsigned long index) const;
    unsigned long Append(const NOTELINK& link);
    unsigned long Append(const WYLinks& other);
    WYLinks& operator<<(const NOTELINK& link);
    WYLinks& operator<<(const WYLinks& other);
    unsigned long Insert(unsigned long index, const NOTELINK& link);
    unsigned long Insert(unsigned long index, const WYLinks& other);
    // Removes count entries from index; a list is never emptied this way (0xC0000019).
    unsigned long Delete(unsigned long index, unsigned long count);
    // Removes the entries at the given strictly rising indexes.
    unsigned long Delete(unsigned long count, unsigned long* indexes);
    unsigned long SetValue(const NOTELINK& link);
    unsigned long SetValue(const WYLinks& other);

protected:
    WYLinks(WYItemBody* body);
    WYLinks& operator=(WYItemBody* body);

private:
    // The entries of the value (validated against its size) copied out; status.
    unsigned long ReadEntries(std::vector<NOTELINK>* entries) const;
    // Stores a new value holding the entries; status.
    unsigned long Store(const std::vector<NOTELINK>& entries);
};

#endif
