// Evaluation of formulas on notes: reading items in place, keeping field assignments aside, and
// writing them into an open note once the evaluation has succeeded.
#include "formula_note.h"

#include <cstring>

namespace eng {
namespace formula {

namespace {

// An item's value begins with its type word, so the caller must have made sure of at least two
// bytes.
WORD typeOf(const ItemRef& item) { return readWord(item.value); }

// The context of an open note: its items as they are, assignments written into it at commit.
class OpenNoteContext : public ItemsContext {
public:
    // The refs point into the note's own item memory, so the note must outlive the context. The
    // base class keeps the address of refs_, which ties it to this object.
    explicit OpenNoteContext(Note& note) : note_(note) {
        for (const Item& item : note.items) {
            ItemRef ref;
            ref.name = item.name;
            ref.flags = item.flags;
            ref.value = itemValue(item);  // null when the value memory is gone: read as corrupt
            ref.length = item.length;
            refs_.push_back(ref);
        }
        reset(&refs_, UNIVERSALNOTEID{note.oid.File, note.oid.Note}, note.modified);
    }

    STATUS commit() override {
        // Assignments are dropped only after a successful write; a failed commit keeps them.
        if (STATUS st = writeInto(note_, written_)) return st;
        written_.clear();
        return NOERROR;
    }

private:
    Note& note_;
    std::vector<ItemRef> refs_;
};

}  // namespace

STATUS ItemsContext::writeInto(Note& note, const std::vector<Written>& written) {
    std::vector<NamedValue> values(written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        const Written& w = written[i];
        // The first loop only prepares values, so a bad name or a failed encoding returns before
        // putItemValues touches the note.
        if (w.name.empty() || w.name.size() > 255) return ERR_TOO_BIG;
        std::vector<uint8_t> bytes;
        if (STATUS st = encodeValue(w.value, &bytes)) return st;
        values[i].name = w.name;
        values[i].length = static_cast<DWORD>(bytes.size());
        if (STATUS st = newItemValue(bytes.data(), values[i].length, values[i].value.out())) return st;
    }
    return putItemValues(note, values);
}

const ItemsContext::Written* ItemsContext::findWritten(std::string_view name) const {
    for (const Written& w : written_)
        if (sameItemName(w.name, name)) return &w;
    return nullptr;
}

STATUS ItemsContext::getItem(const std::string& name, Value* value) {
    // An assigned value hides the stored item. It also returns before findItem, so a name the
    // formula set itself is not recorded as missed.
    if (const Written* w = written_.empty() ? nullptr : findWritten(name)) {
        *value = w->value;
        return NOERROR;
    }
    const ItemRef* item = findItem(name);
    if (!item) return ERR_ITEM_NOT_FOUND;
    if (!item->value || item->length < 2) return ERR_CORRUPT;
    // The value proper starts after the two-byte type word.
    STATUS st = valueFromItem(typeOf(*item), item->value + 2, item->length - 2, value);
    if (st == ERR_FORMULA_TYPE) {
        *value = Value::text(std::string());
        return NOERROR;
    }
    return st;
}

bool ItemsContext::itemInPlace(const std::string& name, const uint8_t** value, size_t* length) {
    // An assigned value has no serialised bytes to point at, so the caller is told no and has to
    // use getItem.
    if (!written_.empty() && findWritten(name)) return false;
    const ItemRef* item = findItem(name);
    if (!item || !item->value || item->length < 2) return false;
    *value = item->value;
    *length = item->length;
    return true;
}

STATUS ItemsContext::setItem(const std::string& name, const Value& value) {
    // A name assigned again keeps its place and first spelling; only the value is replaced, so
    // written_ holds each name once.
    for (Written& w : written_) {
        if (sameItemName(w.name, name)) {
            w.value = value;
            return NOERROR;
        }
    }
    written_.push_back({name, value});
    return NOERROR;
}

bool ItemsContext::created(TIMEDATE* when) {
    *when = unid_.Note;
    return true;
}

bool ItemsContext::modified(TIMEDATE* when) {
    *when = timedateFromHundredths(modified_);
    return true;
}

bool ItemsContext::unid(UNIVERSALNOTEID* id) {
    *id = unid_;
    return true;
}

// A "$REF" assigned by the formula counts as well as a stored one.
bool ItemsContext::isResponse() { return findWritten("$REF") || findItem("$REF"); }

std::string ItemsContext::userName() {
    // Asked for once and then kept; reset does not clear it, so one context serves many notes with
    // a single lookup.
    if (!userKnown_) {
        user_ = FormulaContext::userName();
        userKnown_ = true;
    }
    return user_;
}

STATUS makeNoteContext(NOTEHANDLE note, std::unique_ptr<FormulaContext>* out) {
    // Cleared first, so that a bad handle leaves the caller with a null context and not an earlier
    // one.
    out->reset();
    Note* n = findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    *out = std::make_unique<OpenNoteContext>(*n);
    return NOERROR;
}

}  // namespace formula
}  // namespace eng
