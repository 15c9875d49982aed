// The internal links of an active object as plain objects: one link (a name and two fields kept
// as read) read from and written to a record at an offset, and the list of them that grows in
// steps of ten.
#include "rtkinds.h"
#include "rtobjects.h"

namespace {

// Room for n links: the next multiple of ten above n.
unsigned long capacityFor(unsigned long n) { return (n / 10) * 10 + 10; }

}  // namespace

// ---- One link ---------------------------------------------------------------------------------------

WYActiveObjectInternalLink::WYActiveObjectInternalLink() = default;

WYActiveObjectInternalLink::WYActiveObjectInternalLink(const WYString& name) { SetName(name); }

WYActiveObjectInternalLink::WYActiveObjectInternalLink(const WYActiveObjectInternalLink& other)
    : WYPendrelClass(other), NameLength(other.NameLength), Second(other.Second), Third(other.Third), Name(other.Name) {}

// Reads the fixed header at offset, then the header.nameLength bytes that follow it directly. A
// null body or a failed read is thrown, as a constructor has no status to return. next is set only
// after both reads succeed, to the first byte after the name.
WYActiveObjectInternalLink::WYActiveObjectInternalLink(unsigned long offset, WYRTObjectBody* body, unsigned long* next) {
    if (!body) wy::Throw(WYERR_NULL_POINTER);
    wy::ActiveObjectLinkHeader header{};
    unsigned long status = body->ReadODS(_CDACTIVEOBJECTLINK, &header, offset);
    if (status) wy::Throw(status);
    offset += ODSLength(_CDACTIVEOBJECTLINK);
    std::string name(header.nameLength, '\0');
    // A zero name length is valid: the record then ends with its header and nothing more is read.
    if (!name.empty()) {
        status = body->Read(static_cast<unsigned long>(name.size()), &name[0], offset);
        if (status) wy::Throw(status);
        offset += static_cast<unsigned long>(name.size());
    }
    NameLength = header.nameLength;
    Second = header.second;
    Third = header.third;
    Name = wy::TextOfBytes(name);
    if (next) *next = offset;
}

WYActiveObjectInternalLink::~WYActiveObjectInternalLink() = default;

WYActiveObjectInternalLink& WYActiveObjectInternalLink::operator=(const WYActiveObjectInternalLink& other) {
    if (this == &other) return *this;
    NameLength = other.NameLength;
    Second = other.Second;
    Third = other.Third;
    Name = other.Name;
    return *this;
}

WYCLASSID WYActiveObjectInternalLink::GetClassID() const { return WYCLASSID_WYACTIVEOBJECTINTERNALLINK; }

WYString WYActiveObjectInternalLink::GetName() const { return Name; }

// The length counts the bytes that BytesOfText makes, not characters. The test comes before either
// field changes, so a refused name leaves the old one in place: 65535 bytes pass, 65536 do not.
unsigned long WYActiveObjectInternalLink::SetName(const WYString& name) {
    const std::string bytes = wy::BytesOfText(name);
    // The stored length is a 16-bit field: a longer name could not be read back.
    if (bytes.size() > 0xFFFF) return wy::Report(WYERR_OUT_OF_RANGE);
    // Name and NameLength must change together: Write takes NameLength bytes from the encoded
    // Name, and GetSize counts by NameLength alone.
    Name = name;
    NameLength = static_cast<unsigned short>(bytes.size());
    return 0;
}

unsigned long WYActiveObjectInternalLink::GetSize() const { return ODSLength(_CDACTIVEOBJECTLINK) + NameLength; }

// Lays out header and name in the order the reading constructor expects, and on success ends
// GetSize() bytes after offset. On failure next is left alone, though the header may already be
// written.
unsigned long WYActiveObjectInternalLink::Write(unsigned long offset, WYRTObjectBody* body, unsigned long* next) const {
    if (!body) return wy::Report(WYERR_NULL_POINTER);
    const wy::ActiveObjectLinkHeader header{NameLength, Second, Third};
    unsigned long status = body->WriteODS(_CDACTIVEOBJECTLINK, &header, offset, 0);
    if (status) return status;
    offset += ODSLength(_CDACTIVEOBJECTLINK);
    if (NameLength) {
        const std::string bytes = wy::BytesOfText(Name);
        status = body->Write(NameLength, bytes.data(), offset, 0);
        if (status) return status;
        offset += NameLength;
    }
    if (next) *next = offset;
    return 0;
}

// ---- The list ---------------------------------------------------------------------------------------

WYActiveObjectInternalLinks::WYActiveObjectInternalLinks() {
    if (Resize(0, 0)) wy::Throw(WYERR_NO_MEMORY);
}

WYActiveObjectInternalLinks::WYActiveObjectInternalLinks(const WYActiveObjectInternalLinks& other) : WYPendrelClass(other) {
    *this = other;
}

WYActiveObjectInternalLinks::WYActiveObjectInternalLinks(unsigned long offset, WYActiveObjectBody* body, unsigned long* next) {
    if (!body) wy::Throw(WYERR_NULL_POINTER);
    const unsigned long count = body->Data.linkCount;
    // Resize with keep 0 makes the room but leaves Count at 0; Count is set only after the last
    // link is read. Ten links get room for twenty.
    if (Resize(count, 0)) wy::Throw(WYERR_NO_MEMORY);
    // Names differ in length, so each link reports where the next record begins. The start is
    // passed by value, so the same variable can receive the new offset.
    for (unsigned long i = 0; i < count; ++i) Links[i] = WYActiveObjectInternalLink(offset, body, &offset);
    Count = count;
    if (next) *next = offset;
}

WYActiveObjectInternalLinks::~WYActiveObjectInternalLinks() { delete[] Links; }

// The copy is complete before the old array is freed, so running out of memory leaves this list as
// it was. Room follows from the other list's Count, not its Capacity: 12 links give 20.
WYActiveObjectInternalLinks& WYActiveObjectInternalLinks::operator=(const WYActiveObjectInternalLinks& other) {
    if (this == &other) return *this;
    auto* links = new (std::nothrow) WYActiveObjectInternalLink[capacityFor(other.Count)];
    if (!links) wy::Throw(WYERR_NO_MEMORY);
    for (unsigned long i = 0; i < other.Count; ++i) links[i] = other.Links[i];
    delete[] Links;
    Links = links;
    Count = other.Count;
    Capacity = capacityFor(other.Count);
    return *this;
}

WYCLASSID WYActiveObjectInternalLinks::GetClassID() const { return WYCLASSID_WYACTIVEOBJECTINTERNALLINKS; }

// Leaves an empty list that can be filled again: with Capacity 0 the next Insert finds 1 >= 0 and
// allocates ten places.
unsigned long WYActiveObjectInternalLinks::Close() {
    delete[] Links;
    Links = nullptr;
    Count = 0;
    Capacity = 0;
    return 0;
}

// Moves the first keep links to a new array and drops the rest; a keep above Count is cut to
// Count. Resize(25, 12) on 12 links gives room for 30 and Count 12. The old array is freed, so
// references from operator[] no longer hold.
unsigned long WYActiveObjectInternalLinks::Resize(unsigned long n, unsigned long keep) {
    const unsigned long capacity = capacityFor(n);
    auto* links = new (std::nothrow) WYActiveObjectInternalLink[capacity];
    if (!links) return wy::Report(WYERR_NO_MEMORY);
    for (unsigned long i = 0; i < keep && i < Count; ++i) links[i] = Links[i];
    delete[] Links;
    Links = links;
    Count = keep < Count ? keep : Count;
    Capacity = capacity;
    return 0;
}

// The reference is to the stored link, so a caller can change it in place even through a const
// list.
WYActiveObjectInternalLink& WYActiveObjectInternalLinks::operator[](unsigned long index) const {
    if (index >= Count) wy::Throw(WYERR_SUBSCRIPT);
    return Links[index];
}

unsigned long WYActiveObjectInternalLinks::GetSize() const {
    unsigned long total = 0;
    for (unsigned long i = 0; i < Count; ++i) total += Links[i].GetSize();
    return total;
}

// The links are written end to end with no count; the reader takes that from Data.linkCount. A
// failure stops the loop with the earlier links already written and next not set.
unsigned long WYActiveObjectInternalLinks::Write(unsigned long offset, WYRTObjectBody* body, unsigned long* next) const {
    for (unsigned long i = 0; i < Count; ++i) {
        const unsigned long status = Links[i].Write(offset, body, &offset);
        if (status) return status;
    }
    if (next) *next = offset;
    return 0;
}

// Gives the first match, or -1. Insert does not refuse a repeated name, so later links may bear
// the same one.
long WYActiveObjectInternalLinks::Find(const WYString& name) const {
    for (unsigned long i = 0; i < Count; ++i)
        if (WYStringCompare(Links[i].GetName(), name, 0) == 0) return static_cast<long>(i);
    return -1;
}

unsigned long WYActiveObjectInternalLinks::Append(const WYActiveObjectInternalLink& link) { return Insert(Count, link); }

unsigned long WYActiveObjectInternalLinks::Insert(unsigned long index, const WYActiveObjectInternalLink& link) {
    if (index > Count) return wy::Report(WYERR_SUBSCRIPT);
    // Grows one place early, so a place stays free after the insertion: the ninth link fits in
    // ten, the tenth moves the list to twenty.
    if (Count + 1 >= Capacity) {
        const unsigned long status = Resize(Count + 1, Count);
        if (status) return status;
    }
    // Runs from the end down so that no link is overwritten before it has moved. With Count 4 and
    // index 1, links 3, 2 and 1 go to 4, 3 and 2.
    for (unsigned long i = Count; i > index; --i) Links[i] = Links[i - 1];
    Links[index] = link;
    ++Count;
    return 0;
}

unsigned long WYActiveObjectInternalLinks::Delete(unsigned long index, unsigned long n) {
    if (index >= Count) return wy::Report(WYERR_SUBSCRIPT);
    // Compared by subtraction, as index + n could wrap round. With 5 links and index 3, n may be
    // at most 2.
    if (n > Count - index) return wy::Report(WYERR_OUT_OF_RANGE);
    for (unsigned long i = index; i + n < Count; ++i) Links[i] = Links[i + n];
    // The places left over at the end are reset so they do not hold on to old names. Deleting 2 of
    // 5 at index 1 moves links 3 and 4 to 1 and 2, then resets 3 and 4.
    for (unsigned long i = Count - n; i < Count; ++i) Links[i] = WYActiveObjectInternalLink();
    Count -= n;
    return 0;
}
