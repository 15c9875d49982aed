// Names: the canonical and abbreviated forms of hierarchical names, and the current user.
//
// A hierarchical name is a common name, up to four organisational units, an organisation and
// an optional country, written either with labels ("CN=Alice/OU=Sales/O=Acme/C=US") or
// without ("Alice/Sales/Acme/US"). docs/engine.md ("Names and servers") gives the rules.
#include "names.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace eng {
namespace {

enum Rank { kCommon = 0, kUnit = 1, kOrganisation = 2, kCountry = 3 };
const char* const kLabels[] = {"CN", "OU", "O", "C"};
constexpr size_t kMaxUnits = 4;

struct Component {
    Rank rank;
    std::string value;
};

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool labelRank(const std::string& label, Rank* rank) {
    std::string upper;
    for (char c : label) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int r = kCommon; r <= kCountry; ++r) {
        if (upper == kLabels[r]) {
            *rank = static_cast<Rank>(r);
            return true;
        }
    }
    return false;
}

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A country is two ASCII letters.
bool isCountryCode(const std::string& s) { return s.size() == 2 && isAsciiLetter(s[0]) && isAsciiLetter(s[1]); }

// Labelled components must come in the order CN, OU..., O, C; units and a country need an
// organisation.
bool validOrder(const std::vector<Component>& parts) {
    size_t units = 0;
    bool organisation = false;
    int last = -1;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Rank r = parts[i].rank;
        if (r < last) return false;
        if (r == kCommon && i != 0) return false;
        if (r == kUnit && ++units > kMaxUnits) return false;
        if ((r == kOrganisation || r == kCountry) && r == last) return false;
        if (r == kOrganisation) organisation = true;
        last = r;
    }
    return organisation || (parts.size() == 1 && parts[0].rank == kCommon);
}

// A name taken apart. A flat name (one component without label) keeps its text; it is the same
// name as a lone common name ("Alice" and "CN=Alice").
struct Name {
    bool flat = false;
    bool labelled = false;  // written with labels
    std::string flatName;
    std::vector<Component> parts;
};

STATUS parse(const std::string& name, Name* out) {
    *out = Name();
    std::string t = trim(name);
    if (t.empty() || t.size() > MAXUSERNAME) return ERR_NAME_INVALID;
    for (unsigned char c : t)
        if (c < 0x20 || c == 0x7F) return ERR_NAME_INVALID;
    std::vector<std::string> pieces;
    size_t i = 0;
    for (;;) {
        size_t j = t.find('/', i);
        std::string piece = trim(t.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (piece.empty()) return ERR_NAME_INVALID;
        pieces.push_back(piece);
        if (j == std::string::npos) break;
        i = j + 1;
    }
    size_t labelled = 0;
    for (const std::string& p : pieces)
        if (p.find('=') != std::string::npos) ++labelled;
    if (labelled == 0 && pieces.size() == 1) {
        out->flat = true;
        out->flatName = t;
        return NOERROR;
    }
    if (labelled == pieces.size()) {
        out->labelled = true;
        for (const std::string& p : pieces) {
            size_t eq = p.find('=');
            Component c;
            c.value = trim(p.substr(eq + 1));
            if (!labelRank(trim(p.substr(0, eq)), &c.rank) || c.value.empty() || c.value.find('=') != std::string::npos)
                return ERR_NAME_INVALID;
            if (c.rank == kCountry && !isCountryCode(c.value)) return ERR_NAME_INVALID;
            out->parts.push_back(c);
        }
        return validOrder(out->parts) ? NOERROR : ERR_NAME_INVALID;
    }
    if (labelled != 0) return ERR_NAME_INVALID;  // labelled and unlabelled components mixed
    // Without labels: the first is the common name; the last is the country when it has two
    // letters and the name three or more components, the organisation before it (or the last
    // one otherwise); the ones between are units.
    const size_t n = pieces.size();
    const bool country = n >= 3 && isCountryCode(pieces[n - 1]);
    const size_t organisation = country ? n - 2 : n - 1;
    if (organisation - 1 > kMaxUnits) return ERR_NAME_INVALID;
    for (size_t k = 0; k < n; ++k) {
        Rank r = k == 0 ? kCommon : k < organisation ? kUnit : k == organisation ? kOrganisation : kCountry;
        out->parts.push_back(Component{r, pieces[k]});
    }
    return NOERROR;
}

// A name, whose canonical form is at most 255 bytes too (a short form may be longer with labels).
STATUS parseName(const std::string& name, Name* out) {
    if (STATUS st = parse(name, out)) return st;
    size_t canonical = 0;
    for (const Component& c : out->parts) canonical += (canonical ? 1 : 0) + std::strlen(kLabels[c.rank]) + 1 + c.value.size();
    return canonical > MAXUSERNAME ? ERR_NAME_INVALID : NOERROR;
}

// The components of a name; a flat name is a lone common name.
std::vector<Component> componentsOf(const Name& n) {
    return n.flat ? std::vector<Component>{Component{kCommon, n.flatName}} : n.parts;
}

std::string join(const std::vector<Component>& parts, bool labels) {
    std::string s;
    for (const Component& c : parts) {
        if (!s.empty()) s += '/';
        if (labels) {
            s += kLabels[c.rank];
            s += '=';
        }
        s += c.value;
    }
    return s;
}

bool sameComponents(const std::vector<Component>& a, const std::vector<Component>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].rank != b[i].rank || a[i].value != b[i].value) return false;
    return true;
}

// The abbreviated form drops the labels only where the text without them reads back as the
// same name: "CN=Alice/OU=Sales/O=Ac" keeps them, since "Alice/Sales/Ac" reads as
// "CN=Alice/O=Sales/C=Ac"; so does "OU=Sales/O=Acme", since "Sales/Acme" names a person.
std::string abbreviation(const std::vector<Component>& parts) {
    std::string plain = join(parts, false);
    Name back;
    if (parse(plain, &back) == NOERROR && sameComponents(componentsOf(back), parts)) return plain;
    return join(parts, true);
}

STATUS convert(const std::string& name, bool canonical, std::string* out) {
    Name n;
    if (STATUS st = parseName(name, &n)) return st;
    if (n.flat)
        *out = n.flatName;
    else
        *out = canonical ? join(n.parts, true) : abbreviation(n.parts);
    return NOERROR;
}

// The exported conversions: the result, or the input when there is none, goes to the buffer.
STATUS convertInto(bool canonical, DWORD flags, const char* context, const char* name, char* buffer, WORD size,
                   WORD* length) {
    if (length) *length = 0;
    if (!buffer || size == 0) return ERR_BAD_PARAM;
    buffer[0] = 0;
    if (!name) return ERR_BAD_PARAM;
    std::string result;
    STATUS st = (flags != 0 || context != nullptr) ? ERR_BAD_PARAM : convert(name, canonical, &result);
    if (st == NOERROR && result.size() >= size) st = ERR_RESULT_TOO_LONG;
    if (st != NOERROR) result = name;
    // A cut name would be another name: nothing is better than part of one.
    if (result.size() >= size) return st;
    size_t n = copyText(result, buffer, size);
    if (length) *length = static_cast<WORD>(n);
    return st;
}

}  // namespace

STATUS canonicalName(const std::string& name, std::string* out) { return convert(name, true, out); }

STATUS abbreviatedName(const std::string& name, std::string* out) { return convert(name, false, out); }

STATUS userName(const std::string& name, std::string* key) {
    Name n;
    if (STATUS st = parseName(name, &n)) return st;
    const std::vector<Component> parts = componentsOf(n);
    if (parts.size() == 1 && parts[0].rank == kCommon) {  // a flat name, or a lone common name
        *key = parts[0].value;
        return NOERROR;
    }
    // Without labels a last component of two letters is read as the country; when it could as
    // well be the organisation (there are units to spare), the short form may name two users.
    if (!n.labelled && parts.size() >= 3 && parts.back().rank == kCountry && parts.size() - 2 <= kMaxUnits)
        return ERR_NAME_AMBIGUOUS;
    *key = join(parts, true);
    return NOERROR;
}

}  // namespace eng

namespace eng {

std::string currentUserName() {
    std::string name;
    if (testUserSet())
        name = testUser();
    else if (!envGet("UserName", &name))
        return std::string();
    return trim(name);
}

}  // namespace eng

extern "C" {

STATUS EngNameAbbreviate(DWORD flags, const char* context, const char* name, char* buffer, WORD size, WORD* length) try {
    ENG_ENTRY("EngNameAbbreviate");
    return eng::convertInto(false, flags, context, name, buffer, size, length);
} ENG_CATCH

STATUS EngNameCanonicalize(DWORD flags, const char* context, const char* name, char* buffer, WORD size, WORD* length) try {
    ENG_ENTRY("EngNameCanonicalize");
    return eng::convertInto(true, flags, context, name, buffer, size, length);
} ENG_CATCH

STATUS EngNameGetUserName(char* buffer) try {
    ENG_ENTRY("EngNameGetUserName");
    if (!buffer) return ERR_BAD_PARAM;
    buffer[0] = 0;
    if (!eng::started()) return ERR_NOT_STARTED;
    const std::string name = eng::currentUserName();
    if (name.empty()) return NOERROR;  // no user yet
    std::string canonical;
    STATUS st = eng::canonicalName(name, &canonical);
    if (st == NOERROR && canonical.size() > MAXUSERNAME) st = ERR_RESULT_TOO_LONG;
    const std::string& text = st ? name : canonical;
    if (text.size() <= MAXUSERNAME) eng::copyText(text, buffer, MAXUSERNAME + 1);
    return st;
} ENG_CATCH

}  // extern "C"
