// Form fields and subforms in a container's rich text: lookups by name (a subform also by any
// of its aliases), deletion by name, and the checks an object holding fields or subforms must
// pass before it goes into rich text (a form note as target, names the form does not hold yet,
// no subform inside a subform note).
#include "rtkinds.h"
#include "wyrtfield.h"
#include "wyrtsubf.h"

#include <string>
#include <vector>

namespace {

using wy::RTAccess;
using wy::VisitObjectsOfType;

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

}  // namespace

unsigned long WYRTContainerBody::GetFormField(const WYString& name, WYFormField* result) {
    try {
        if (name.GetBufLength() == 0) return wy::Report(WYERR_NULL_STRING);
        if (result) *result = WYFormField();
        WYRTObject match;
        const unsigned long status = VisitObjectsOfType(this, WYRTTYPE_FORM_FIELD, [&](const WYRTObject& field, bool* stop) {
            WYString own;
            const unsigned long read = fieldName(RTAccess::Body(field), &own);
            if (read) return read;
            if (WYStringCompare(own, name, 0) == 0) {
                match = field;
                *stop = true;
            }
            return 0UL;
        });
        if (status == WYWARN_NOT_FOUND) return status;
        if (status) return wy::Report(status);
        if (result) *result = match;
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::GetRTSubform(const WYString& name, WYRTSubform* result) {
    try {
        if (name.GetBufLength() == 0) return wy::Report(WYERR_NULL_STRING);
        if (result) *result = WYRTSubform();
        // The name looked for is the first piece of the given text: before its first "|", ","
        // or ";", or after it when nothing stands before it.
        const std::vector<std::string> asked = pieces(bytesOf(name), "|,;", true);
        if (asked.empty() || asked.front().empty()) return wy::Report(WYERR_INVALID_PARAMETER);
        const std::string wanted = asked.front();
        const WYString wantedText(wanted.c_str());
        WYRTObject match;
        const unsigned long status = VisitObjectsOfType(this, WYRTTYPE_SUBFORM, [&](const WYRTObject& subform, bool* stop) {
            WYString own;
            const unsigned long read = subformName(RTAccess::Body(subform), &own);
            if (read) return read;
            for (const std::string& alias : pieces(bytesOf(own), "|;", false)) {
                if (WYStringCompare(WYString(alias.c_str()), wantedText, 0) == 0) {
                    match = subform;
                    *stop = true;
                    break;
                }
            }
            return 0UL;
        });
        if (status == WYWARN_NOT_FOUND) return status;
        if (status) return wy::Report(status);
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

unsigned long WYRTContainerBody::PrepareFormObjects(WYDatabaseBody* subformDatabase, const WYRTObject& object) {
    (void)subformDatabase;  // the subform's design note is not looked up here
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
        if (target && !(target->GetNoteType() & 0x0004)) return wy::Report(WYERR_NOT_FORM_NOTE);
        // A field brought from other rich text must come from a form too.
        if (!field.IsNull()) {
            WYRichText source;
            status = RTAccess::Body(field)->GetRichText(&source);
            if (status && status != WYWARN_NOT_FOUND) return wy::Report(status);
            WYNoteBody* from = source.IsNull() ? nullptr : source.GetRichTextBody()->GetNoteBody();
            if (from && !(from->GetNoteType() & 0x0004)) return wy::Report(WYERR_NOT_FORM_NOTE);
        }
        if (!anySubform.IsNull()) {
            if (target && SubformTest::IsSubform(target->GetNoteHandle())) return wy::Report(WYERR_SUBFORM_IN_SUBFORM);
            if (!namedSubform.IsNull() && !(target && target->GetDatabaseBody()))
                return wy::Report(WYERR_SUBFORM_WITHOUT_DATABASE);
        }

        WYRTObject topObject;
        status = GetTopContainer(&topObject, FALSE);
        if (status) return status == WYWARN_NOT_FOUND ? status : wy::Report(status);
        auto* top = static_cast<WYRTContainerBody*>(RTAccess::Body(topObject));

        // Names the form already holds: every field outside subforms, every named subform and
        // the fields inside it.
        auto fieldTaken = [&](const WYRTObject& each) -> unsigned long {
            WYString name;
            unsigned long read = fieldName(RTAccess::Body(each), &name);
            if (read) return read;
            read = top->GetFormField(name, nullptr);
            if (read == 0) return wy::Report(WYERR_FIELD_EXISTS);
            return read == WYWARN_NOT_FOUND ? 0 : read;
        };
        auto subformTaken = [&](const WYRTObject& each) -> unsigned long {
            WYString name;
            unsigned long read = subformName(RTAccess::Body(each), &name);
            if (read) return read;
            read = top->GetRTSubform(name, nullptr);
            if (read == 0) return wy::Report(WYERR_SUBFORM_EXISTS);
            if (read != WYWARN_NOT_FOUND) return read;
            auto* own = static_cast<WYRTBaseContainerBody*>(RTAccess::Body(each));
            if (!RTAccess::Body(each)->IsType(WYRTTYPE_BASE_CONTAINER)) return 0UL;
            read = VisitObjectsOfType(own, WYRTTYPE_FORM_FIELD, [&](const WYRTObject& f, bool*) { return fieldTaken(f); });
            return read == WYWARN_NOT_FOUND ? 0 : read;
        };
        if (inside) {
            status = VisitObjectsOfType(inside, WYRTTYPE_FORM_FIELD,
                                        [&](const WYRTObject& f, bool*) { return fieldTaken(f); });
            if (status == WYWARN_NOT_FOUND)
                status = VisitObjectsOfType(inside, WYRTTYPE_SUBFORM,
                                            [&](const WYRTObject& s, bool*) { return subformTaken(s); });
            if (status == WYWARN_NOT_FOUND) status = 0;
        } else if (!field.IsNull()) {
            status = fieldTaken(field);
        } else if (!namedSubform.IsNull()) {
            status = subformTaken(namedSubform);
        }
        return status ? wy::Report(status) : 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
