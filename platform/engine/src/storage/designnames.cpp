// Design names as the lookups compare them: the "$TITLE" of a design note holds its name and
// its aliases, separated by "|"; the form a document names, and that form's note.
#include "storage.h"

namespace eng {

// Matches design names without their surrounding spaces and tabs, and finds the shared form a
// document asks for. formOfItems takes the form's name from serialised items; sharedFormItems
// looks that name up among the stored notes, testing each title with titleNames. Both report an
// absent form as an empty result, not an error.
std::string_view trimmedDesignName(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string foldDesignName(const std::string& s) { return foldItemName(trimmedDesignName(s)); }

// Only the title's pieces are trimmed here, so wanted must arrive trimmed.
bool titleNames(std::string_view title, std::string_view wanted) {
    size_t i = 0;
    // With <=, a trailing separator still yields a last empty piece: "A|" gives "A", then "" at i
    // = 2.
    while (i <= title.size()) {
        size_t j = title.find('|', i);
        if (j == std::string_view::npos) j = title.size();
        if (sameItemName(trimmedDesignName(title.substr(i, j - i)), wanted)) return true;
        i = j + 1;
    }
    return false;
}

std::string formOfItems(const uint8_t* items, size_t size) {
    std::vector<ItemRef> refs;
    if (!items || parseItems(items, size, &refs) != NOERROR) return std::string();
    for (const ItemRef& r : refs) {
        if (!sameItemName(r.name, "Form")) continue;
        std::vector<TextEntry> texts;
        if (valueTexts(r.value, r.length, &texts))
            for (const TextEntry& t : texts)
                if (t.length) return std::string(t.text, t.length);
        // The first "Form" item decides, even without usable text; later ones are not consulted.
        return std::string();
    }
    return std::string();
}

STATUS sharedFormItems(DbFile& file, const std::string& form, std::string* items, bool* found) {
    *found = false;
    items->clear();
    // A blank name could otherwise match an empty title piece.
    if (trimmedDesignName(form).empty()) return NOERROR;
    Stmt q(file, "SELECT title, items FROM notes INDEXED BY notes_design"
                 " WHERE title IS NOT NULL AND deleted = 0 AND (class & ?1) != 0"
                 " AND (class & ?2) = 0 ORDER BY id");
    q.bind(1, NOTE_CLASS_FORM).bind(2, NOTE_CLASS_PRIVATE);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        // Rows come in id order, so the lowest id wins when several forms share a name.
        if (!titleNames(q.text(0), trimmedDesignName(form))) continue;
        size_t length = 0;
        const uint8_t* bytes = q.blob(1, &length);
        if (bytes) items->assign(reinterpret_cast<const char*>(bytes), length);
        *found = true;
        return NOERROR;
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

}  // namespace eng
