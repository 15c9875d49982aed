// Names from outside: the canonical and abbreviated forms convert into each other and read back
// as the same name, every form of a name identifies the same user, and a buffer holds the
// result, the input or nothing, never a cut name.
#include "support.h"

#include "names.h"

#include <cstring>

namespace {

// A conversion into a buffer of the given size: the status and the buffer's text.
STATUS convert(bool canonical, const std::string& name, WORD size, std::string* out) {
    std::vector<char> buffer(size ? size : 1, 'x');
    WORD length = 0xFFFF;
    const STATUS st = canonical ? EngNameCanonicalize(0, nullptr, name.c_str(), buffer.data(), size, &length)
                                : EngNameAbbreviate(0, nullptr, name.c_str(), buffer.data(), size, &length);
    if (size == 0) return st;
    FUZZ_CHECK(std::memchr(buffer.data(), 0, size) != nullptr, "the buffer is terminated");
    *out = buffer.data();
    FUZZ_CHECK(st != NOERROR || length == out->size(), "the length is the text's");
    // The buffer holds the result, else the input, else nothing: never part of a name.
    FUZZ_CHECK(st == NOERROR || *out == name || out->empty(), "a failed conversion leaves the input: " + name);
    return st;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 600) return 0;
    const std::string name = std::string(reinterpret_cast<const char*>(data), size).c_str();
    std::string canonical, abbreviated;
    const STATUS c = convert(true, name, 256, &canonical);
    const STATUS a = convert(false, name, 256, &abbreviated);
    FUZZ_CHECK((c == NOERROR) == (a == NOERROR), "both forms or neither: " + name);
    std::string small;
    for (WORD size : {0, 1, 8, 16}) convert(size & 1, name, size, &small);
    if (c != NOERROR) return 0;

    // Each form converts into the other and into itself.
    std::string x;
    FUZZ_CHECK(convert(false, canonical, 256, &x) == NOERROR && x == abbreviated, "abbreviated from canonical: " + name);
    FUZZ_CHECK(convert(true, canonical, 256, &x) == NOERROR && x == canonical, "canonical is stable: " + name);
    FUZZ_CHECK(convert(false, abbreviated, 256, &x) == NOERROR && x == abbreviated, "abbreviated is stable: " + name);
    FUZZ_CHECK(convert(true, abbreviated, 256, &x) == NOERROR, "the abbreviated form reads: " + abbreviated);
    FUZZ_CHECK(x == canonical || ("CN=" + x == canonical && x == abbreviated),
               "the abbreviated form reads back as the name: " + name + " -> " + abbreviated + " -> " + x);

    // One user, one key: every form gives it, or the short form is refused as ambiguous.
    std::string key, fromCanonical, fromAbbreviated;
    const STATUS k = eng::userName(canonical, &fromCanonical);
    FUZZ_CHECK(k == NOERROR || k == ERR_NAME_INVALID, "a canonical name is never ambiguous: " + canonical);
    if (k == NOERROR) {
        const STATUS ka = eng::userName(abbreviated, &fromAbbreviated);
        FUZZ_CHECK(ka == ERR_NAME_AMBIGUOUS || (ka == NOERROR && fromAbbreviated == fromCanonical),
                   "the forms of a name key one user: " + name);
        if (eng::userName(name, &key) == NOERROR) FUZZ_CHECK(key == fromCanonical, "the name keys its user: " + name);
    }
    return 0;
}
