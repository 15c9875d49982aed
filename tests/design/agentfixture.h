// Shared set-up of the agent tests: the note tests' session and database, agents made and
// saved through the library, and stored agent notes made through the engine.
#pragma once

#include "../note/notefixture.h"
#include "wyagent.h"

#include <algorithm>

// A text list value of the entries (type word first).
inline std::string textListValue(const std::vector<std::string>& entries) {
    std::string v = word(TYPE_TEXT_LIST) + word(static_cast<unsigned>(entries.size()));
    for (const std::string& e : entries) v += word(static_cast<unsigned>(e.size()));
    for (const std::string& e : entries) v += e;
    return v;
}

inline std::string textValue(const std::string& text) { return word(TYPE_TEXT) + text; }

class AgentTest : public NoteTest {
protected:
    // A new agent, saved; its note ID.
    NOTEID saved(const std::string& name, int shared = 1, const std::function<void(WYAgent&)>& set = nullptr) {
        WYAgent agent;
        EXPECT_EQ(db_.CreateAgent(text(name), shared, &agent), 0UL) << name;
        if (set) set(agent);
        EXPECT_EQ(agent.Save(0), 0UL) << name;
        return agent.GetNoteID();
    }
    // The agent of the note ID, opened.
    WYAgent reopened(NOTEID id) {
        WYAgent agent;
        EXPECT_EQ(db_.GetAgent(static_cast<unsigned long>(id), &agent), 0UL);
        EXPECT_EQ(agent.Open(0), 0UL);
        return agent;
    }
    // The number of stored items of the name.
    int countOf(NOTEID id, const std::string& name) {
        const auto items = storedItems(id);
        return static_cast<int>(std::count_if(items.begin(), items.end(), [&](const auto& i) { return i.first == name; }));
    }
    // The text of a stored text or text-list item (entries joined with ";").
    std::string storedText(NOTEID id, const char* name) {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteOpen(dbHandle(), id, 0, &n), 0);
        char buf[512];
        const WORD length = EngItemGetText(n, name, buf, sizeof buf);
        EngNoteClose(n);
        return std::string(buf, length);
    }
    // The number of a stored number item, as the engine reads it.
    int32_t storedNumber(NOTEID id, const char* name) {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteOpen(dbHandle(), id, 0, &n), 0);
        const int32_t number = EngItemGetNumber(n, name, 12345);
        EngNoteClose(n);
        return number;
    }
    // The items of a minimal stored agent in the newer form, with the given title and "$Flags"
    // (none when flags is null); others are added.
    NOTEID storeAgent(const std::string& title, const char* flags, std::vector<RawItem> more = {}) {
        std::vector<RawItem> items = {{"$TITLE", 0, textListValue({title})}, {"$AssistFlags", 0, textListValue({"E"})}};
        if (flags) items.push_back({"$Flags", 0, textValue(flags)});
        std::string info = word(17) + word(1) + word(4) + word(4);
        info.resize(2 + 102, '\0');
        bool haveInfo = false;
        for (const RawItem& m : more) haveInfo = haveInfo || m.name == "$AssistInfo";
        if (!haveInfo) items.push_back({"$AssistInfo", 0, info});
        for (RawItem& m : more) items.push_back(std::move(m));
        return store(NOTE_CLASS_AGENT, items);
    }
};
