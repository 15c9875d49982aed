// The catalog categories of a database: the comma-separated field of its information text, read
// and written as a text list (a note-level value, so these members live with text lists).
#include "wynoteint.h"
#include "wytext.h"

WYText WYDatabaseBody::GetDatabaseCatalogCategories() {
    const WYString field = GetInfoField(INFOPARSE_CATEGORIES);
    WYText categories;
    if (field.GetBufLength() == 0) return categories;
    // Split at every comma, keeping empty elements and blanks as they stand.
    const char* text = field.GetBuf();
    const char* end = text + field.GetBufLength();
    for (const char* start = text;;) {
        const char* comma = static_cast<const char*>(std::memchr(start, ',', static_cast<std::size_t>(end - start)));
        const char* stop = comma ? comma : end;
        const unsigned long status =
            categories.Append(WYString(reinterpret_cast<const int*>(start), static_cast<unsigned long>(stop - start)));
        if (status) wy::Throw(status);
        if (!comma) break;
        start = comma + 1;
    }
    return categories;
}

unsigned long WYDatabaseBody::SetDatabaseCatalogCategories(const WYText& categories) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    std::string joined;
    const unsigned long count = categories.GetCount();
    for (unsigned long i = 0; i < count; ++i) {
        const WYString element = categories[i];
        if (i) joined += ',';
        joined.append(element.GetBuf(), element.GetBufLength());
    }
    // The field lives in the information text of 128 bytes.
    if (joined.size() > DBINFO_SIZE - 1) return WYCheckStatus(WYERR_STRING_TOO_LONG);
    return WYCheckStatus(SetInfoField(INFOPARSE_CATEGORIES, joined.c_str()));
}

WYText WYDatabase::GetDatabaseCatalogCategories() { return RequireBody()->GetDatabaseCatalogCategories(); }

unsigned long WYDatabase::SetDatabaseCatalogCategories(const WYText& categories) {
    WY_DB_FORWARD(SetDatabaseCatalogCategories(categories));
}
