// The field formulas a form note carries for the engine, which computes a document with them:
// one "$FieldFormula" item per default value, input translation and input validation formula
// of the form's fields, and one naming each readers and authors field, in field order, written
// from the field records when the form is saved.
#include "fieldrecord.h"
#include "wydesignint.h"
#include "wyform.h"

namespace {

using wy::FieldRecord;

const char kItemName[] = "$FieldFormula";

// The kind under which the default value formula runs, by the field's compute option (none for
// a field computed for display, which is not stored).
BYTE defaultKind(const FieldRecord& record) {
    if (record.flags & 0x0002) return FIELD_FORMULA_DEFAULT;
    if (record.dataType == 1 || (record.flags & 0x0100) == 0) return 0;
    return (record.flags & 0x0008) ? FIELD_FORMULA_COMPUTED : FIELD_FORMULA_COMPUTED_WHEN_COMPOSED;
}

unsigned long writeFormula(WYNoteBody* note, BYTE kind, const std::string& name, const std::string& code) {
    std::string value;
    value.push_back(static_cast<char>(kind));
    value.push_back('\0');
    const WORD length = static_cast<WORD>(name.size());
    value.append(reinterpret_cast<const char*>(&length), 2);
    value += name;
    value += code;
    return note->CreateItem(WYString(kItemName), TYPE_FIELD_FORMULA, value.data(),
                            static_cast<unsigned long>(value.size()), 0, WYITEMOPTION_ADD_ANOTHER, nullptr);
}

}  // namespace

unsigned long WYFormBody::WriteFieldFormulas() {
    const WYString itemName(kItemName);
    while (HasItem(itemName)) {
        const unsigned long status = DeleteItem(itemName, TRUE);
        if (status) return status;
    }
    for (const WYRTObject& field : Fields) {
        auto* body = static_cast<WYFormFieldBody*>(wy::RTAccess::Body(field));
        if (!body || body->IsClosed() || !body->Parent()) continue;
        FieldRecord record;
        unsigned long status = wy::ReadField(body, &record);
        if (status) return status;
        const std::string& name = record.members[FieldRecord::Name];
        if (name.empty()) continue;
        const BYTE kind = defaultKind(record);
        const struct {
            BYTE kind;
            const std::string& code;
        } formulas[] = {{kind, record.members[FieldRecord::Default]},
                        {FIELD_FORMULA_TRANSLATION, record.members[FieldRecord::Translation]},
                        {FIELD_FORMULA_VALIDATION, record.members[FieldRecord::Validation]}};
        for (const auto& formula : formulas) {
            if (formula.kind == 0 || formula.code.empty()) continue;
            // Translation and validation apply to what a user enters: editable fields only.
            if (formula.kind >= FIELD_FORMULA_TRANSLATION && !(record.flags & 0x0002)) continue;
            status = writeFormula(this, formula.kind, name, formula.code);
            if (status) return status;
        }
        // A readers or authors field makes its items readers or authors items.
        const WYRTTYPE type = body->GetType();
        if (type == WYRTTYPE_READERS_FIELD || type == WYRTTYPE_AUTHORS_FIELD) {
            status = writeFormula(this, type == WYRTTYPE_READERS_FIELD ? FIELD_FORMULA_READERS_FIELD
                                                                       : FIELD_FORMULA_AUTHORS_FIELD,
                                  name, std::string());
            if (status) return status;
        }
    }
    return 0;
}
