// Form fields and subforms in a container's rich text: lookups by name (a subform also by any
// of its aliases), deletion by name, the checks an object holding fields or subforms must pass
// before it goes into rich text (a form note as target, names the form does not hold yet, no
// subform inside a subform note, subform notes that exist) and its entry in the form's lists,
// shared fields placed and unshared, named subforms placed.
#include "rtobjects.h"
#include "rtkinds.h"
#include "wyrtfield.h"
#include "wyrtsubf.h"

#include <string>
#include <vector>

namespace {

using wy::RTAccess;
using wy::VisitObjectsOfType;

constexpr unsigned long kSubformNotFound = 0xC000008BUL;      // "Cannot locate subform note"
constexpr unsigned long kForeignSubform = 0xC000008FUL;       // "Attempt to insert subform with duplicate name from another database"
constexpr unsigned long kForeignSharedField = 0xC0000091UL;   // "Attempt to insert shared field from another database"
constexpr WORD kSharedFlag = 0x0800;

wy::FormListHooks g_hooks{};
bool g_hooksSet = false;

// The subform test of the note class, which the note handle keeps to itself.
struct SubformTest : WYNote {
    using WYNote::IsSubform;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimmed(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isSpace(text[first])) ++first;
    while (last > first && isSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// The pieces of a text between the delimiters (all of them, or only the first), pieces of no
// characters dropped and white space trimmed from the others. The delimiters are ASCII, so a
// split never falls inside a character.
std::vector<std::string> pieces(const std::string& text, const char* delimiters, bool firstOnly) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t at = text.find_first_of(delimiters, start);
        if (at == std::string::npos || (firstOnly && !out.empty()) || (firstOnly && start > 0)) at = text.size();
        if (at > start) out.push_back(trimmed(text.substr(start, at - start)));
        start = at + 1;
    }
    return out;
}

std::string bytesOf(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }

unsigned long fieldName(WYRTObjectBody* body, WYString* name) {
    return static_cast<WYFormFieldBody*>(body)->GetName(name);
}

unsigned long subformName(WYRTObjectBody* body, WYString* name) {
    return static_cast<WYRTSubformBody*>(body)->GetName(name);
}

// The first object of the type whose body `matches` (a status, and whether it matched) in
// document order; none found is WYWARN_NOT_FOUND, unreported; a failed read is reported.
template <class Matches>
unsigned long findFirstOfType(WYRTBaseContainerBody* container, WYRTTYPE type, Matches matches, WYRTObject* match) {
    const unsigned long status = VisitObjectsOfType(container, type, [&](const WYRTObject& object, bool* stop) {
        bool hit = false;
        const unsigned long read = matches(RTAccess::Body(object), &hit);
        if (read) return read;
        if (hit) {
            *match = object;
            *stop = true;
        }
        return 0UL;
    });
    if (status == WYWARN_NOT_FOUND) return status;
    return status ? wy::Report(status) : 0UL;
}

}  // namespace

unsigned long WYRTContainerBody::GetFormField(const WYString& name, WYFormField* result) {
    try {
        if (name.GetBufLength() == 0) return wy::Report(WYERR_NULL_STRING);
        if (result) *result = WYFormField();
        WYRTObject match;
        const unsigned long status = findFirstOfType(this, WYRTTYPE_FORM_FIELD, [&](WYRTObjectBody* field, bool* hit) {
            WYString own;
            const unsigned long read = fieldName(field, &own);
            if (!read) *hit = WYStringCompare(own, name, 0) == 0;
            return read;
        }, &match);
        if (status) return status;
        if (result) *result = match;
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long wy::FindFieldNamedLike(WYRTBaseContainerBody* top, const WYString& name, const WYRTObjectBody* except) {
    WYRTObject match;
    return findFirstOfType(top, WYRTTYPE_FORM_FIELD, [&](WYRTObjectBody* field, bool* hit) {
        WYString own;
        const unsigned long read = field == except ? 0 : fieldName(field, &own);
        if (!read && field != except) *hit = WYStringCompare(own, name, 3) == 0;
        return read;
    }, &match);
}

namespace {

// The first named subform of the tree, other than except, one of whose names is the name
// looked for (the first piece of the text: before its first "|", "," or ";", or after it when
// nothing stands before it). WYWARN_NOT_FOUND unreported; an empty name looked for is 0xC0000019.
unsigned long findSubformNamed(WYRTBaseContainerBody* container, const WYString& name, const WYRTObjectBody* except,
                               WYRTObject* match) {
    const std::vector<std::string> asked = pieces(bytesOf(name), "|,;", true);
    if (asked.empty() || asked.front().empty()) return wy::Report(WYERR_INVALID_PARAMETER);
    const WYString wanted(asked.front().c_str());
    return findFirstOfType(container, WYRTTYPE_SUBFORM, [&](WYRTObjectBody* subform, bool* hit) {
        if (subform == except) return 0UL;
        WYString own;
        const unsigned long read = subformName(subform, &own);
        if (read) return read;
        for (const std::string& alias : pieces(bytesOf(own), "|;", false))
            if (WYStringCompare(WYString(alias.c_str()), wanted, 0) == 0) *hit = true;
        return 0UL;
    }, match);
}

}  // namespace

unsigned long WYRTContainerBody::GetRTSubform(const WYString& name, WYRTSubform* result) {
    try {
        if (name.GetBufLength() == 0) return wy::Report(WYERR_NULL_STRING);
        if (result) *result = WYRTSubform();
        WYRTObject match;
        const unsigned long status = findSubformNamed(this, name, nullptr, &match);
        if (status) return status;
        if (result) *result = match;
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::DeleteFormField(const WYString& name) {
    WYFormField field;
    const unsigned long status = GetFormField(name, &field);
    return status ? status : Delete(&field);
}

unsigned long WYRTContainerBody::DeleteRTSubform(const WYString& name) {
    WYRTSubform subform;
    const unsigned long status = GetRTSubform(name, &subform);
    return status ? status : Delete(&subform);
}

namespace {

// The named subforms of a subtree in document order (a subform holds no other).
void collectSubforms(WYRTObjectBody* root, std::vector<WYRTObject>* subforms) {
    if (!root->IsType(WYRTTYPE_BASE_CONTAINER) || root->IsType(WYRTTYPE_FORM_FIELD)) return;
    for (WYRTObjectBody* child = static_cast<WYRTBaseContainerBody*>(root)->FirstChild(); child; child = child->Next()) {
        if (child->IsType(WYRTTYPE_SUBFORM))
            subforms->push_back(RTAccess::Handle(child));
        else if (!child->IsType(WYRTTYPE_BASE_SUBFORM))
            collectSubforms(child, subforms);
    }
}

// The fields of the object outside subforms (a field object is its own only one) and its
// named subforms (a subform object is its own only one).
void formObjectsOf(const WYRTObject& object, std::vector<WYRTObject>* fields, std::vector<WYRTObject>* subforms) {
    WYRTObjectBody* body = RTAccess::Body(object);
    if (body->IsType(WYRTTYPE_FORM_FIELD)) {
        fields->push_back(object);
    } else if (body->IsType(WYRTTYPE_SUBFORM)) {
        subforms->push_back(object);
    } else if (!body->IsType(WYRTTYPE_BASE_SUBFORM)) {
        wy::CollectFormFields(body, fields);
        collectSubforms(body, subforms);
    }
}

WYDatabaseBody* noteDatabase(const WYRichText& richText) {
    WYNoteBody* note = richText.IsNull() ? nullptr : richText.GetRichTextBody()->GetNoteBody();
    return note ? note->GetDatabaseBody() : nullptr;
}

unsigned long unshareIfShared(const WYRTObject& field) {
    auto* body = static_cast<WYFormFieldBody*>(RTAccess::Body(field));
    WORD flags = 0;
    const unsigned long status = body->GetFlags(&flags);
    if (status) return status;
    return (flags & kSharedFlag) ? body->Unshare() : 0;
}

}  // namespace

void wy::CollectFormFields(WYRTObjectBody* root, std::vector<WYRTObject>* fields) {
    if (!root->IsType(WYRTTYPE_BASE_CONTAINER)) return;
    for (WYRTObjectBody* child = static_cast<WYRTBaseContainerBody*>(root)->FirstChild(); child; child = child->Next()) {
        if (child->IsType(WYRTTYPE_FORM_FIELD))
            fields->push_back(RTAccess::Handle(child));
        else if (!child->IsType(WYRTTYPE_BASE_SUBFORM))
            CollectFormFields(child, fields);
    }
}

bool wy::SameDatabase(WYDatabaseBody* a, WYDatabaseBody* b) {
    if (!a || !b) return false;
    if (a == b) return true;
    const TIMEDATE left = *a->GetDatabaseID();
    const TIMEDATE* right = b->GetDatabaseID();
    return left.Innards[0] == right->Innards[0] && left.Innards[1] == right->Innards[1];
}

WYNoteBody* wy::FormNoteOf(WYRTObjectBody* object) {
    WYRichText richText;
    const unsigned long status = object->GetRichText(&richText);
    if (status == WYWARN_NOT_FOUND) return nullptr;
    if (status) wy::Throw(status);
    WYNoteBody* note = richText.IsNull() ? nullptr : richText.GetRichTextBody()->GetNoteBody();
    return note && (note->GetNoteType() & NOTE_CLASS_FORM) ? note : nullptr;
}

unsigned long wy::LeaveFormLists(WYRTObjectBody* object, WYNoteBody* note) {
    if (!note || object->IsClosed()) return 0;
    const FormListHooks* hooks = GetFormListHooks();
    auto tolerated = [](unsigned long status) { return status == WYWARN_NOT_FOUND ? 0 : status; };
    std::vector<WYRTObject> fields;
    if (object->IsType(WYRTTYPE_FORM_FIELD)) {
        fields.push_back(RTAccess::Handle(object));
    } else if (object->IsType(WYRTTYPE_SUBFORM)) {
        WYString name;
        unsigned long status = static_cast<WYRTSubformBody*>(object)->GetName(&name);
        if (!status) status = tolerated(wy::RemoveSubformName(note, name));
        if (status) return status;
        CollectFormFields(object, &fields);
    }
    for (const WYRTObject& field : fields) {
        const unsigned long status = hooks ? tolerated(hooks->removeField(note, RTAccess::Body(field))) : 0;
        if (status) return status;
    }
    return 0;
}

void wy::RegisterFormListHooks(const FormListHooks& hooks) {
    g_hooks = hooks;
    g_hooksSet = true;
}

const wy::FormListHooks* wy::GetFormListHooks() { return g_hooksSet ? &g_hooks : nullptr; }

unsigned long wy::FormRegistration::Run() const {
    const FormListHooks* hooks = GetFormListHooks();
    if (empty() || !hooks) return 0;
    unsigned long status = 0;
    // Fields from another database arrive as plain fields.
    if (foreign) {
        for (const WYRTObject& field : fields)
            if (!status) status = unshareIfShared(field);
        for (const auto& subform : subforms)
            for (const WYRTObject& field : subform.second)
                if (!status) status = unshareIfShared(field);
        if (status) return status;
    }
    std::vector<WYRTObject> added;
    std::vector<WYString> names;
    auto enter = [&](const WYRTObject& field) -> unsigned long {
        auto* body = static_cast<WYFormFieldBody*>(RTAccess::Body(field));
        if (subformNote) {
            WYString name;
            const unsigned long read = body->GetName(&name);
            return read ? read : hooks->addSubformFieldItem(target, name, body->GetDataType());
        }
        const unsigned long entered = hooks->addField(target, field);
        if (!entered) added.push_back(field);
        return entered;
    };
    for (const WYRTObject& field : fields)
        if (!status) status = enter(field);
    for (const auto& subform : subforms) {
        for (const WYRTObject& field : subform.second)
            if (!status) status = enter(field);
        WYString name;
        if (!status) status = static_cast<WYRTSubformBody*>(RTAccess::Body(subform.first))->GetName(&name);
        if (!status) status = hooks->addSubformName(target, name);
        if (!status) names.push_back(name);
    }
    if (status) {
        // What this run entered leaves the lists again: the object does not go in.
        for (auto it = added.rbegin(); it != added.rend(); ++it) hooks->removeField(target, RTAccess::Body(*it));
        for (const WYString& name : names) wy::RemoveSubformName(target, name);
    }
    return status;
}

unsigned long WYRTContainerBody::PrepareFormObjects(WYDatabaseBody* subformDatabase, const WYRTObject& object,
                                                    wy::FormRegistration* registration, const WYRTObject* placed) {
    try {
        WYRTObjectBody* body = RTAccess::Body(object);
        if (!body) return wy::Report(WYERR_INVALID_PARAMETER);
        const bool container = body->IsType(WYRTTYPE_CONTAINER);
        auto* inside = container ? static_cast<WYRTBaseContainerBody*>(body) : nullptr;
        auto firstOf = [&](WYRTTYPE type, WYRTObject* out) -> unsigned long {
            if (inside) {
                const unsigned long status = inside->FindFirst(type, out);
                return status == WYWARN_NOT_FOUND ? 0 : status;
            }
            if (body->IsType(type)) *out = object;
            return 0;
        };
        WYRTObject field;
        WYRTObject anySubform;
        WYRTObject namedSubform;
        unsigned long status = firstOf(WYRTTYPE_FORM_FIELD, &field);
        if (!status) status = firstOf(WYRTTYPE_BASE_SUBFORM, &anySubform);
        if (!status) status = firstOf(WYRTTYPE_SUBFORM, &namedSubform);
        if (status) return wy::Report(status);
        if (field.IsNull() && anySubform.IsNull()) return 0;

        // The target: the note whose rich text this container is part of, which must be a form.
        WYRichText richText;
        status = GetRichText(&richText);
        if (status && status != WYWARN_NOT_FOUND) return wy::Report(status);
        WYNoteBody* target = richText.IsNull() ? nullptr : richText.GetRichTextBody()->GetNoteBody();
        if (target && !(target->GetNoteType() & NOTE_CLASS_FORM)) return wy::Report(WYERR_NOT_FORM_NOTE);
        WYDatabaseBody* targetDatabase = target ? target->GetDatabaseBody() : nullptr;

        // The source database: a field brought from other rich text must come from a form; a
        // named subform comes from its subform note.
        WYDatabaseBody* sourceDatabase = nullptr;
        if (!field.IsNull()) {
            WYRichText source;
            status = RTAccess::Body(field)->GetRichText(&source);
            if (status && status != WYWARN_NOT_FOUND) return wy::Report(status);
            WYNoteBody* from = source.IsNull() ? nullptr : source.GetRichTextBody()->GetNoteBody();
            if (from && !(from->GetNoteType() & NOTE_CLASS_FORM)) return wy::Report(WYERR_NOT_FORM_NOTE);
            sourceDatabase = from ? from->GetDatabaseBody() : nullptr;
        } else if (!namedSubform.IsNull()) {
            WYNote note;
            status = static_cast<WYRTSubformBody*>(RTAccess::Body(namedSubform))->FindSubformNote(subformDatabase, &note);
            if (status == WYWARN_NOT_FOUND) return wy::Report(kSubformNotFound);
            if (status) return wy::Report(status);
            sourceDatabase = note.GetDatabase().GetDatabaseBody();
        }
        const bool foreign = targetDatabase && sourceDatabase && !wy::SameDatabase(targetDatabase, sourceDatabase);

        if (!anySubform.IsNull()) {
            if (target && SubformTest::IsSubform(target->GetNoteHandle())) return wy::Report(WYERR_SUBFORM_IN_SUBFORM);
            if (!namedSubform.IsNull() && !targetDatabase) return wy::Report(WYERR_SUBFORM_WITHOUT_DATABASE);
        }

        WYRTObject topObject;
        status = GetTopContainer(&topObject, FALSE);
        if (status) return status == WYWARN_NOT_FOUND ? status : wy::Report(status);
        auto* top = static_cast<WYRTContainerBody*>(RTAccess::Body(topObject));

        // Names the form already holds: every field outside subforms, every named subform and
        // the fields inside it; a named subform's note must exist, and one from another
        // database may not bring a name the target database uses. The object may be the tree
        // itself (rich text loaded from another note record): each of its fields and subforms
        // is then looked for among the others, never found as itself.
        const bool inTree = body == top;
        const bool intoSubformNote = target && SubformTest::IsSubform(target->GetNoteHandle());
        auto fieldTaken = [&](const WYRTObject& each) -> unsigned long {
            WYString name;
            unsigned long read = fieldName(RTAccess::Body(each), &name);
            if (read) return read;
            read = wy::FindFieldNamedLike(top, name, inTree ? RTAccess::Body(each) : nullptr);
            if (read == 0) return wy::Report(WYERR_FIELD_EXISTS);
            if (read != WYWARN_NOT_FOUND) return read;
            // A subform note gets an item of the field's name, which may not be there yet.
            if (intoSubformNote && target->HasItem(name)) return wy::Report(WYERR_ITEM_EXISTS);
            return 0UL;
        };
        auto subformTaken = [&](const WYRTObject& each) -> unsigned long {
            auto* subform = static_cast<WYRTSubformBody*>(RTAccess::Body(each));
            WYString name;
            unsigned long read = subformName(subform, &name);
            if (read) return read;
            WYRTObject other;
            read = inTree ? findSubformNamed(top, name, subform, &other) : top->GetRTSubform(name, nullptr);
            if (read == 0) return wy::Report(WYERR_SUBFORM_EXISTS);
            if (read != WYWARN_NOT_FOUND) return read;
            WYNote note;
            read = subform->FindSubformNote(subformDatabase, &note);
            if (read == WYWARN_NOT_FOUND) return wy::Report(kSubformNotFound);
            if (read) return read;
            if (foreign) {
                WYNote existing;
                read = targetDatabase->FindFormNote(name, 1, &existing);
                if (read == 0) return wy::Report(kForeignSubform);
                if (read != WYERR_NO_MATCH) return read;
            }
            std::vector<WYRTObject> own;
            wy::CollectFormFields(subform, &own);
            for (const WYRTObject& f : own) {
                read = fieldTaken(f);
                if (read) return read;
            }
            return 0UL;
        };
        std::vector<WYRTObject> fields;
        std::vector<WYRTObject> subforms;
        formObjectsOf(object, &fields, &subforms);
        for (const WYRTObject& f : fields) {
            status = fieldTaken(f);
            if (status) return wy::Report(status);
        }
        for (const WYRTObject& s : subforms) {
            status = subformTaken(s);
            if (status) return wy::Report(status);
        }

        // What goes into the form's lists: the objects of the copy that is placed.
        wy::FormRegistration entry;
        entry.target = target && (target->GetNoteType() & NOTE_CLASS_FORM) ? target : nullptr;
        entry.subformNote = intoSubformNote;
        entry.foreign = foreign;
        std::vector<WYRTObject> placedSubforms;
        formObjectsOf(placed ? *placed : object, &entry.fields, &placedSubforms);
        for (const WYRTObject& s : placedSubforms) {
            std::vector<WYRTObject> own;
            wy::CollectFormFields(RTAccess::Body(s), &own);
            entry.subforms.emplace_back(s, std::move(own));
        }
        if (registration) {
            // The form's list is read before the object goes in, so that it is entered once.
            const wy::FormListHooks* hooks = wy::GetFormListHooks();
            if (hooks && entry.target && !entry.subformNote) {
                status = hooks->loadFields(entry.target);
                if (status) return wy::Report(status);
            }
            *registration = std::move(entry);
            return 0;
        }
        status = entry.Run();
        return status ? wy::Report(status) : 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::UnshareFormFields() {
    try {
        std::vector<WYRTObject> fields;
        std::vector<WYRTObject> subforms;
        wy::CollectFormFields(this, &fields);
        collectSubforms(this, &subforms);
        for (const WYRTObject& s : subforms) wy::CollectFormFields(RTAccess::Body(s), &fields);
        for (const WYRTObject& f : fields) {
            // A reference whose shared field is no longer there keeps its own record as it is.
            auto* body = static_cast<WYFormFieldBody*>(RTAccess::Body(f));
            WYNote shared;
            WORD flags = 0;
            unsigned long status = body->GetFlags(&flags);
            if (!status && (flags & kSharedFlag)) status = body->FindSharedField(&shared);
            if (status == WYWARN_NOT_FOUND || (!status && shared.IsNull())) continue;
            if (!status) status = body->Unshare();
            if (status) return wy::Report(status);
        }
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::InsertSharedField(const WYNote& sharedField, WYRTCursor* cursor, WYFormField* result) {
    try {
        if (sharedField.IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
        WYRichText richText;
        unsigned long status = GetRichText(&richText);
        if (status) return status == WYWARN_NOT_FOUND ? status : wy::Report(status);
        if (!wy::SameDatabase(noteDatabase(richText), sharedField.GetDatabase().GetDatabaseBody()))
            return wy::Report(kForeignSharedField);
        // The copy becomes a reference before it goes in, so that a failure leaves nothing
        // behind; it is placed as a new object (the shared-field note is no form to come from).
        WYRTObject copy;
        status = wy::WithSharedFieldDefinition(sharedField, [&](const WYFormField& definition) {
            return copy.Copy(definition);
        });
        if (!status) status = static_cast<WYFormFieldBody*>(RTAccess::Body(copy))->SetSharedField(sharedField);
        WYRTObject placed;
        if (!status) status = Append(copy, TRUE, FALSE, TRUE, cursor, &placed);
        if (status) return status;
        if (result) *result = placed;
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::InsertSubform(const WYRTObject& subform, WYRTCursor* cursor, WYRTSubform* result) {
    try {
        WYRTObject placed;
        const unsigned long status = Append(subform, TRUE, FALSE, TRUE, cursor, &placed);
        if (status) return status;
        if (result) *result = placed;
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
