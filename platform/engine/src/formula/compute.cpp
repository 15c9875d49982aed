// Computing a document with its form: the form's field formulas (default, computed, computed when
// composed, input translation, input validation) are evaluated on the open note in the form's
// field order, and their results are written into the note in one step once the computation has
// succeeded.
//
// A form note carries one "$FieldFormula" item per formula of a field, which the forms code
// derives from the field records of its rich text when it saves the form (docs/engine.md,
// "Computing a document with its form").
#include "acl.h"
#include "formula_note.h"
#include "notes.h"

#include <cstring>

namespace eng {
namespace {

using formula::Value;

constexpr char kFieldFormulaItem[] = "$FieldFormula";
constexpr size_t kFieldFormulaHeader = 4;  // BYTE kind, BYTE reserved, WORD name length

// One field definition of a form.
struct FieldFormula {
    BYTE kind = 0;
    std::string name;
    const uint8_t* code = nullptr;  // compiled formula, or null when the field has none
    size_t codeLength = 0;
};

// Reads a "$FieldFormula" value (type word first); ERR_CORRUPT when it does not hold together.
STATUS parseFieldFormula(const ItemRef& item, FieldFormula* out) {
    if (!item.value || item.length < 2 + kFieldFormulaHeader) return ERR_CORRUPT;
    if (readWord(item.value) != TYPE_FIELD_FORMULA) return ERR_CORRUPT;
    const uint8_t* p = item.value + 2;
    const size_t available = item.length - 2;
    const BYTE kind = p[0];
    const WORD nameLength = readWord(p + 2);
    if (kind < FIELD_FORMULA_DEFAULT || kind > FIELD_FORMULA_AUTHORS_FIELD || p[1] != 0) return ERR_CORRUPT;
    if (nameLength == 0 || nameLength > 255 || kFieldFormulaHeader + nameLength > available) return ERR_CORRUPT;
    out->kind = kind;
    out->name.assign(reinterpret_cast<const char*>(p + kFieldFormulaHeader), nameLength);
    if (out->name.find('\0') != std::string::npos) return ERR_CORRUPT;
    const size_t rest = available - kFieldFormulaHeader - nameLength;
    const bool kindOnly = kind == FIELD_FORMULA_READERS_FIELD || kind == FIELD_FORMULA_AUTHORS_FIELD;
    out->code = rest && !kindOnly ? p + kFieldFormulaHeader + nameLength : nullptr;
    out->codeLength = out->code ? rest : 0;
    return NOERROR;
}

// The field definitions among the form's items, in stored order.
STATUS fieldFormulas(const std::vector<ItemRef>& items, std::vector<FieldFormula>* out) {
    out->clear();
    for (const ItemRef& item : items) {
        if (!sameItemName(item.name, kFieldFormulaItem)) continue;
        FieldFormula field;
        if (STATUS st = parseFieldFormula(item, &field)) return st;
        out->push_back(std::move(field));
    }
    return NOERROR;
}

std::vector<ItemRef> refsOf(const Note& note) {
    std::vector<ItemRef> refs;
    for (const Item& item : note.items) {
        ItemRef ref;
        ref.name = item.name;
        ref.flags = item.flags;
        ref.value = itemValue(item);
        ref.length = item.length;
        refs.push_back(ref);
    }
    return refs;
}

// The name in the note's "Form" item (a text, or the first entry of a text list); empty when
// there is none.
std::string formName(const std::vector<ItemRef>& refs) {
    for (const ItemRef& item : refs) {
        if (!sameItemName(item.name, "Form") || !item.value || item.length < 2) continue;
        Value v;
        const WORD type = readWord(item.value);
        if (type != TYPE_TEXT && type != TYPE_TEXT_LIST) return std::string();
        if (formula::valueFromItem(type, item.value + 2, item.length - 2, &v) != NOERROR || v.texts.empty())
            return std::string();
        return v.texts[0];
    }
    return std::string();
}

// The items of the stored form note with that ID (the bytes hold what the refs point into).
STATUS storedFormItems(Database& db, NOTEID id, std::string* bytes, std::vector<ItemRef>* items) {
    Stmt q(*db.file, "SELECT class, deleted, items FROM notes WHERE id = ?1");
    if (STATUS st = q.status()) return st;
    q.bind(1, id);
    const int rc = q.step();
    if (rc == SQLITE_DONE) return ERR_NOT_FOUND;
    if (rc != SQLITE_ROW) return sqlStatus(rc);
    if (q.integer(1) != 0 || !(q.integer(0) & NOTE_CLASS_FORM)) return ERR_NOT_FOUND;
    size_t size = 0;
    const uint8_t* blob = q.blob(2, &size);
    bytes->assign(blob ? reinterpret_cast<const char*>(blob) : "", blob ? size : 0);
    return parseItems(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), items);
}

// A context over the note's items as they are, seeing the results of the fields computed so far.
class FieldContext : public formula::ItemsContext {
public:
    using Pending = std::vector<Written>;
    FieldContext(const std::vector<ItemRef>* items, const Note& note) : items_(items), note_(note) {}

    void start(const Pending& pending) {
        reset(items_, UNIVERSALNOTEID{note_.oid.File, note_.oid.Note}, note_.modified);
        written_ = pending;
    }
    Pending& written() { return written_; }
    bool has(const std::string& name) const { return findWritten(name) || findItem(name); }

private:
    const std::vector<ItemRef>* items_;
    const Note& note_;
};

// A validation formula accepts the field's value with a result whose first element is a nonzero
// number (@True); any other result refuses it.
bool accepted(const formula::EvalResult& result) {
    return result.hasValue && result.value.type == formula::ValueType::Number && !result.value.numbers.empty() &&
           result.value.numbers.front() != 0;
}

STATUS compute(Note& note, const std::vector<ItemRef>& formItems, bool continueOnError, CWF_ERROR_PROC callback,
               void* context) {
    std::vector<FieldFormula> fields;
    if (STATUS st = fieldFormulas(formItems, &fields)) return st;
    const std::vector<ItemRef> refs = refsOf(note);
    FieldContext ctx(&refs, note);
    FieldContext::Pending pending;
    for (const FieldFormula& field : fields) {
        if (!field.code) continue;
        if (field.kind == FIELD_FORMULA_DEFAULT) {
            ctx.start(pending);
            if (ctx.has(field.name)) continue;
        }
        if (field.kind == FIELD_FORMULA_TRANSLATION) {
            ctx.start(pending);
            if (!ctx.has(field.name)) continue;
        }
        if (field.kind == FIELD_FORMULA_COMPUTED_WHEN_COMPOSED && note.id != 0) continue;
        formula::Code code;
        formula::Program program;
        STATUS st = formula::parseCode(field.code, field.codeLength, &code, &program);
        formula::EvalResult result;
        if (st == NOERROR) {
            ctx.start(pending);
            st = formula::evaluate(program, ctx, &result);
        }
        if (st == NOERROR && field.kind == FIELD_FORMULA_VALIDATION && !accepted(result)) st = ERR_FIELD_VALIDATION;
        if (st == NOERROR) {
            pending = ctx.written();
            if (result.hasValue && field.kind != FIELD_FORMULA_VALIDATION) {
                bool replaced = false;
                for (auto& w : pending) {
                    if (sameItemName(w.name, field.name)) {
                        w.value = result.value;
                        replaced = true;
                    }
                }
                if (!replaced) pending.push_back({field.name, result.value});
            }
            continue;
        }
        if (!continueOnError) return st;
        if (callback) {
            const STATUS answer = callback(context, field.name.data(), static_cast<WORD>(field.name.size()), st);
            if (answer != NOERROR) return answer;
        }
    }
    if (STATUS st = FieldContext::writeInto(note, pending)) return st;
    // The items of a readers or authors field are marked as such, whatever gave them their value.
    for (const FieldFormula& field : fields) {
        const WORD flag = field.kind == FIELD_FORMULA_READERS_FIELD   ? ITEM_READERS
                          : field.kind == FIELD_FORMULA_AUTHORS_FIELD ? ITEM_AUTHORS
                                                                      : 0;
        if (!flag) continue;
        for (Item& item : note.items)
            if (sameItemName(item.name, field.name)) item.flags |= flag;
    }
    return NOERROR;
}

}  // namespace
}  // namespace eng

extern "C" {

STATUS EngNoteComputeWithForm(NOTEHANDLE note, NOTEHANDLE form, BOOL continueOnError, CWF_ERROR_PROC callback,
                              void* context) try {
    ENG_ENTRY("EngNoteComputeWithForm");
    eng::Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (form != NULLHANDLE) {
        eng::Note* f = eng::findNote(form);
        if (!f) return ERR_BAD_HANDLE;
        if (!(f->noteClass & NOTE_CLASS_FORM)) return ERR_BAD_PARAM;
        const std::vector<eng::ItemRef> formItems = eng::refsOf(*f);
        return eng::compute(*n, formItems, continueOnError != FALSE, callback, context);
    }
    STATUS st;
    eng::Database* db = eng::findDatabase(n->db, &st);
    if (!db) return st;
    const std::string name = eng::formName(eng::refsOf(*n));
    NOTEID formId = 0;
    if (!name.empty()) {
        st = eng::findDesign(n->db, name.c_str(), NOTE_CLASS_FORM, false, &formId);
    } else {
        st = eng::specialNoteId(*db->file, NOTE_CLASS_FORM, &formId);
        if (st == ERR_SPECIAL_ID) st = ERR_NOT_FOUND;
    }
    if (st != NOERROR) return st;
    // The form is read as the user reads it: a default form whose readers list leaves the user
    // out is not computed with (a named one is not found).
    if ((st = eng::checkStoredRead(*db, formId))) return st;
    std::string bytes;
    std::vector<eng::ItemRef> formItems;
    if ((st = eng::storedFormItems(*db, formId, &bytes, &formItems))) return st;
    return eng::compute(*n, formItems, continueOnError != FALSE, callback, context);
} ENG_CATCH

}  // extern "C"
