// A form's own lists beside its rich text: the fields of "$Body" (loaded once per opening and
// kept in step by rich-text editing), written on save as "$Fields" with an item per field; the
// names of its subforms in "$SubForms"; and for a subform note an item per field. Rich-text
// editing reaches these through the hooks registered here.
#include "fieldrecord.h"
#include "rtitems.h"
#include "rtkinds.h"
#include "wydesignint.h"
#include "wyform.h"
#include "wyrtfield.h"
#include "wytext.h"

#include <algorithm>

namespace {

using wy::RTAccess;

constexpr unsigned short kFieldsFlags = 4;
constexpr unsigned short kNewListFlags = 8;

// The items a form keeps for itself: a field whose name is one of these gets no item of its
// own, so that its placeholder never replaces or deletes the form's data.
bool isFormItem(const WYString& name) {
    static const char* const kOwn[] = {"$Body",   "$TITLE",      "$Info",     "$Flags",      "$Fields",
                                       "$SubForms", "$$ScriptName", "$WebFlags", "$Background", "$AUTOLAUNCH"};
    const std::string text(name.GetBuf(), name.GetBufLength());
    return std::any_of(std::begin(kOwn), std::end(kOwn), [&](const char* own) { return text == own; });
}

// The item a field's name stands for in a form or subform note, typed by the field's data
// type: a time or a number of zero bytes, else an empty item.
unsigned long writeFieldItem(WYNoteBody* note, const WYString& name, WORD dataType, WYITEMOPTION option) {
    if (isFormItem(name)) return 0;
    static const char kZeros[8] = {};
    switch (dataType) {
    case 0x0400:
    case 0x0401: return note->CreateItem(name, TYPE_TIME, kZeros, sizeof(TIMEDATE), 0, option, nullptr);
    case 0x0300:
    case 0x0301: return note->CreateItem(name, TYPE_NUMBER, kZeros, sizeof(double), 0, option, nullptr);
    default: return note->CreateItem(name, 0, nullptr, 0, 0x0100, option, nullptr);
    }
}

// Whether the item of the name has the shape of a field's placeholder (an empty item, or a
// number or time of zero bytes): a "$Fields" that names other items of the form ("$ACTIONS",
// "$FormUsers", data) never deletes them.
bool isPlaceholder(WYNoteBody* note, const WYString& name) {
    if (!note->HasItem(name)) return false;
    WYItem item;
    if (note->GetItem(name, &item) != 0 || item.IsNull()) return false;
    const unsigned long type = item.GetType();
    return (type == 0 || type == WYITEMTYPE_NUMBERS || type == WYITEMTYPE_DATETIMES) &&
           item.GetValueSize() <= sizeof(double) + 2;
}

WYFormFieldBody* fieldBody(const WYRTObject& field) { return static_cast<WYFormFieldBody*>(RTAccess::Body(field)); }

// A field that has left the form's rich text (closed, or out of every tree) is no longer one
// of its fields.
bool stillPlaced(const WYRTObject& field) {
    WYRTObjectBody* body = RTAccess::Body(field);
    return body && !body->IsClosed() && body->Parent();
}

// ---- Hooks for rich-text editing -----------------------------------------------------------------

WYFormBody* asForm(WYNoteBody* note) {
    return note && note->GetClassID() == WYCLASSID_WYFORMBODY ? static_cast<WYFormBody*>(note) : nullptr;
}

// The field is already in the tree when it is entered, so a list loaded just now holds it.
unsigned long addField(WYNoteBody* note, const WYRTObject& field) {
    WYFormBody* form = asForm(note);
    const unsigned long status = form ? form->AddField(field) : 0;
    return status == WYERR_ALREADY_IN_LIST ? 0 : status;
}

unsigned long removeField(WYNoteBody* note, WYRTObjectBody* field) {
    WYFormBody* form = asForm(note);
    return form ? form->RemoveField(field) : 0;
}

unsigned long addSubformName(WYNoteBody* note, const WYString& name) {
    WYFormBody* form = asForm(note);
    return form ? form->AddSubformName(name) : 0;
}

unsigned long addSubformFieldItem(WYNoteBody* note, const WYString& name, WORD dataType) {
    if (!note || note->GetClassID() != WYCLASSID_WYSUBFORMBODY) return 0;
    return static_cast<WYSubformBody*>(note)->AddFieldItem(name, dataType);
}

unsigned long loadFields(WYNoteBody* note) {
    WYFormBody* form = asForm(note);
    return form ? form->LoadFieldList() : 0;
}

struct HookRegistration {
    HookRegistration() {
        wy::RegisterFormListHooks({addField, removeField, addSubformName, addSubformFieldItem, loadFields});
    }
} const g_hooks;

}  // namespace

unsigned long wy::WriteFieldItem(WYNoteBody* note, const WYString& name, unsigned short dataType, WYITEMOPTION option) {
    return writeFieldItem(note, name, dataType, option);
}

// ---- Form body ------------------------------------------------------------------------------------

unsigned long WYFormBody::Open(unsigned long flags) {
    const unsigned long status = WYNoteBody::Open(flags);
    if (status) return status;
    Fields.clear();
    FieldsLoaded = 0;
    return LoadAttributes();
}

unsigned long WYFormBody::Close() {
    while (!Fields.empty()) Fields.pop_back();
    FieldsLoaded = 0;
    return WYNoteBody::Close();
}

unsigned long WYFormBody::WritePending() {
    // A list never loaded in this opening was not changed: the stored "$Fields" still holds.
    if (FieldsLoaded) {
        unsigned long status = WriteFieldList();
        if (!status) status = WriteFieldFormulas();
        if (status) return WYCheckStatus(status);
    }
    return WriteAttributes();
}

unsigned long WYFormBody::Save(unsigned short flags) {
    const unsigned long written = WritePending();
    if (written) return written;
    return WYNoteBody::Save(flags);
}

unsigned long WYFormBody::GetFormBody(WYRichText* richText) {
    if (!IsOpen()) return WYCheckStatus(WYERR_FORM_NOT_OPEN);
    if (!richText) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const WYString name("$Body");
    if (HasItem(name)) return GetItem(name, richText);
    return CreateItem(name, richText, 8, WYITEMOPTION_ADD_ANOTHER);
}

unsigned long WYFormBody::LoadFieldList() {
    if (!IsOpen()) return WYCheckStatus(WYERR_FORM_NOT_OPEN);
    if (FieldsLoaded) return 0;
    try {
        // The stored list and its items go: the list is now kept in memory until the next save.
        const WYString listName("$Fields");
        unsigned long status = 0;
        if (HasItem(listName)) {
            WYText names;
            status = GetItem(listName, &names);
            if (status) return status;
            std::vector<WYString> listed;
            for (unsigned long i = 0; i < names.GetCount(); ++i) listed.emplace_back(names[i]);
            for (const WYString& name : listed) {
                if (name.GetBufLength() == 0 || isFormItem(name) || !isPlaceholder(this, name)) continue;
                status = DeleteItem(name, TRUE);
                if (status) return status;
            }
            status = DeleteItem(listName, TRUE);
            if (status) return status;
        }
        std::vector<WYRTObject> found;
        const WYString bodyName("$Body");
        if (HasItem(bodyName)) {
            WYRichText body;
            status = GetItem(bodyName, &body);
            if (!status && body.IsNull()) status = WYERR_OBJECT_NOT_INITIALIZED;
            if (!status) status = body.GetRichTextBody()->EnsureLoaded();
            if (status) return status;
            WYRTContainerBody* top = body.GetRichTextBody()->GetTopContainerBody();
            if (top) {
                // The fields outside subforms, then those of each named subform.
                wy::CollectFormFields(top, &found);
                status = wy::VisitObjectsOfType(top, WYRTTYPE_SUBFORM, [&](const WYRTObject& subform, bool*) {
                    wy::CollectFormFields(RTAccess::Body(subform), &found);
                    return 0UL;
                });
                if (status && status != WYWARN_NOT_FOUND) return status;
            }
        }
        Fields = std::move(found);
        FieldsLoaded = 1;
        return 0;
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
}

unsigned long WYFormBody::WriteFieldList() {
    unsigned long status = LoadFieldList();
    if (status) return status;
    try {
        WYText names;
        bool any = false;
        for (const WYRTObject& field : Fields) {
            if (!stillPlaced(field)) continue;
            // Normalised as the engine expects it; a reference takes its shared definition.
            status = wy::ValidateField(fieldBody(field));
            if (status) return status;
            WYString name;
            status = fieldBody(field)->GetName(&name);
            if (!status) status = writeFieldItem(this, name, fieldBody(field)->GetDataType(), WYITEMOPTION_REPLACE_EXISTING);
            if (status) return status;
            names << name;
            any = true;
        }
        if (!any) return 0;
        return CreateItem(WYString("$Fields"), names, kFieldsFlags, WYITEMOPTION_REPLACE_EXISTING, nullptr);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
}

unsigned long WYFormBody::AddField(const WYRTObject& field) {
    if (!IsOpen()) return WYCheckStatus(WYERR_FORM_NOT_OPEN);
    WYRTObjectBody* body = RTAccess::Body(field);
    if (!body || !body->IsType(WYRTTYPE_FORM_FIELD)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (body->IsClosed()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const unsigned long status = LoadFieldList();
    if (status) return status;
    for (const WYRTObject& held : Fields)
        if (RTAccess::Body(held) == body) return WYCheckStatus(WYERR_ALREADY_IN_LIST);
    Fields.push_back(field);
    return 0;
}

unsigned long WYFormBody::RemoveField(WYRTObjectBody* field) {
    if (!IsOpen()) return WYCheckStatus(WYERR_FORM_NOT_OPEN);
    if (!field) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (field->IsClosed()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const unsigned long status = LoadFieldList();
    if (status) return status;
    const auto at = std::find_if(Fields.begin(), Fields.end(),
                                 [&](const WYRTObject& held) { return RTAccess::Body(held) == field; });
    if (at == Fields.end()) return WYWARN_NOT_FOUND;
    Fields.erase(at);
    return 0;
}

unsigned long WYFormBody::GetFormField(const WYString& name, WYFormField* field) {
    if (!IsOpen()) return WYCheckStatus(WYERR_FORM_NOT_OPEN);
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!field) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long status = LoadFieldList();
    if (status) return status;
    for (const WYRTObject& held : Fields) {
        if (!stillPlaced(held)) continue;
        WYString own;
        status = fieldBody(held)->GetName(&own);
        if (status) return status;
        if (WYStringCompare(own, name, 2) == 0) {
            *field = held;
            return 0;
        }
    }
    return WYCheckStatus(WYERR_NO_MATCH);
}

int WYFormBody::HasFormField(const WYString& name) {
    if (!IsOpen()) wy::Throw(WYERR_FORM_NOT_OPEN);
    if (name.GetBufLength() == 0) return FALSE;
    WYFormField field;
    const unsigned long status = GetFormField(name, &field);
    if (status == WYERR_NO_MATCH) return FALSE;
    if (status) wy::Throw(status);
    return TRUE;
}

unsigned long WYFormBody::AddSubformName(const WYString& name) {
    if (!IsOpen()) return WYCheckStatus(WYERR_FORM_NOT_OPEN);
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    const WYString listName("$SubForms");
    WYText names;
    unsigned long status = 0;
    if (HasItem(listName)) {
        status = GetItem(listName, &names);
        if (status) return status;
        unsigned long index = 0;
        status = names.FindEntry(name, &index);
        if (status == 0) return WYCheckStatus(WYERR_ITEM_EXISTS);
        if (status != WYWARN_NOT_FOUND) return status;
    } else {
        status = CreateItem(listName, &names, kNewListFlags, WYITEMOPTION_ADD_ANOTHER);
        if (status) return status;
    }
    try {
        names << name;
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

// ---- Subform body ---------------------------------------------------------------------------------

unsigned long WYSubformBody::AddFieldItem(const WYString& name, unsigned short dataType) {
    if (!IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (HasItem(name)) return WYCheckStatus(WYERR_ITEM_EXISTS);
    const WYString listName("$Fields");
    WYText names;
    unsigned long status = HasItem(listName) ? GetItem(listName, &names)
                                             : CreateItem(listName, &names, kNewListFlags, WYITEMOPTION_ADD_ANOTHER);
    if (status) return status;
    unsigned long index = 0;
    status = names.FindEntry(name, &index);
    try {
        if (status == WYWARN_NOT_FOUND) names << name;
        else if (status) return status;
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return writeFieldItem(this, name, dataType, WYITEMOPTION_FAIL_IF_PRESENT);
}

// ---- Form handle ----------------------------------------------------------------------------------

unsigned long WYForm::GetFormBody(WYRichText* richText) const {
    const unsigned long checked = CheckBody();
    if (checked) return WYCheckStatus(checked);
    return static_cast<WYFormBody*>(GetNoteBody())->GetFormBody(richText);
}

unsigned long WYForm::GetFormField(const WYString& name, WYFormField* field) const {
    const unsigned long checked = CheckBody();
    if (checked) return WYCheckStatus(checked);
    return static_cast<WYFormBody*>(GetNoteBody())->GetFormField(name, field);
}

int WYForm::HasFormField(const WYString& name) const {
    const unsigned long checked = CheckBody();
    if (checked) wy::Throw(checked);
    return static_cast<WYFormBody*>(GetNoteBody())->HasFormField(name);
}
