// The user's mail server, found as the library's sending finds it: the current Location document
// of the local address book (the user's own Location of that name first, then one listed for
// every user, "*"), whose "MailType" "1" means local mail and whose "MailServer" names the
// server; without a usable Location document, the "MailServer" entry.
#include "docwalk.h"
#include "names.h"

#include <cctype>

namespace eng {
namespace walk {
namespace {

constexpr size_t kMaxValue = 255;  // a Location value is used with 1 to 255 bytes

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string beforeComma(const std::string& text) { return text.substr(0, text.find(',')); }

std::string environment(const char* name) {
    char value[kTextSize] = {};
    if (!EngEnvGetString(name, value, kTextSize - 1)) return {};
    return value;
}

// A name compared by its canonical form without case (a name that is none: by its text).
std::string nameKey(const std::string& name) {
    std::string canonical;
    return lowered(canonicalName(name, &canonical) == NOERROR ? canonical : name);
}

struct Location {
    bool found = false;
    bool local = false;
    std::string server;
};

// The Location document of the name that the owner lists, read from the address book.
STATUS findLocation(DBHANDLE book, const std::string& owner, const std::string& name, Location* out) {
    const std::string wantedOwner = owner == "*" ? owner : nameKey(owner);
    const std::string wantedName = lowered(name);
    return forEachDocument(book, [&](NOTEHANDLE note, NOTEID) -> STATUS {
        if (out->found || lowered(itemText(note, "Form")) != "location") return NOERROR;
        const std::string listed = itemText(note, "Owner");
        if ((listed == "*" ? listed : nameKey(listed)) != wantedOwner) return NOERROR;
        if (lowered(itemText(note, "Name")) != wantedName) return NOERROR;
        out->found = true;
        // Both mail items must be there: a document without "MailType" is not used.
        char type[kTextSize] = {};
        if (EngItemFind(note, "MailType", 8, nullptr, nullptr, nullptr, nullptr) != NOERROR) {
            out->found = false;
            return ERR_ITEM_NOT_FOUND;
        }
        EngItemGetText(note, "MailType", type, kTextSize);
        out->local = std::string(type) == "1";
        const std::string server = itemText(note, "MailServer");
        if (!out->local && !server.empty() && server.size() <= kMaxValue) out->server = server;
        return NOERROR;
    });
}

}  // namespace

std::string userMailServer() {
    const std::string location = beforeComma(environment("Location"));
    if (!location.empty()) {
        OwnedDb book;
        if (openAddressBook(&book.handle) == NOERROR) {
            for (const std::string& owner : {currentUserName(), std::string("*")}) {
                Location found;
                if (findLocation(book.handle, owner, location, &found) != NOERROR) break;
                if (!found.found) continue;
                if (found.local) return {};
                if (!found.server.empty()) return found.server;
                break;
            }
        }
    }
    return environment("MailServer");
}

}  // namespace walk
}  // namespace eng
