// The dialog script: its text form and the record of what was shown.
#include "uistate.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace wy {
namespace ui {

namespace {

// Text made up of white space alone comes back empty, because `start` then meets `end`.
std::string trim(const std::string& text) {
    size_t start = 0, end = text.size();
    while (start < end && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(start, end - start);
}

// The whole text must be a decimal number, so "12x" and "" are refused while "-3" passes; callers
// check the range. `value` is written only on success.
bool number(const std::string& text, long* value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (!end || *end)
        return false;
    *value = v;
    return true;
}

// Reads one step, already trimmed and not empty. On false `why` holds the reason and `step` may be
// partly filled.
bool parseStep(const std::string& text, Step* step, std::string* why) {
    std::istringstream words(text);
    std::string verb, a, b;
    words >> verb;
    long id = 0, value = 0;
    if (verb == "click") {
        step->kind = Step::Click;
        // The last test tries to read one word too many; if it succeeds, the step has surplus
        // words and is refused.
        if (!(words >> a) || !number(a, &id) || (words >> b)) {
            *why = "click needs one control ID";
            return false;
        }
    } else if (verb == "check" || verb == "select") {
        step->kind = verb == "check" ? Step::Check : Step::Select;
        // Reusing `a` for the surplus word is harmless, as its number is already in `id`.
        if (!(words >> a >> b) || !number(a, &id) || !number(b, &value) || (words >> a) ||
            (verb == "check" && value != 0 && value != 1) || value < 0) {
            *why = verb + " needs a control ID and " + (verb == "check" ? "0 or 1" : "an index");
            return false;
        }
    } else if (verb == "text") {
        step->kind = Step::Text;
        if (!(words >> a) || !number(a, &id)) {
            *why = "text needs a control ID";
            return false;
        }
        std::string rest;
        std::getline(words, rest);
        // Only the one blank that separates ID and text is dropped, so further leading blanks
        // belong to the text. "text 5" alone gives an empty text.
        if (!rest.empty() && rest[0] == ' ')
            rest.erase(0, 1);
        step->text = rest;
    } else if (verb == "wait") {
        step->kind = Step::Wait;
        if (!(words >> a) || !number(a, &value) || value < 0 || value > 86400 || (words >> b)) {
            *why = "wait needs seconds (0 to 86400)";
            return false;
        }
    } else if (verb == "timeout") {
        step->kind = Step::Timeout;
        if (words >> a) {
            *why = "timeout takes nothing";
            return false;
        }
    } else {
        *why = "unknown step \"" + verb + "\"";
        return false;
    }
    // Steps that name no control, such as wait and timeout, get control 0.
    step->control = static_cast<int>(id);
    step->value = value;
    return true;
}

// The words match in lower case only, so "Yes" is refused. Otherwise a number from 0 to 65535 is
// taken as it is: "6" answers 6.
bool answerOf(const std::string& word, int* answer) {
    static const struct {
        const char* name;
        int value;
    } names[] = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
                 {"ignore", IDIGNORE}, {"yes", IDYES}, {"no", IDNO}};
    for (const auto& n : names) {
        if (word == n.name) {
            *answer = n.value;
            return true;
        }
    }
    long value = 0;
    if (!number(word, &value) || value < 0 || value > 0xFFFF)
        return false;
    *answer = static_cast<int>(value);
    return true;
}

}  // namespace

// Builds the list aside and hands it over at the end, so after a bad line `entries` is unchanged.
// `error` may be null.
bool ParseScript(const std::string& text, std::vector<ScriptEntry>* entries, std::string* error) {
    std::vector<ScriptEntry> out;
    std::istringstream lines(text);
    std::string line;
    int number_ = 0;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "line " + std::to_string(number_) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so that the number in a message matches the text as
        // written.
        ++number_;
        // The cut comes before any parsing, so a text step cannot contain "#". It cannot contain
        // ";" either, since that splits the steps below.
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        line = trim(line);
        if (line.empty())
            continue;
        std::istringstream words(line);
        std::string kind, arg;
        // The argument ends at white space: in "dialog 101 check 5 1; click 1" it is 101 and two
        // steps follow, but "dialog 101; click 1" yields "101;" and is refused.
        words >> kind >> arg;
        ScriptEntry entry;
        if (kind == "messagebox") {
            entry.messageBox = true;
            std::string extra;
            if (!answerOf(arg, &entry.answer) || (words >> extra))
                return fail("messagebox needs one answer (ok, cancel, yes, no or a number)");
        } else if (kind == "dialog") {
            long id = 0;
            if (!number(arg, &id) || id <= 0 || id > 0xFFFF)
                return fail("dialog needs a template number");
            entry.templateId = static_cast<int>(id);
            std::string rest;
            std::getline(words, rest);
            std::istringstream parts(rest);
            std::string part;
            while (std::getline(parts, part, ';')) {
                part = trim(part);
                // Empty steps are skipped, so a ";" at the end of the line does no harm.
                if (part.empty())
                    continue;
                Step step;
                std::string why;
                if (!parseStep(part, &step, &why))
                    return fail(why);
                entry.steps.push_back(step);
            }
        } else {
            return fail("an entry starts with \"dialog\" or \"messagebox\"");
        }
        out.push_back(entry);
    }
    *entries = std::move(out);
    return true;
}

// `used` runs parallel to `script`, one flag per entry at the same index, so both must change
// together. Setting a script marks all its entries as unused again.
void SetScript(const std::vector<ScriptEntry>& entries) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    GetState().script = entries;
    GetState().used.assign(entries.size(), false);
}

void AddScriptEntry(const ScriptEntry& entry) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    GetState().script.push_back(entry);
    GetState().used.push_back(false);
}

// Counts dialog and message box entries alike; anything above 0 after a run means that part of the
// script was not reached.
size_t UnusedScriptEntries() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    size_t count = 0;
    for (bool used : GetState().used)
        count += used ? 0 : 1;
    return count;
}

// Null removes the observer. It is called while the lock is held, and WyUiReset leaves it in
// place.
void SetCaptionObserver(void (*observer)(int templateId, const char* caption)) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    CaptionObserver() = observer;
}

void SetControlTextObserver(void (*observer)(int templateId, int controlId, const char* text)) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    ControlTextObserver() = observer;
}

// Returns a copy, which stays good after the lock is released and after a reset.
std::vector<Shown> ShownSoFar() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return GetState().shown;
}

std::vector<std::string> HelpRequests() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return GetState().help;
}

}  // namespace ui
}  // namespace wy
