// Active objects of rich text: the hotspot-begin record read into memory and written back
// whole, the alternate text of the active-object record, copying, and the WYActiveObject
// handle. Every record change is built completely before it replaces the old record, so a
// failure leaves the record as it was.
#include "rthandles.h"
#include "rtkinds.h"
#include "rtlink.h"

#include <cstring>
#include <functional>

// ---- Record readers and texts ------------------------------------------------------------------------

bool wy::RecordReader::take(void* out, std::size_t count) {
    // The first test keeps the subtraction from wrapping when the offset lies past the end.
    // Comparing with the remaining bytes also avoids an overflow in Offset + count: with 20 bytes
    // and an offset of 16, a count of 4 passes and 5 fails. A failed take leaves the offset where
    // it was.
    if (Offset > Bytes.size() || count > Bytes.size() - Offset) return false;
    if (count) std::memcpy(out, Bytes.data() + Offset, count);
    Offset += count;
    return true;
}

bool wy::RecordReader::take(std::string* out, std::size_t count) {
    if (Offset > Bytes.size() || count > Bytes.size() - Offset) return false;
    out->assign(Bytes, Offset, count);
    Offset += count;
    return true;
}

WYString wy::TextOfBytes(const std::string& bytes) {
    // Empty input gives a default-constructed string, so the constructor that takes a pointer and
    // a length is not called with zero bytes.
    if (bytes.empty()) return WYString();
    return WYString(reinterpret_cast<const int*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
}

std::string wy::BytesOfText(const WYString& text) {
    if (text.IsNull() || text.GetBufLength() == 0) return std::string();
    return std::string(text.GetBuf(), text.GetBufLength());
}

// ---- Internal links --------------------------------------------------------------------------------

const wy::ActiveObjectInternalLink& wy::ActiveObjectInternalLinks::operator[](unsigned long index) const {
    // Access by index throws on a bad index, while insert and remove return a status for it.
    if (index >= Links.size()) Throw(WYERR_SUBSCRIPT);
    return Links[index];
}

// Searches from the front and gives the index of the first link whose name compares equal, or -1.
// Names are stored as bytes and turned into a WYString for each comparison.
long wy::ActiveObjectInternalLinks::find(const WYString& name) const {
    for (std::size_t i = 0; i < Links.size(); ++i)
        if (WYStringCompare(TextOfBytes(Links[i].name), name, 0) == 0) return static_cast<long>(i);
    return -1;
}

unsigned long wy::ActiveObjectInternalLinks::append(const ActiveObjectInternalLink& link) {
    return insert(count(), link);
}

unsigned long wy::ActiveObjectInternalLinks::insert(unsigned long index, const ActiveObjectInternalLink& link) {
    // An index equal to the number of links is allowed and appends, which is how append uses this
    // method.
    if (index > Links.size()) return Report(WYERR_SUBSCRIPT);
    Links.insert(Links.begin() + static_cast<long>(index), link);
    return 0;
}

unsigned long wy::ActiveObjectInternalLinks::remove(unsigned long index, unsigned long n) {
    if (index >= Links.size()) return Report(WYERR_SUBSCRIPT);
    // Written as a subtraction so that index + n cannot overflow. With 5 links and index 3,
    // removing 2 is accepted and removing 3 is out of range. The check above guarantees that index
    // is below the number of links.
    if (n > Links.size() - index) return Report(WYERR_OUT_OF_RANGE);
    Links.erase(Links.begin() + static_cast<long>(index), Links.begin() + static_cast<long>(index + n));
    return 0;
}

unsigned long wy::ActiveObjectInternalLinks::size() const {
    // Adds up what each link reports as its size, so the result is not the number of links.
    unsigned long total = 0;
    for (const auto& link : Links) total += link.size();
    return total;
}

unsigned long wy::ActiveObjectInternalLinks::read(RecordReader* reader, unsigned long count) {
    // Links are read into a separate vector and swapped in after the last one succeeds, so a
    // truncated record leaves the old list in place. The reader has still moved past whatever was
    // taken before the failure. A count of zero empties the list.
    std::vector<ActiveObjectInternalLink> links(count);
    for (auto& link : links)
        if (!reader->take(&link.header, sizeof link.header) || !reader->take(&link.name, link.header.nameLength))
            return Report(WYERR_RT_INVALID);
    Links.swap(links);
    return 0;
}

void wy::ActiveObjectInternalLinks::write(std::string* out) const {
    for (const auto& link : Links) {
        ActiveObjectLinkHeader header = link.header;
        // The length is taken from the name itself, on a copy of the header, so a link whose name
        // was changed is still written with a matching length. This is the length that read uses
        // to find the end of the name.
        header.nameLength = static_cast<WORD>(link.name.size());
        out->append(reinterpret_cast<const char*>(&header), sizeof header);
        out->append(link.name);
    }
}

// ---- The body ----------------------------------------------------------------------------------------

namespace {

// Makes an active-object record with no text, its length covering the fixed part alone. The body
// is returned with a reference of its own, because the local handle goes away on return. The
// caller must pass it to holdMade or release it, as SetAlternateText does when filling the record
// fails.
WYRTObjectBody* newAlternateTextRecord() {
    auto* record = new WYRTObjectBody(static_cast<WORD>(0xFFCA));
    const WYRTObject handle = wy::RTAccess::Handle(record);
    const wy::AlternateTextHeader header{0xFFCA, static_cast<WORD>(ODSLength(_CDALTTEXT)), 0, 0, 0};
    const unsigned long status = record->WriteODS(_CDALTTEXT, &header, 0, 0);
    if (status) wy::Throw(status);
    ++record->RefCount;  // handed to the caller's hold
    return record;
}

// Hands a body made with one extra reference to the holder and drops that reference.
void holdMade(wy::HeldRecords& held, WYRTObjectBody* body, std::uint32_t position) {
    held.add(body, position);
    wy::ReleaseReference(body, "wyactobj");
}

}  // namespace

WYActiveObjectBody::WYActiveObjectBody() : WYRTHoldingElementBody(static_cast<WORD>(0xFFAD)) {
    SetType(WYRTTYPE_ACTIVE_OBJECT);
}

WYActiveObjectBody::WYActiveObjectBody(WORD signature) : WYRTHoldingElementBody(signature) {
    SetType(WYRTTYPE_ACTIVE_OBJECT);
    // This sets the header in memory without writing a record. The applet constructor fills in the
    // remaining data and then calls WriteRecord.
    Begin = wy::HotspotBegin{0xFFAD, 0, 15, 9, 0};
    holdMade(HeldObjects, newAlternateTextRecord(), 0);
    // The end record is placed after the children, while the active-object record above goes in at
    // position 0, so that the pair encloses whatever the object holds.
    holdMade(HeldObjects, wy::NewHotspotEnd(0xAE), wy::HeldRecords::kAfterChildren);
}

WYActiveObjectBody::WYActiveObjectBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
    : WYRTHoldingElementBody(signature, memory, offset, length) {
    SetType(WYRTTYPE_ACTIVE_OBJECT);
    try {
        // A record that cannot be parsed does not make construction fail. The status is kept, and
        // reading the alternate text or changing the object later returns it, so a damaged record
        // is not overwritten with half-read values.
        ReadStatus = ReadRecord();
    } catch (unsigned long status) {
        ReadStatus = status;
    }
}

// Parses the record in its stored order: hotspot header, active-object data, four texts,
// parameters, links. Everything goes into locals first and the members are assigned after the last
// part has been read, so a failure at any point leaves the body as it was. WriteRecord must keep
// the same order.
unsigned long WYActiveObjectBody::ReadRecord() {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    std::string bytes(RecordSize(), '\0');
    if (bytes.empty()) return wy::Report(WYERR_RT_INVALID);
    unsigned long status = Read(static_cast<unsigned long>(bytes.size()), &bytes[0], 0);
    if (status) return status;
    wy::HotspotBegin begin{};
    wy::ActiveObjectData data{};
    wy::RecordReader header(bytes, 0);
    if (!header.take(&begin, sizeof begin)) return wy::Report(WYERR_RT_INVALID);
    // Only the bytes the record's length field covers belong to it (the rest is padding).
    if (begin.length < bytes.size()) bytes.resize(begin.length);
    wy::RecordReader reader(bytes, sizeof begin);
    std::string url, codeBase, className, objectName;
    // Each text length comes from the data block just taken, so the block has to be read first.
    // The short-circuit stops at the first part that does not fit.
    if (!reader.take(&data, sizeof data) || !reader.take(&url, data.urlLength) ||
        !reader.take(&codeBase, data.codeBaseLength) || !reader.take(&className, data.classNameLength) ||
        !reader.take(&objectName, data.objectNameLength))
        return wy::Report(WYERR_RT_INVALID);
    WYActiveObjectParameters list;
    status = list.GetActiveObjectParametersBody()->Read(&reader, data.parameterCount);
    if (status) return status;
    wy::ActiveObjectInternalLinks links;
    status = links.read(&reader, data.linkCount);
    if (status) return status;
    Begin = begin;
    Data = data;
    URL.swap(url);
    CodeBase.swap(codeBase);
    ClassName.swap(className);
    ObjectName.swap(objectName);
    Parameters = list;
    Links = links;
    return 0;
}

// Rebuilds the whole record from the members and replaces the old one. Callers change a member
// first, call this, and put the old value back when it fails. The header and data members are
// updated only after the replacement has succeeded.
unsigned long WYActiveObjectBody::WriteRecord() {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    // After a failed read the members do not reflect the stored record, so writing them would
    // destroy what is there.
    if (ReadStatus) return wy::Report(ReadStatus);
    // The text lengths are recomputed below, but the two counts are taken from Data as they are.
    // Whoever changes the parameters or the links has to set the count too, or the write is
    // refused.
    if (Parameters.GetCount() != Data.parameterCount || Links.count() != Data.linkCount)
        return wy::Report(WYERR_RT_INVALID);
    // The texts are joined without separators. ReadRecord splits them by the four lengths alone,
    // so this order has to match the order there.
    std::string tail = URL + CodeBase + ClassName + ObjectName;
    try {
        Parameters.GetActiveObjectParametersBody()->Write(&tail);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    Links.write(&tail);
    const unsigned long fixed = ODSLength(_CDHOTSPOTBEGIN);
    const unsigned long dataLength = ODSLength(_CDACTIVEOBJECT) + static_cast<unsigned long>(tail.size());
    // Both lengths are WORDs: a longer record would not say where it ends.
    if (fixed + dataLength > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    wy::HotspotBegin begin = Begin;
    begin.dataLength = static_cast<WORD>(dataLength);
    begin.length = static_cast<WORD>(fixed + dataLength);
    wy::ActiveObjectData data = Data;
    data.urlLength = static_cast<WORD>(URL.size());
    data.codeBaseLength = static_cast<WORD>(CodeBase.size());
    data.classNameLength = static_cast<WORD>(ClassName.size());
    data.objectNameLength = static_cast<WORD>(ObjectName.size());
    std::string record(reinterpret_cast<const char*>(&begin), sizeof begin);
    record.append(reinterpret_cast<const char*>(&data), sizeof data);
    record += tail;
    const unsigned long status = wy::ReplaceRecord(this, record);
    if (status) return status;
    // The computed lengths are kept from here on, so the members match the record that is now
    // stored.
    Begin = begin;
    Data = data;
    return 0;
}

// Shared by the URL and code base setters, which pass the address of the member to change.
unsigned long WYActiveObjectBody::SetText(std::string* text, const WYString& value) {
    if (ReadStatus) return wy::Report(ReadStatus);
    std::string bytes = wy::BytesOfText(value);
    // This limits the single text to what its WORD length can hold. WriteRecord checks the limit
    // for the record as a whole, so a shorter text can still be refused there.
    if (bytes.size() > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    // The length fields follow the texts when the record is written.
    text->swap(bytes);
    const unsigned long status = WriteRecord();
    // After the first swap the local holds the old text, so a second swap restores it.
    if (status) text->swap(bytes);
    return status;
}

unsigned long WYActiveObjectBody::ChangeData(const std::function<void(wy::ActiveObjectData*)>& change) {
    if (ReadStatus) return wy::Report(ReadStatus);
    const wy::ActiveObjectData old = Data;
    // The change is applied to a copy and then stored in the member, because WriteRecord reads the
    // member. The saved value goes back when the write fails.
    wy::ActiveObjectData data = Data;
    change(&data);
    Data = data;
    const unsigned long status = WriteRecord();
    if (status) Data = old;
    return status;
}

unsigned long WYActiveObjectBody::GetAlternateText(WYString* text) {
    if (ReadStatus) return wy::Report(ReadStatus);
    WYRTObjectBody* record = AlternateTextRecord();
    // An object without an active-object record is reported as having an empty text, which is not
    // an error.
    if (!record) {
        *text = WYString("");
        return 0;
    }
    wy::AlternateTextHeader header{};
    unsigned long status = record->ReadODS(_CDALTTEXT, &header, 0);
    if (status) return status;
    if (header.textLength == 0) {
        *text = WYString("");
        return 0;
    }
    std::string bytes(header.textLength, '\0');
    // The text starts right behind the fixed part, so the read begins at that offset. The
    // zero-length case has already returned, so the buffer has at least one byte.
    status = record->Read(header.textLength, &bytes[0], ODSLength(_CDALTTEXT));
    if (status) return status;
    *text = wy::TextOfBytes(bytes);
    return 0;
}

unsigned long WYActiveObjectBody::SetAlternateText(const WYString& text) {
    if (ReadStatus) return wy::Report(ReadStatus);
    const std::string bytes = wy::BytesOfText(text);
    const unsigned long fixed = ODSLength(_CDALTTEXT);
    // The record's length covers header and text together, so the longest text is 65535 bytes
    // minus the fixed part.
    if (fixed + bytes.size() > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    WYRTObjectBody* record = AlternateTextRecord();
    wy::AlternateTextHeader header{0xFFCA, 0, 0, 0, 0};
    if (record) {
        // The existing header is read so that its other fields survive. Only the two lengths are
        // replaced below.
        const unsigned long status = record->ReadODS(_CDALTTEXT, &header, 0);
        if (status) return status;
    }
    header.textLength = static_cast<WORD>(bytes.size());
    header.length = static_cast<WORD>(fixed + bytes.size());
    std::string whole(reinterpret_cast<const char*>(&header), sizeof header);
    whole += bytes;
    if (record) return wy::ReplaceRecord(record, whole);
    // An object stored without its active-object record gets one after its own record.
    try {
        WYRTObjectBody* made = newAlternateTextRecord();
        const unsigned long status = wy::ReplaceRecord(made, whole);
        if (status) {
            // The holder has not taken the record yet, so the reference from
            // newAlternateTextRecord must be dropped here.
            wy::ReleaseReference(made, "wyactobj");
            return status;
        }
        holdMade(HeldObjects, made, 0);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return SetDirty(TRUE);
}

unsigned long WYActiveObjectBody::Close() {
    // A second close returns a warning and does nothing else.
    if (Closed) return WYWARN_NOT_OPEN;
    URL.clear();
    CodeBase.clear();
    ClassName.clear();
    ObjectName.clear();
    Parameters = WYActiveObjectParameters();
    Links.clear();
    return WYRTHoldingElementBody::Close();
}

// Copies through the base class and then parses the copied record, so the members come from this
// body's own record and not from the source's members. The checks run first, so a null, closed or
// wrong-typed source, or the body itself, is refused before anything changes.
unsigned long WYActiveObjectBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    if (!source || source == this) return wy::Report(WYERR_INVALID_PARAMETER);
    if (source->IsClosed() || Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!source->IsType(WYRTTYPE_ACTIVE_OBJECT)) return wy::Report(WYERR_INAPPROPRIATE);
    // The record, the active-object record, the texts and the end come with the held records.
    const unsigned long status = WYRTHoldingElementBody::CopyFrom(source, options);
    if (status) return status;
    Texts = static_cast<WYActiveObjectBody*>(source)->Texts;
    SetDirty(TRUE);
    ReadStatus = static_cast<WYActiveObjectBody*>(source)->ReadStatus;
    // A source whose record could not be read still copies with success. The copy takes over the
    // read status and reports it on later use, without parsing the same record again.
    return ReadStatus ? 0 : ReadRecord();
}

// ---- Applet bodies --------------------------------------------------------------------------------

WYRTJavaAppletBody::WYRTJavaAppletBody() { SetType(WYRTTYPE_JAVA_APPLET); }

// The base constructor runs first and adds the held records. This one then sets the applet's type
// and defaults and writes the first record.
WYRTJavaAppletBody::WYRTJavaAppletBody(WORD signature) : WYActiveObjectBody(signature) {
    SetType(WYRTTYPE_JAVA_APPLET);
    static const char kCodeBase[] = "pendrel:///./$FILE";
    CodeBase = kCodeBase;
    // Clearing the data sets both counts to zero, which matches the still empty parameters and
    // links that WriteRecord compares them with. It also leaves the width unit at 0, so the 200
    // below is in pixels.
    Data = wy::ActiveObjectData{};
    Data.objectType = WYACTIVEOBJECTTYPE_APPLET;
    Data.width = 200;
    Data.height = 200;
    Data.codeBaseLength = static_cast<WORD>(CodeBase.size());
    const unsigned long status = WriteRecord();
    // A constructor has no status to return, so a failed write is thrown.
    if (status) wy::Throw(status);
}

WYRTJavaAppletBody::WYRTJavaAppletBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
    : WYActiveObjectBody(signature, memory, offset, length) {
    // The base constructor has already parsed the record and set the general active-object type,
    // which is replaced here.
    SetType(WYRTTYPE_JAVA_APPLET);
}

// ---- WYActiveObject ---------------------------------------------------------------------------------

namespace {

WYActiveObjectBody* readable(const WYRTObject& handle) { return wy::ReadableActive<WYActiveObjectBody>(handle); }

// The setters below go through this with a lambda that returns a status, while the getters that
// return a value use readable.
template <class Op>
unsigned long withActive(const WYRTObject& handle, Op op) {
    return wy::WithActive<WYActiveObjectBody>(handle, op);
}

}  // namespace

WYActiveObject::WYActiveObject(const WYRTObject& other) : WYRTElement() {
    // A null handle is refused here, before the assignment is tried.
    if (other.IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    *this = other;
}

WY_RT_HANDLE_PARTS(WYActiveObject, WYRTElement, WYRTTYPE_ACTIVE_OBJECT, false, WYCLASSID_WYACTIVEOBJECT)

WYActiveObject::WYActiveObject(WYActiveObjectBody* body) : WYRTElement(body) {}

WYActiveObject& WYActiveObject::operator=(WYActiveObjectBody* body) {
    WYRTObject::operator=(static_cast<WYRTObjectBody*>(body));
    return *this;
}

WYActiveObjectBody* WYActiveObject::GetActiveObjectBody() const {
    return wy::RequireBody<WYActiveObjectBody>(*this);
}

WYACTIVEOBJECTTYPE WYActiveObject::GetActiveObjectType() const {
    const WORD type = readable(*this)->Data.objectType;
    // Parsing accepts any stored type, so the range is checked when the type is asked for. Values
    // outside 1 to 3 throw instead of being cast to an enum value that does not exist.
    if (type < 1 || type > 3) wy::Throw(WYERR_ACTIVE_OBJECT_TYPE);
    return static_cast<WYACTIVEOBJECTTYPE>(type);
}

WYString WYActiveObject::GetURL() const { return wy::TextOfBytes(readable(*this)->URL); }

unsigned long WYActiveObject::SetURL(const WYString& url) {
    return withActive(*this, [&](WYActiveObjectBody* body) { return body->SetText(&body->URL, url); });
}

WYString WYActiveObject::GetCodeBase() const { return wy::TextOfBytes(readable(*this)->CodeBase); }

unsigned long WYActiveObject::SetCodeBase(const WYString& codeBase) {
    return withActive(*this, [&](WYActiveObjectBody* body) {
        return body->SetText(&body->CodeBase, codeBase);
    });
}

WYString WYActiveObject::GetAlternateText() const {
    WYString text;
    const unsigned long status = readable(*this)->GetAlternateText(&text);
    if (status) wy::Throw(status);
    return text;
}

unsigned long WYActiveObject::SetAlternateText(const WYString& text) {
    return withActive(*this, [&](WYActiveObjectBody* body) { return body->SetAlternateText(text); });
}

unsigned long WYActiveObject::GetWidth() const { return readable(*this)->Data.width; }

unsigned long WYActiveObject::SetWidth(unsigned long width) {
    return withActive(*this, [&](WYActiveObjectBody* body) {
        // Only the number changes. The unit is a separate field, so a width of 50 stays 50 when
        // SetWidthUnits switches between pixels and percent.
        return body->ChangeData([&](wy::ActiveObjectData* d) { d->width = static_cast<DWORD>(width); });
    });
}

unsigned long WYActiveObject::GetHeight() const { return readable(*this)->Data.height; }

unsigned long WYActiveObject::SetHeight(unsigned long height) {
    return withActive(*this, [&](WYActiveObjectBody* body) {
        return body->ChangeData([&](wy::ActiveObjectData* d) { d->height = static_cast<DWORD>(height); });
    });
}

WYACTIVEOBJECTUNITTYPE WYActiveObject::GetWidthUnits() const {
    const BYTE code = readable(*this)->Data.widthUnit;
    // The stored codes are 0 for pixels and 3 for percent, and SetWidthUnits writes the same two.
    // Any other code throws.
    if (code == 0) return WYACTIVEOBJECTUNIT_PIXELS;
    if (code == 3) return WYACTIVEOBJECTUNIT_PERCENT;
    wy::Throw(WYERR_RT_INVALID);
}

unsigned long WYActiveObject::SetWidthUnits(WYACTIVEOBJECTUNITTYPE units) {
    return withActive(*this, [&](WYActiveObjectBody* body) -> unsigned long {
        // Other units are refused before the record is touched, as the conversion below would
        // store them as pixels.
        if (units != WYACTIVEOBJECTUNIT_PIXELS && units != WYACTIVEOBJECTUNIT_PERCENT)
            return wy::Report(WYERR_INVALID_PARAMETER);
        return body->ChangeData(
            [&](wy::ActiveObjectData* d) { d->widthUnit = units == WYACTIVEOBJECTUNIT_PERCENT ? 3 : 0; });
    });
}

WYACTIVEOBJECTUNITTYPE WYActiveObject::GetHeightUnits() const {
    // The result is not used. The call is made for its check of the handle, so that a bad one
    // fails here as in the other getters.
    readable(*this);
    return WYACTIVEOBJECTUNIT_PIXELS;
}

unsigned long WYActiveObject::SetHeightUnits(WYACTIVEOBJECTUNITTYPE units) {
    return withActive(*this, [&](WYActiveObjectBody*) -> unsigned long {
        // Height is handled in pixels only, so accepting that unit has nothing to store and any
        // other unit is an error.
        return units == WYACTIVEOBJECTUNIT_PIXELS ? 0 : wy::Report(WYERR_INVALID_PARAMETER);
    });
}

unsigned long WYActiveObject::GetActiveObjectParameters(WYActiveObjectParameters* parameters) const {
    return withActive(*this, [&](WYActiveObjectBody* body) -> unsigned long {
        if (!parameters) return wy::Report(WYERR_NULL_POINTER);
        *parameters = body->Parameters;
        return 0;
    });
}

unsigned long WYActiveObject::SetActiveObjectParameters(const WYActiveObjectParameters& parameters) {
    return withActive(*this, [&](WYActiveObjectBody* body) -> unsigned long {
        const WYActiveObjectParameters old = body->Parameters;
        const WORD oldCount = body->Data.parameterCount;
        // The count is stored in a WORD. 65536 parameters would be stored as 0, so the limit is
        // checked before the cast.
        if (parameters.GetCount() > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
        body->Parameters = parameters;
        // List and count have to change together, because WriteRecord refuses a record where they
        // differ. Both are put back when the write fails, for example because the parameters make
        // the record longer than 65535 bytes.
        body->Data.parameterCount = static_cast<WORD>(body->Parameters.GetCount());
        const unsigned long status = body->WriteRecord();
        if (status) {
            body->Parameters = old;
            body->Data.parameterCount = oldCount;
        }
        return status;
    });
}
