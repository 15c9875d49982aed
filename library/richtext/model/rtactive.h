// The stored parts of an active object: the active-object data after its hotspot-begin record,
// its parameter records and its internal link records, with the bodies that hold them in memory.
#pragma once

#include "wyrtactive.h"
#include "wyrtint.h"

#include <string>
#include <vector>

namespace wy {

// The active-object data (structure _CDACTIVEOBJECT, 52 bytes), as stored (little-endian).
#pragma pack(push, 1)
struct ActiveObjectData {
    WORD first;
    WORD objectType;
    DWORD objectFlags;
    BYTE widthUnit;
    BYTE heightUnit;
    DWORD width;
    DWORD height;
    WORD uninterpreted[3];
    WORD urlLength;
    WORD codeBaseLength;
    WORD classNameLength;
    WORD objectNameLength;
    WORD linkCount;
    WORD parameterCount;
    BYTE reserved[16];
};
// A parameter record's fixed part (structure _CDACTIVEOBJECTPARAM, 6 bytes).
struct ActiveObjectParameterHeader {
    WORD textLength;
    WORD formulaLength;
    WORD third;
};
// An internal link record's fixed part (structure _CDACTIVEOBJECTLINK, 8 bytes).
struct ActiveObjectLinkHeader {
    WORD nameLength;
    WORD second;
    DWORD third;
};
// The active-object record's fixed part (structure _CDALTTEXT, 12 bytes).
struct AlternateTextHeader {
    WORD signature;
    WORD length;
    WORD textLength;
    WORD second;
    DWORD third;
};
#pragma pack(pop)
static_assert(sizeof(ActiveObjectData) == 52, "the active-object data are 52 bytes");

// Reads bytes of a record held in memory; every read past the end fails with 0xC000009D.
class RecordReader {
public:
    RecordReader(const std::string& bytes, std::size_t offset) : Bytes(bytes), Offset(offset) {}
    bool take(void* out, std::size_t count);
    bool take(std::string* out, std::size_t count);
    std::size_t offset() const { return Offset; }

private:
    const std::string& Bytes;
    std::size_t Offset;
};

// One internal link: a name and two fields kept as read.
struct ActiveObjectInternalLink {
    ActiveObjectLinkHeader header{};
    std::string name;
    unsigned long size() const { return ODSLength(_CDACTIVEOBJECTLINK) + static_cast<unsigned long>(name.size()); }
};

// The internal links of an active object, in list order.
class ActiveObjectInternalLinks {
public:
    unsigned long count() const { return static_cast<unsigned long>(Links.size()); }
    const ActiveObjectInternalLink& operator[](unsigned long index) const;
    // Index of the first link of the name (exact comparison), or -1.
    long find(const WYString& name) const;
    unsigned long append(const ActiveObjectInternalLink& link);
    unsigned long insert(unsigned long index, const ActiveObjectInternalLink& link);
    unsigned long remove(unsigned long index, unsigned long n);
    unsigned long size() const;
    // Reads count stored links (0xC000009D for a record that ends too soon).
    unsigned long read(RecordReader* reader, unsigned long count);
    void write(std::string* out) const;
    void clear() { Links.clear(); }

private:
    std::vector<ActiveObjectInternalLink> Links;
};

// Text of a record's bytes (an empty text is the null string).
WYString TextOfBytes(const std::string& bytes);
std::string BytesOfText(const WYString& text);

}  // namespace wy

class WYActiveObjectParameterBody : public WYBody {
public:
    WYActiveObjectParameterBody() = default;
    WYActiveObjectParameterBody(const WYActiveObjectParameterBody& other);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYACTIVEOBJECTPARAMETERBODY; }
    bool IsNamed() const { return Header.textLength != 0; }
    // Whether the stored record reads back as this parameter: a text value's name holds no "="
    // (the first "=" of the stored text ends the name), a formula value has code.
    static bool NameReadsBack(const std::string& name, bool formula) { return formula || name.find('=') == std::string::npos; }
    bool ReadsBack() const;
    unsigned long GetSize() const;
    // Reads one stored parameter (0xC000009D for a record that ends too soon or a text value
    // without "=").
    unsigned long Read(wy::RecordReader* reader);
    // Appends the stored record; an unnamed parameter throws 0xC000001F.
    void Write(std::string* out) const;

    wy::ActiveObjectParameterHeader Header{};
    std::string Name;
    int IsFormula = 0;
    std::string Value;
    WYFormula Formula;
};

class WYActiveObjectParametersBody : public WYBody {
public:
    WYActiveObjectParametersBody() = default;
    WYActiveObjectParametersBody(const WYActiveObjectParametersBody& other);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYACTIVEOBJECTPARAMETERSBODY; }
    unsigned long GetSize() const;
    unsigned long Read(wy::RecordReader* reader, unsigned long count);
    void Write(std::string* out) const;

    // Held by value in a struct: the handle class is not destroyed through a pointer to it.
    struct Held {
        WYActiveObjectParameter parameter;
    };
    // Whether the parameter's stored record reads back as it is (one that does not goes in no
    // list).
    static bool ReadsBack(const Held& item);
    std::vector<Held> Items;
};
