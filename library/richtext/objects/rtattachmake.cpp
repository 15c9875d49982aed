// File attachments made in rich text: the records of a new attachment object (the hotspot that
// names the note's attachment and the file, the default icon, the caption and the end), its
// binding to the note's attachment, free names for a taken one, and the container's four ways
// to place one at a cursor. A failure leaves the note record and the tree as they were: no
// attachment is left without its object, nor an object without its attachment.
#include "rthandles.h"
#include "rtkinds.h"
#include "rtlink.h"
#include "wygraphic.h"
#include "wyutil.h"

#include <cstring>

namespace {

constexpr DWORD kFontID = 0x0A000001;  // face 1, no attributes, colour 0, 10 points
constexpr WORD kHotspotFlags = 9;

// The icon's pictures: a page with a folded corner on 32 by 32 pixels, 8 bits each over the
// colour table, run-length coded as (count, colour) byte pairs per scan line.
std::string iconPixels() {
    // The counts of each scan line add up to 32: 6 + 20 + 6 for an edge, 6 + 1 + 18 + 1 + 6
    // inside, 32 for an empty line. Colours 0, 7 and 15 are black, grey and white in the table of
    // defaultIcon. Two edge lines of 6 bytes, 26 inside lines of 10 and 4 empty lines of 2 make
    // 280 bytes, well under the 508 they are padded to.
    std::string data;
    for (int line = 0; line < 32; ++line) {
        // Each line: a margin, the page (white with black edges) and a margin.
        const bool edge = line == 2 || line == 29;
        const bool inside = line > 2 && line < 29;
        if (edge) {
            data += std::string{6, 7, 20, 0, 6, 7};
        } else if (inside) {
            data += std::string{6, 7, 1, 0, 18, 15, 1, 0, 6, 7};
        } else {
            // Braces matter here: they make a string of the two bytes 32 and 7, one pair. With
            // parentheses it would be 32 copies of the byte 7.
            data += std::string{32, 7};
        }
    }
    // The segment's data are padded to their fixed size.
    data.resize(508, '\0');
    return data;
}

// The default icon, as the records the library writes for it.
struct IconRecords {
    std::string graphic, header, segment, colors, patterns;
};

const IconRecords& defaultIcon() {
    // Built on the first call and shared by every later one. Callers get a reference to const, so
    // the records stay the same for all attachments.
    static const IconRecords icon = [] {
        IconRecords r;
        r.graphic = wy::LongRecord(0x99, ODSLength(_CDGRAPHIC));
        r.graphic[24] = 1;  // format
        r.header = wy::LongRecord(0x95, ODSLength(_CDBITMAPHEADER));
        wy::PutWord(&r.header, 6, 13272);
        wy::PutWord(&r.header, 8, 4);
        wy::PutWord(&r.header, 10, 7753);
        wy::PutWord(&r.header, 12, 52887);
        wy::PutWord(&r.header, 22, 32);
        wy::PutWord(&r.header, 24, 32);
        wy::PutWord(&r.header, 26, 8);
        wy::PutWord(&r.header, 28, 1);
        wy::PutWord(&r.header, 30, 8);
        wy::PutWord(&r.header, 32, 1);
        wy::PutWord(&r.header, 34, 256);
        wy::PutWord(&r.header, 36, 4);
        const std::string pixels = iconPixels();
        // The length covers the fixed part and the 508 pixel bytes behind it, which the copy below
        // fills in. The size written at offset 17 - 1 = 16 must be that same pixel count.
        r.segment = wy::LongRecord(0x96, ODSLength(_CDBITMAPSEGMENT) + pixels.size());
        wy::PutWord(&r.segment, 14, 32);
        wy::PutWord(&r.segment, 16, static_cast<unsigned>(pixels.size()));
        std::memcpy(&r.segment[ODSLength(_CDBITMAPSEGMENT)], pixels.data(), pixels.size());
        static const unsigned char kColors[16][3] = {
            {0x00, 0x00, 0x00}, {0x00, 0x00, 0x80}, {0x00, 0x80, 0x00}, {0x00, 0x80, 0x80},
            {0x80, 0x00, 0x00}, {0x80, 0x00, 0x80}, {0x80, 0x80, 0x00}, {0x80, 0x80, 0x80},
            {0xCC, 0xCC, 0xCC}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
            {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF}};
        // The table has room for 256 entries of 3 bytes, 768 in all, and the copy sets the first
        // 16, 48 bytes. That is enough for the icon, whose pixels use no index above 15.
        r.colors = wy::LongRecord(0x97, ODSLength(_CDCOLORTABLE) + 256 * 3);
        std::memcpy(&r.colors[ODSLength(_CDCOLORTABLE)], kColors, sizeof kColors);
        r.patterns = wy::LongRecord(0x98, ODSLength(_CDPATTERNTABLE) + 96);
        for (std::size_t i = 0; i < 96; ++i)
            r.patterns[ODSLength(_CDPATTERNTABLE) + i] = static_cast<char>((i % 2) ? 0xAA : 0x55);
        return r;
    }();
    return icon;
}

// A caption run: a text record (font id 0x0A000001) kept as composite data.
WYRTObject newRun(const std::string& text) {
    // The fixed part and the text together must fit one stored record. A longer caption is refused
    // by a throw before anything is built.
    if (ODSLength(_CDTEXT) + text.size() > wy::kMaxStoredRecord) wy::Throw(WYERR_INVALID_PARAMETER);
    std::string record(ODSLength(_CDTEXT), '\0');
    // The signature goes at offset 0, the length of the whole record at 2 and the font id at 4,
    // with the text after the fixed part. GetDisplayText and the font style methods read the
    // record back at these offsets, so they must change together.
    wy::PutWord(&record, 0, 0xFF85);
    wy::PutWord(&record, 2, static_cast<unsigned>(ODSLength(_CDTEXT) + text.size()));
    wy::PutDword(&record, 4, kFontID);
    record += text;
    auto* run = new WYRTElementBody(static_cast<WORD>(0xFF85));
    run->SetType(WYRTTYPE_COMPOSITE_DATA);
    return wy::MadeOver(run, record);
}

// Two texts, each ended by a zero byte: "ATT1" and "a.txt" give ATT1, zero, a.txt, zero, 11 bytes.
// GetNames needs both zero bytes, and SetAttachment replaces what lies before the first.
std::string hotspotData(const std::string& name, const std::string& fileName) {
    std::string data = name;
    data.push_back('\0');
    data += fileName;
    data.push_back('\0');
    return data;
}

}  // namespace

// ---- The body ----------------------------------------------------------------------------------------

WYRTAttachmentBody::WYRTAttachmentBody() : WYRTEmbeddedObjectBody() { SetType(WYRTTYPE_ATTACHMENT); }

// Takes over a record that already exists, so no hotspot data, icon or caption is written here.
// The type must be set all the same, since lookups and casts to this class go by it.
WYRTAttachmentBody::WYRTAttachmentBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
    : WYRTEmbeddedObjectBody(signature, memory, offset, length) {
    SetType(WYRTTYPE_ATTACHMENT);
}

// Fills an empty body in document order: hotspot, icon, caption, end. It stores the names but does
// not set the Attachment binding; SetAttachment does that, or GetAttachment at the first lookup by
// name. Failures are thrown, so callers that return a status have to catch them.
void WYRTAttachmentBody::Initialize(const WYString& path, const WYString& name) {
    const std::string fileName = wy::BytesOfText(WYGetFileNameFromPath(path));
    const std::string data = hotspotData(wy::BytesOfText(name), fileName);
    // Checked before the size is narrowed to a WORD for the hotspot record. The attachment name,
    // the file name and their two zero bytes all count towards the limit.
    if (ODSLength(_CDHOTSPOTBEGIN) + data.size() > wy::kMaxStoredRecord) wy::Throw(WYERR_INVALID_PARAMETER);
    WriteHotspotBegin(4, kHotspotFlags, data.data(), static_cast<WORD>(data.size()));
    // The icon: a graphic holding one bitmap with its segment and tables.
    const IconRecords& icon = defaultIcon();
    const WYRTObject graphic = wy::MadeOver(new WYGraphicBody(), icon.graphic);
    // The icon is put together from the inside out: the bitmap receives its segment, colours and
    // patterns first, then goes into the graphic, and the finished graphic goes into this object.
    const WYRTObject bitmap = wy::MadeOver(new WYBitmapBody(), icon.header);
    wy::AppendOrThrow(static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(bitmap)),
                wy::MadeOver(new WYBitmapSegmentBody(), icon.segment));
    wy::AppendOrThrow(static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(bitmap)),
                wy::MadeOver(new WYBitmapColorTableBody(), icon.colors));
    wy::AppendOrThrow(static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(bitmap)),
                wy::MadeOver(new WYBitmapPatternTableBody(), icon.patterns));
    wy::AppendOrThrow(static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(graphic)), bitmap);
    wy::AppendOrThrow(this, graphic);
    // For the path of a file a.txt the caption is " - a.txt". It follows the icon, which is where
    // SetDisplayText looks first for the run to reuse.
    wy::AppendOrThrow(this, newRun(" - " + fileName));
    AppendHotspotEnd();
}

// Splits the hotspot data at its zero bytes. With ATT1, zero, a.txt, zero, the first zero is at 4
// and the second at 10, so the file name has 10 - 4 - 1 = 5 bytes. A caller that passes a null
// fileName needs just the first zero byte; the second is then not looked for.
unsigned long WYRTAttachmentBody::GetNames(std::string* attachmentName, std::string* fileName) {
    std::string data;
    const unsigned long status = ReadData(&data);
    if (status) return status;
    const std::size_t first = data.find('\0');
    if (first == std::string::npos) return wy::Report(WYERR_CORRUPT);
    attachmentName->assign(data, 0, first);
    if (!fileName) return 0;
    const std::size_t second = data.find('\0', first + 1);
    if (second == std::string::npos) return wy::Report(WYERR_CORRUPT);
    fileName->assign(data, first + 1, second - first - 1);
    return 0;
}

// Returns the bound attachment, or finds it by the stored name and keeps it for later calls. A
// null note stands for the note record of the object's own rich text. No note record, an empty
// name or a name the note record lacks gives WYWARN_NOT_FOUND and leaves the result untouched.
unsigned long WYRTAttachmentBody::GetAttachment(WYNoteBody* note, WYAttachment* result) {
    if (!result) return wy::Report(WYERR_NULL_ARGUMENT);
    // An existing binding wins over the note argument. An object still bound to another note
    // record's attachment therefore returns that one, which is how CopyAttachments can tell that a
    // file has yet to be copied.
    if (Attachment.IsNull()) {
        if (!note) {
            WYRichText richText;
            const unsigned long status = GetRichText(&richText);
            if (status && status != WYWARN_NOT_FOUND) return wy::Report(status);
            if (!status) note = richText.GetRichTextBody()->GetNoteBody();
        }
        if (!note) return WYWARN_NOT_FOUND;
        std::string name;
        unsigned long status = GetNames(&name, nullptr);
        if (status) return status;
        const WYString key = wy::TextOfBytes(name);
        if (name.empty() || !note->HasAttachment(key)) return WYWARN_NOT_FOUND;
        WYAttachment found;
        status = note->GetAttachment(key, &found);
        if (status) return wy::Report(status);
        // Reached after a successful lookup and nowhere else, so a name that is not found now is
        // looked up again on the next call.
        Attachment = found;
    }
    *result = Attachment;
    return 0;
}

// Renames the hotspot to the attachment's name and binds the object to it. The data are written
// first and the binding is set last, so a failed write leaves the old binding in place.
unsigned long WYRTAttachmentBody::SetAttachment(const WYAttachment& attachment) {
    try {
        const std::string name = wy::BytesOfText(attachment.GetAttachmentName());
        std::string data;
        unsigned long status = ReadData(&data);
        if (status) return status;
        const std::size_t first = data.find('\0');
        // For ATT1, zero, a.txt, zero and the new name ATT2, the part from offset 4 on is kept and
        // the result is ATT2, zero, a.txt, zero. The object goes on showing its old file name.
        if (first != std::string::npos) {
            // The first text is replaced; everything from its zero byte on stays.
            data = name + data.substr(first);
        } else {
            // Data without a zero byte have no file name to keep, so both texts are made anew, the
            // second from the attachment's path.
            data = hotspotData(name, wy::BytesOfText(WYGetFileNameFromPath(attachment.GetFilepath())));
        }
        status = wy::WriteHotspotData(this, data, 0);
        if (status) return status;
        Attachment = attachment;
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// Starts from the name in the hotspot, not from the text passed in name, which is output only. The
// number replaces the last characters instead of being appended: report.txt is tried as
// report.tx1, then report.tx2, and from 10 on as report.t10. The number of characters stays the
// same.
unsigned long WYRTAttachmentBody::MakeUniqueAttachmentName(WYNoteBody* note, WYString* name) {
    std::string base;
    const unsigned long status = GetNames(&base, nullptr);
    if (status) return status;
    const unsigned long characters = wy::CharCount(base.data(), static_cast<unsigned long>(base.size()));
    for (unsigned long n = 1; n <= 999; ++n) {
        const std::string digits = std::to_string(n);
        // The number must not be longer than the name. A name of one character can become 1 to 9
        // and fails at 10; an empty name fails at once.
        if (digits.size() > characters) return wy::Report(WYERR_INVALID_PARAMETER);
        // The last characters (not bytes) give way to the digits.
        const unsigned long cut = wy::ByteOffsetOfChar(base.data(), static_cast<unsigned long>(base.size()),
                                                       characters - static_cast<unsigned long>(digits.size()));
        const WYString candidate = wy::TextOfBytes(base.substr(0, cut) + digits);
        if (!note->FindAttachmentBody(candidate)) {
            *name = candidate;
            return 0;
        }
    }
    // All 999 numbers are taken. This is a warning, not an error, and name keeps its old value, so
    // callers must test for any status other than 0.
    return WYWARN_NOT_FOUND;
}

// Joins the text of all runs among the direct children, in document order; other children, such as
// the icon, are skipped. Without a run the result is an empty text, not a failure.
unsigned long WYRTAttachmentBody::GetDisplayText(WYString* text) {
    std::string caption;
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next()) {
        if (!child->IsType(WYRTTYPE_COMPOSITE_DATA) || child->GetCDSignature() != 0xFF85) continue;
        const unsigned long size = child->RecordSize();
        std::string record(size, '\0');
        if (size) {
            const unsigned long status = child->Read(size, &record[0], 0);
            if (status) return status;
        }
        // The length stored in the record decides where the text ends, so bytes beyond it are left
        // out. A record under 4 bytes leaves the length at 0, which the next check rejects. That
        // check also keeps length - fixed from wrapping below zero and the append from running
        // past the record.
        WORD length = 0;
        if (size >= 4) std::memcpy(&length, record.data() + 2, 2);
        const unsigned long fixed = ODSLength(_CDTEXT);
        if (length < fixed || length > size) return wy::Report(WYERR_CORRUPT);
        caption.append(record, fixed, length - fixed);
    }
    *text = caption.empty() ? WYString("") : wy::TextOfBytes(caption);
    return 0;
}

// Lets go of the bound attachment before the element itself closes. A second call changes nothing
// and returns WYWARN_NOT_OPEN.
unsigned long WYRTAttachmentBody::Close() {
    if (Closed) return WYWARN_NOT_OPEN;
    Attachment = WYAttachment();
    return WYRTElementBody::Close();
}

unsigned long WYRTAttachmentBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    if (!source || !source->IsType(WYRTTYPE_ATTACHMENT)) return wy::Report(WYERR_WRONG_TYPE);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    WYAttachment attachment;
    // The copy shares the source's binding, so right after copying it may still point to an
    // attachment of another note record until CopyAttachments makes one of its own. A source
    // without a reachable attachment is no failure: the records are copied all the same.
    if (static_cast<WYRTAttachmentBody*>(source)->GetAttachment(nullptr, &attachment) == 0) Attachment = attachment;
    return WYRTEmbeddedObjectBody::CopyFrom(source, options);
}

// Searches find nothing inside an attachment, so its icon and caption do not turn up as objects of
// their own. Any handle passed in is cleared. Code that needs the children walks them with
// FirstChild and Next or, like GetGraphic, names the base class method.
unsigned long WYRTAttachmentBody::FindFirst(WYRTTYPE, WYRTObject* out) {
    if (out) *out = WYRTObject();
    return WYWARN_NOT_FOUND;
}

unsigned long WYRTAttachmentBody::FindLast(WYRTTYPE type, WYRTObject* out) { return FindFirst(type, out); }

// ---- The handle's new objects and reads ---------------------------------------------------------------

WYRTAttachment::WYRTAttachment(const WYString& path, const WYString& name) : WYRTEmbeddedObject() {
    if (!WYIsPendrelInitialized()) wy::Throw(WYERR_NOT_INITIALIZED);
    if (name.IsNull() || name.GetBufLength() == 0) wy::Throw(WYERR_INVALID_PARAMETER);
    auto* body = new WYRTAttachmentBody();
    // Bound before Initialize because that call can throw. The handle's base part is then
    // destroyed with the body already attached to it, where a bare pointer would simply be lost.
    BindBody(body);
    body->Initialize(path, name);
}

// Takes the path and name from the attachment but does not bind to it. A caller that needs this
// very attachment has to call SetAttachment as well, as CreateAttachment does below.
WYRTAttachment::WYRTAttachment(const WYAttachment& attachment) : WYRTEmbeddedObject() {
    if (!WYIsPendrelInitialized()) wy::Throw(WYERR_NOT_INITIALIZED);
    auto* body = new WYRTAttachmentBody();
    BindBody(body);
    body->Initialize(attachment.GetFilepath(), attachment.GetAttachmentName());
}

unsigned long WYRTAttachment::SetAttachment(const WYAttachment& attachment) {
    return wy::WithBody<WYRTAttachmentBody>(*this, [&](WYRTAttachmentBody* body) { return body->SetAttachment(attachment); });
}

// Returns the second text of the hotspot, which can differ from the attachment name: SetAttachment
// changes the first text and leaves this one. Corrupt data are thrown, as there is no status to
// return.
WYString WYRTAttachment::GetFilename() const {
    std::string name, fileName;
    const unsigned long status = wy::RequireBody<WYRTAttachmentBody>(*this)->GetNames(&name, &fileName);
    if (status) wy::Throw(status);
    return wy::TextOfBytes(fileName);
}

unsigned long WYRTAttachment::GetAttachment(WYAttachment* attachment) const {
    return wy::RequireBody<WYRTAttachmentBody>(*this)->GetAttachment(nullptr, attachment);
}

// Any status other than 0 is thrown, including the warning WYWARN_NOT_FOUND for an object whose
// attachment cannot be found.
WYString WYRTAttachment::GetFilepath() const {
    WYAttachment attachment;
    const unsigned long status = wy::RequireBody<WYRTAttachmentBody>(*this)->GetAttachment(nullptr, &attachment);
    if (status) wy::Throw(status);
    return attachment.GetFilepath();
}

WYString WYRTAttachment::GetDisplayText() const {
    WYString text;
    const unsigned long status = wy::RequireBody<WYRTAttachmentBody>(*this)->GetDisplayText(&text);
    if (status) wy::Throw(status);
    return text;
}

unsigned long WYRTAttachment::GetGraphic(WYGraphic* graphic) const {
    return wy::WithBody<WYRTAttachmentBody>(*this, [&](WYRTAttachmentBody* body) -> unsigned long {
        if (!graphic) return wy::Report(WYERR_NULL_POINTER);
        WYRTObject found;
        // The base class method is named outright, because this class's own FindFirst reports no
        // children. When there is no icon, the caller's handle is set to null and the warning is
        // returned.
        const unsigned long status = body->WYRTBaseContainerBody::FindFirst(WYRTTYPE_GRAPHIC, &found);
        *graphic = found;
        return status;
    });
}

// ---- Made at a cursor ---------------------------------------------------------------------------------

namespace {

// The note record of the container's rich text; 0xC00000A9 when there is none.
unsigned long owningNote(WYRTContainerBody* container, WYNoteBody** note) {
    WYRichText richText;
    const unsigned long status = container->GetRichText(&richText);
    if (status && status != WYWARN_NOT_FOUND) return status;
    *note = status ? nullptr : richText.GetRichTextBody()->GetNoteBody();
    return *note ? 0 : wy::Report(WYERR_RT_EMBED_WITHOUT_NOTE);
}

}  // namespace

// The steps run from the harmless to the lasting: choose a name, build the object, create the
// note's attachment, insert the object, bind it. Failures up to the creation leave nothing to
// undo; later ones take out the object, if placed, and then the attachment, and return the status
// that caused them.
unsigned long WYRTContainerBody::CreateAttachment(const WYString& path, WYRTCursor* cursor, const WYString& name,
                                                  int flags, WYRTAttachment* result) {
    try {
        WYNoteBody* note = nullptr;
        unsigned long status = owningNote(this, &note);
        if (status) return status;
        // Decides what a taken name means. A name the caller gave is refused with
        // WYERR_ITEM_EXISTS, while one derived from the path is varied, so a second a.txt becomes
        // a.tx1.
        const bool given = !name.IsNull() && name.GetBufLength() != 0;
        const WYString wanted = given ? name : WYGetFileNameFromPath(path);
        bool taken = note->FindAttachmentBody(wanted) != nullptr;
        if (!taken) {
            WYRTAttachment shown;
            // The rich text is searched too, since an object may carry the name although the note
            // record has no attachment under it. This is the container's lookup by name, and
            // WYWARN_NOT_FOUND is the good outcome.
            status = GetAttachment(wanted, &shown);
            if (status && status != WYWARN_NOT_FOUND) return status;
            taken = status == 0;
        }
        if (taken && given) return wy::Report(WYERR_ITEM_EXISTS);
        // Made while the note record is still unchanged, so a throw here needs no undoing. It also
        // has to exist before the next step, because MakeUniqueAttachmentName reads the wanted
        // name from its hotspot.
        WYRTAttachment made(path, wanted);
        WYString final = wanted;
        if (taken) {
            status = static_cast<WYRTAttachmentBody*>(wy::RTAccess::Body(made))->MakeUniqueAttachmentName(note, &final);
            if (status) return status;
        }
        WYAttachment attachment;
        status = note->CreateAttachment(path, TRUE, final, flags, &attachment);
        if (status) return status;
        WYRTObject placed;
        status = Insert(made, cursor, &placed);
        if (!status) {
            WYRTAttachment copy(placed);
            // Binds the object that Insert returned, not the one built above. This also writes the
            // final name into its hotspot, which until now holds the wanted name even if that was
            // taken.
            status = copy.SetAttachment(attachment);
            if (status) {
                wy::Unreported(placed.RemoveThis(FALSE));
            } else {
                if (result) *result = copy;
                return 0;
            }
        }
        // Nothing in rich text shows the new attachment: it goes again.
        wy::Unreported(note->DeleteAttachment(&attachment, 0));
        return status;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::CreateAttachment(const WYString& path, WYRTCursor* cursor, WYRTAttachment* result) {
    // The null name makes the method above derive one from the path, so a taken name is varied
    // here and not refused.
    return CreateAttachment(path, cursor, WYString(), 1, result);
}

unsigned long WYRTContainerBody::CreateAttachment(const WYRTAttachment& source, WYRTCursor* cursor,
                                                  WYRTAttachment* result) {
    if (source.IsNull()) return wy::Report(WYERR_ATTACHMENT_UNINITIALIZED);
    try {
        WYRTObject placed;
        // Places an object that already exists. No name is checked here and no attachment is
        // created by this method itself.
        const unsigned long status = Insert(source, cursor, &placed);
        if (!status && result) *result = placed;
        return status;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// Shows an attachment that already exists, so the note record gains no file here and a failure has
// none to delete. That is why the object can be bound before it is inserted, the reverse of the
// order used for a new file.
unsigned long WYRTContainerBody::CreateAttachment(const WYAttachment& attachment, WYRTCursor* cursor,
                                                  WYRTAttachment* result) {
    if (attachment.IsNull()) return wy::Report(WYERR_ATTACHMENT_UNINITIALIZED);
    try {
        WYString path = attachment.GetFilepath();
        const WYString name = attachment.GetAttachmentName();
        if (path.GetBufLength() == 0 && attachment.IsInRichText()) {
            WYRichText richText;
            unsigned long status = GetRichText(&richText);
            if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_RT_EMBED_WITHOUT_NOTE);
            if (status) return status;
            // An attachment without a path may already be shown in this same note record. The
            // object of that name then supplies the path; if there is none, the search goes on to
            // the fallback below.
            if (richText.GetNote().GetNoteID() == attachment.GetNote().GetNoteID()) {
                WYRTAttachment shown;
                status = GetAttachment(name, &shown);
                if (status == 0)
                    path = shown.GetFilepath();
                else if (status != WYWARN_NOT_FOUND)
                    return status;
            }
        }
        // Last resort, so that the object has a file name and a caption: an attachment ATT1
        // without a path is shown as " - ATT1".
        if (path.GetBufLength() == 0) path = name;
        WYRTAttachment made(path, name);
        unsigned long status = made.SetAttachment(attachment);
        if (status) return status;
        WYRTObject placed;
        status = Insert(made, cursor, &placed);
        if (!status && result) *result = placed;
        return status;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// ---- Caption and icon ---------------------------------------------------------------------------------

namespace {

// Composite data also covers records other than text. Without the signature test, caption changes
// could overwrite or remove those.
bool isRun(WYRTObjectBody* body) {
    return body->IsType(WYRTTYPE_COMPOSITE_DATA) && body->GetCDSignature() == 0xFF85;
}

bool isGraphic(WYRTObjectBody* body) { return body->IsType(WYRTTYPE_GRAPHIC) != 0; }

// The run's record with another text; its font id stays.
unsigned long replaceRunText(WYRTObjectBody* run, const std::string& text) {
    const unsigned long fixed = ODSLength(_CDTEXT);
    if (run->RecordSize() < fixed) return wy::Report(WYERR_CORRUPT);
    std::string record(fixed, '\0');
    const unsigned long status = run->Read(fixed, &record[0], 0);
    if (status) return status;
    if (fixed + text.size() > wy::kMaxStoredRecord) return wy::Report(WYERR_INVALID_PARAMETER);
    // The length in the record must follow the new text, or GetDisplayText would cut the caption
    // short or reject the record. The size limit has been checked by now, so a text that is too
    // long leaves the run as it was.
    wy::PutWord(&record, 2, static_cast<unsigned>(fixed + text.size()));
    return wy::ReplaceRecord(run, record + text);
}

// Takes every object of the list but one out of the tree; the first failure ends it.
unsigned long removeAllBut(const std::vector<WYRTObject>& objects, const WYRTObject& keep) {
    // Each handle is copied so that RemoveThis can be called on it while the list stays const. A
    // null keep, as SetGraphic passes, spares none of them.
    for (WYRTObject object : objects) {
        if (object == keep) continue;
        const unsigned long status = object.RemoveThis(FALSE);
        if (status) return status;
    }
    return 0;
}

}  // namespace

// Collects handles to the direct children that pass the test, in document order. Callers insert
// and remove only after the walk is over, so changes to the tree cannot disturb it.
std::vector<WYRTObject> WYRTAttachmentBody::Children(bool (*which)(WYRTObjectBody*)) const {
    std::vector<WYRTObject> found;
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next())
        if (which(child)) found.push_back(wy::RTAccess::Handle(child));
    return found;
}

WYRTObject WYRTAttachmentBody::End() const {
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next())
        if (child->IsType(WYRTTYPE_HOTSPOT_END)) return wy::RTAccess::Handle(child);
    return WYRTObject();
}

// Leaves a single run with the new text, or none when the text is null or empty. The new text is
// put in place before the other runs go, so a failure in writing it does not cost the old caption.
unsigned long WYRTAttachmentBody::SetDisplayText(const WYString& text) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    try {
        const std::vector<WYRTObject> runs = Children(isRun);
        const std::vector<WYRTObject> graphics = Children(isGraphic);
        // Stays null for an empty text, which makes the final step remove every run. With run A,
        // the icon, then runs B and C, a new text goes into B, and A and C are removed.
        WYRTObject keep;
        if (!text.IsNull() && text.GetBufLength()) {
            // The first run after the icon, else the first run.
            for (const WYRTObject& run : runs)
                if (keep.IsNull() && (graphics.empty() || graphics.front().IsLeftOf(run))) keep = run;
            if (keep.IsNull() && !runs.empty()) keep = runs.front();
            const std::string bytes = wy::BytesOfText(text);
            unsigned long status;
            if (!keep.IsNull()) {
                status = replaceRunText(wy::RTAccess::Body(keep), bytes);
            } else {
                keep = newRun(bytes);
                // A new run goes right after the first icon, or before the end record when there
                // is no icon. An object with neither has no valid place for it and counts as
                // corrupt.
                WYRTObject place = graphics.empty() ? End() : graphics.front();
                if (place.IsNull()) return wy::Report(WYERR_CORRUPT);
                status = graphics.empty() ? place.InsertPreviousSibling(&keep) : place.InsertNextSibling(&keep);
            }
            if (status) return status;
        }
        return removeAllBut(runs, keep);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTAttachmentBody::SetGraphic(const WYRTObject& graphic) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    try {
        // Listed before the new icon is inserted. The final step removes everything in this list,
        // so the new copy survives although no object to keep is named there. A null graphic skips
        // the insertion and just removes the icons.
        const std::vector<WYRTObject> graphics = Children(isGraphic);
        if (!graphic.IsNull()) {
            // The copy goes where the first icon was, else before the caption or the end.
            WYRTObject copy;
            // A copy is inserted, so the caller's graphic stays where it is.
            unsigned long status = copy.Copy(graphic);
            if (status) return status;
            WYRTObject place = graphics.empty() ? WYRTObject() : graphics.front();
            if (place.IsNull()) {
                const std::vector<WYRTObject> runs = Children(isRun);
                place = runs.empty() ? End() : runs.front();
            }
            if (place.IsNull()) return wy::Report(WYERR_CORRUPT);
            status = place.InsertPreviousSibling(&copy);
            if (status) return status;
        }
        return removeAllBut(graphics, WYRTObject());
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTAttachment::SetDisplayText(const WYString& text) {
    return wy::WithBody<WYRTAttachmentBody>(*this, [&](WYRTAttachmentBody* body) { return body->SetDisplayText(text); });
}

unsigned long WYRTAttachment::SetGraphic(const WYGraphic& graphic) {
    return wy::WithBody<WYRTAttachmentBody>(*this, [&](WYRTAttachmentBody* body) { return body->SetGraphic(graphic); });
}

unsigned long WYRTAttachment::Detach(const WYString& path) {
    return wy::WithBody<WYRTAttachmentBody>(*this, [&](WYRTAttachmentBody* body) -> unsigned long {
        WYAttachment attachment;
        const unsigned long status = body->GetAttachment(nullptr, &attachment);
        return status ? wy::Report(status) : attachment.Detach(path);
    });
}

// Reports the style of the first run, even if later runs differ. Without a run it returns the
// defaults; with one, the object must be in rich text, because the font id is interpreted with
// that item's font table.
WYFontStyle WYRTAttachment::GetDisplayTextFontStyle() const {
    auto* body = wy::RequireBody<WYRTAttachmentBody>(*this);
    WYRTObjectBody* first = nullptr;
    for (WYRTObjectBody* child = body->FirstChild(); child && !first; child = child->Next())
        if (isRun(child)) first = child;
    WYFontStyle style;
    if (!first) {
        const unsigned long status = style.SetDefaults();
        if (status) wy::Throw(status);
        return style;
    }
    DWORD fontID = 0;
    unsigned long status = first->Read(sizeof fontID, &fontID, 4);
    if (status) wy::Throw(status);
    WYRichText richText;
    if (body->GetRichText(&richText) != 0) wy::Throw(WYERR_CORRUPT);
    WYFontTable fonts;
    status = richText.GetRichTextBody()->GetFontTable(&fonts);
    // Rich text without a font table is valid: the style is then made from the font id alone, with
    // a null table.
    if (status && status != WYWARN_NOT_FOUND) wy::Throw(status);
    return WYFontStyle(fontID, status ? static_cast<const WYFontTable*>(nullptr) : &fonts);
}

unsigned long WYRTAttachment::SetDisplayTextFontStyle(const WYFontStyle& style) {
    return wy::WithBody<WYRTAttachmentBody>(*this, [&](WYRTAttachmentBody* body) -> unsigned long {
        WYRichText richText;
        if (body->GetRichText(&richText) != 0) return wy::Report(WYERR_CORRUPT);
        WYFontStyle registered;
        // The style is registered with the rich text first, since a run stores just a font id and
        // that id must be known to the item's own font table.
        unsigned long status = richText.GetRichTextBody()->RegisterFontStyle(&style, &registered, 0xFFFFFFFFUL);
        if (status) return status;
        const DWORD fontID = static_cast<DWORD>(registered.GetFontID());
        for (WYRTObjectBody* child = body->FirstChild(); child; child = child->Next()) {
            if (!isRun(child)) continue;
            // Overwrites the 4 bytes of the font id at offset 4 in each run. The length and the
            // text stay as they are, so the record keeps its size.
            status = child->Write(sizeof fontID, &fontID, 4, 0);
            if (status) return status;
        }
        return 0;
    });
}
