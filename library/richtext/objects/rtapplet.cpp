// Applets: the active objects whose code files are attachments of the note record, listed by
// name in the object's internal links. Naming and importing give an empty handle a new applet;
// the file operations work on the note record that holds the applet's rich text.
#include "rthandles.h"
#include "rtkinds.h"
#include "wyattach.h"
#include "wyutil.h"

#include <vector>

namespace {

// The file of a listed name in the directory: a separator is added unless the directory ends
// in one (either kind is accepted; the one added is this system's). A name is the file's name
// in the folder and nothing more (stored names come from databases made elsewhere): its
// file-name part only, and none that names no file (0xC0000019).
unsigned long fileInFolder(const WYString& directory, const WYString& name, WYString* path) {
    const WYString part = WYGetFileNameFromPath(name);
    if (wy::NamesNoFile(part)) return wy::Report(WYERR_INVALID_PARAMETER);
    std::string joined = wy::BytesOfText(directory);
    if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') joined += '/';
    joined += wy::BytesOfText(part);
    *path = wy::TextOfBytes(joined);
    return 0;
}

bool empty(const WYString& text) { return text.IsNull() || text.GetBufLength() == 0; }

// The note record that holds the applet's rich text; 0xC0000048 when that rich text has no
// note body, the rich text's own status when the applet is in none.
unsigned long owningNote(WYActiveObjectBody* body, WYNoteBody** note) {
    WYRichText richText;
    const unsigned long status = body->GetRichText(&richText);
    if (status) return status;
    *note = richText.GetRichTextBody()->GetNoteBody();
    if (!*note) return wy::Report(WYERR_ITEM_NOT_IN_NOTE);
    return 0;
}

template <class Op>
unsigned long withApplet(const WYRTObject& handle, Op op) {
    return wy::WithActive<WYRTJavaAppletBody>(handle, op);
}

WYRTJavaAppletBody* readable(const WYRTObject& handle) { return wy::ReadableActive<WYRTJavaAppletBody>(handle); }

// Lists one more link (the count field follows) and rewrites the record; the list comes back
// as it was on failure.
unsigned long writeLinks(WYActiveObjectBody* body, const wy::ActiveObjectInternalLinks& links) {
    const wy::ActiveObjectInternalLinks old = body->Links;
    const WORD oldCount = body->Data.linkCount;
    if (links.count() > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    body->Links = links;
    body->Data.linkCount = static_cast<WORD>(links.count());
    const unsigned long status = body->WriteRecord();
    if (status) {
        body->Links = old;
        body->Data.linkCount = oldCount;
    }
    return status;
}

}  // namespace

WYRTJavaApplet::WYRTJavaApplet(const WYRTObject& other) : WYActiveObject() {
    if (other.IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    *this = other;
}

WY_RT_HANDLE_PARTS(WYRTJavaApplet, WYActiveObject, WYRTTYPE_JAVA_APPLET, false, WYCLASSID_WYRTJAVAAPPLET)

WYRTJavaApplet::WYRTJavaApplet(WYRTJavaAppletBody* body) : WYActiveObject(body) {}

WYRTJavaApplet& WYRTJavaApplet::operator=(WYRTJavaAppletBody* body) {
    WYRTObject::operator=(static_cast<WYRTObjectBody*>(body));
    return *this;
}

WYRTJavaAppletBody* WYRTJavaApplet::GetRTJavaAppletBody() const {
    return wy::RequireBody<WYRTJavaAppletBody>(*this);
}

unsigned long WYRTJavaApplet::EnsureBody() {
    if (!IsNull()) return 0;
    try {
        BindBody(new WYRTJavaAppletBody(static_cast<WORD>(0xFFAD)));
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

unsigned long WYRTJavaApplet::GetSize() const { return readable(*this)->GetSize(); }

WYString WYRTJavaApplet::GetBaseClassName() const { return wy::TextOfBytes(readable(*this)->ClassName); }

WYString WYRTJavaApplet::GetObjectName() const { return wy::TextOfBytes(readable(*this)->ObjectName); }

unsigned long WYRTJavaApplet::SetBaseClassName(const WYString& name) {
    const unsigned long status = EnsureBody();
    if (status) return status;
    return withApplet(*this, [&](WYRTJavaAppletBody* body) { return body->SetText(&body->ClassName, name); });
}

unsigned long WYRTJavaApplet::SetObjectName(const WYString& name) {
    const unsigned long status = EnsureBody();
    if (status) return status;
    return withApplet(*this, [&](WYRTJavaAppletBody* body) { return body->SetText(&body->ObjectName, name); });
}

WYText WYRTJavaApplet::GetFilenames() const {
    auto* body = readable(*this);
    WYText names;
    for (unsigned long i = 0; i < body->Links.count(); ++i) {
        const unsigned long status = names.Append(wy::TextOfBytes(body->Links[i].name));
        if (status) wy::Throw(status);
    }
    return names;
}

unsigned long WYRTJavaApplet::ImportFile(const WYString& file, const WYString& directory) {
    const unsigned long made = EnsureBody();
    if (made) return made;
    return withApplet(*this, [&](WYRTJavaAppletBody* body) -> unsigned long {
        if (empty(file) || empty(directory)) return wy::Report(WYERR_INVALID_PARAMETER);
        if (body->Links.find(file) >= 0) return wy::Report(WYERR_ALREADY_IN_LIST);
        WYNoteBody* note = nullptr;
        unsigned long status = owningNote(body, &note);
        if (status) return status;
        // The listed record is built first, so that a record that cannot take the name fails
        // before the note record changes.
        wy::ActiveObjectInternalLinks links = body->Links;
        wy::ActiveObjectInternalLink link;
        link.name = wy::BytesOfText(file);
        status = links.append(link);
        if (status) return status;
        if (ODSLength(_CDHOTSPOTBEGIN) + ODSLength(_CDACTIVEOBJECT) + body->URL.size() + body->CodeBase.size() +
                body->ClassName.size() + body->ObjectName.size() + body->Parameters.GetSize() + links.size() >
            0xFFFF)
            return wy::Report(WYERR_INVALID_PARAMETER);
        WYString path;
        status = fileInFolder(directory, file, &path);
        if (status) return status;
        WYItem attached;
        status = note->ReplaceRTAttachment(path, file, &attached);
        if (status) return status;
        status = writeLinks(body, links);
        if (status) {
            // Nothing lists the new attachment: it goes again.
            WYAttachment made(attached);
            wy::Unreported(note->DeleteAttachment(&made, 0));
        }
        return status;
    });
}

unsigned long WYRTJavaApplet::ImportFiles(const WYText& files, const WYString& directory) {
    const unsigned long count = files.IsNull() ? 0 : files.GetCount();
    for (unsigned long i = 0; i < count; ++i) {
        const unsigned long status = ImportFile(WYString(files[i]), directory);
        if (status) return status;
    }
    return count ? 0 : EnsureBody();
}

unsigned long WYRTJavaApplet::ReimportFile(const WYString& file, const WYString& directory) {
    const unsigned long made = EnsureBody();
    if (made) return made;
    return withApplet(*this, [&](WYRTJavaAppletBody* body) -> unsigned long {
        if (empty(file) || empty(directory)) return wy::Report(WYERR_INVALID_PARAMETER);
        if (body->Links.find(file) < 0) return wy::Report(WYERR_JAVA_CODE_MISSING);
        WYNoteBody* note = nullptr;
        unsigned long status = owningNote(body, &note);
        if (status) return status;
        WYString path;
        status = fileInFolder(directory, file, &path);
        if (status) return status;
        WYItem attached;
        status = note->ReplaceRTAttachment(path, file, &attached);
        if (status) return status;
        return body->WriteRecord();
    });
}

unsigned long WYRTJavaApplet::ReimportAllFiles(const WYString& directory) {
    const unsigned long made = EnsureBody();
    if (made) return made;
    const WYText names = GetFilenames();
    for (unsigned long i = 0; i < names.GetCount(); ++i) {
        const unsigned long status = ReimportFile(WYString(names[i]), directory);
        if (status) return status;
    }
    return 0;
}

unsigned long WYRTJavaApplet::ExportFile(const WYString& file, const WYString& path) const {
    return withApplet(*this, [&](WYRTJavaAppletBody* body) -> unsigned long {
        if (body->Links.find(file) < 0) return wy::Report(WYERR_JAVA_CODE_MISSING);
        WYNoteBody* note = nullptr;
        const unsigned long status = owningNote(body, &note);
        if (status) return status;
        WYAttachment attachment;
        if (note->GetAttachment(file, &attachment) != 0) return wy::Report(WYERR_JAVA_CODE_MISSING);
        return attachment.Detach(path);
    });
}

unsigned long WYRTJavaApplet::ExportAllFiles(const WYString& directory) const {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    // A directory must name where the files go.
    if (empty(directory)) return wy::Report(WYERR_INVALID_PARAMETER);
    // The names as the record lists them (a text list would drop an empty one).
    std::vector<WYString> names;
    const unsigned long listed = withApplet(*this, [&](WYRTJavaAppletBody* body) -> unsigned long {
        for (unsigned long i = 0; i < body->Links.count(); ++i) names.push_back(wy::TextOfBytes(body->Links[i].name));
        return 0;
    });
    if (listed) return listed;
    for (const WYString& name : names) {
        WYString path;
        unsigned long status = fileInFolder(directory, name, &path);
        if (!status) status = ExportFile(name, path);
        if (status) return status;
    }
    return 0;
}

unsigned long WYRTJavaApplet::RemoveFile(const WYString& file) {
    return withApplet(*this, [&](WYRTJavaAppletBody* body) -> unsigned long {
        if (empty(file)) return wy::Report(WYERR_INVALID_PARAMETER);
        const long index = body->Links.find(file);
        if (index < 0) return wy::Report(WYERR_JAVA_CODE_MISSING);
        WYNoteBody* note = nullptr;
        unsigned long status = owningNote(body, &note);
        if (status) return status;
        if (!note->HasAttachment(file)) return wy::Report(WYERR_JAVA_CODE_MISSING);
        wy::ActiveObjectInternalLinks links = body->Links;
        status = links.remove(static_cast<unsigned long>(index), 1);
        if (status) return status;
        status = note->DeleteAttachment(file, 1);
        if (status) return status;
        return writeLinks(body, links);
    });
}

unsigned long WYRTJavaApplet::RemoveAllFiles() {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    for (;;) {
        const WYText names = GetFilenames();
        if (names.GetCount() == 0) return 0;
        const unsigned long status = RemoveFile(WYString(names[0]));
        if (status) return status;
    }
}

unsigned long WYRTJavaApplet::ReorderFilename(const WYString& file, unsigned long position) {
    return withApplet(*this, [&](WYRTJavaAppletBody* body) -> unsigned long {
        if (position >= body->Links.count()) return wy::Report(WYERR_SUBSCRIPT);
        const long index = body->Links.find(file);
        if (index < 0) return wy::Report(WYERR_NO_MATCH);
        wy::ActiveObjectInternalLinks links = body->Links;
        const wy::ActiveObjectInternalLink link = links[static_cast<unsigned long>(index)];
        unsigned long status = links.remove(static_cast<unsigned long>(index), 1);
        if (!status) status = links.insert(position, link);
        return status ? status : writeLinks(body, links);
    });
}
