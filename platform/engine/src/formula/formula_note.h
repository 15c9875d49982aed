// Formula contexts over notes: one over items seen in place (a note's serialised items during a
// search, or an open note), with field assignments kept aside where later reads see them.
#pragma once

#include "formula.h"
#include "storage.h"

namespace eng {
namespace formula {

class ItemsContext : public FormulaContext {
public:
    // Points the context at a note's items and identity; assignments of the previous note go.
    // The items must stay in place while the context reads them.
    // (Inline: a search resets the context once for every note it tests.)
    void reset(const std::vector<ItemRef>* items, const UNIVERSALNOTEID& unid, int64_t modified) {
        items_ = items;
        stored_ = nullptr;
        storedSize_ = 0;
        summaryOnly_ = false;
        unid_ = unid;
        modified_ = modified;
        if (!written_.empty()) written_.clear();
    }
    // Points the context at a note's serialised items, looked up in the bytes as the formula asks
    // for them and not checked beyond what it reads (findStoredItem).
    void resetStored(const uint8_t* bytes, size_t size, const UNIVERSALNOTEID& unid, int64_t modified) {
        reset(nullptr, unid, modified);
        stored_ = bytes;
        storedSize_ = size;
    }
    // The same over the note's serialised summary items alone: an item the formula asks for and
    // the summary lacks may be one outside it, so the answer stands only while missed() is false.
    void resetSummary(const uint8_t* bytes, size_t size, const UNIVERSALNOTEID& unid, int64_t modified) {
        resetStored(bytes, size, unid, modified);
        summaryOnly_ = true;
        missed_ = false;
    }
    bool missed() const { return summaryOnly_ && missed_; }

    // Items of a type the language does not handle (rich text and others) read as the empty text.
    STATUS getItem(const std::string& name, Value* value) override;
    STATUS setItem(const std::string& name, const Value& value) override;
    bool itemInPlace(const std::string& name, const uint8_t** value, size_t* length) override;
    bool created(TIMEDATE* when) override;   // bytes 8-15 of the universal ID
    bool modified(TIMEDATE* when) override;
    bool unid(UNIVERSALNOTEID* id) override;
    bool isResponse() override;  // the note has a "$REF" item
    std::string userName() override;

    struct Written {
        std::string name;
        Value value;
    };
    // Writes the assigned values into an open note: every value is encoded and given its memory
    // before the note changes, so that a failure leaves the note as it was.
    static STATUS writeInto(Note& note, const std::vector<Written>& written);

protected:
    const Written* findWritten(std::string_view name) const;
    const ItemRef* findItem(std::string_view name) const {
        if (!items_) {
            if (stored_ && findStoredItem(stored_, storedSize_, name, &found_)) return &found_;
            missed_ = true;
            return nullptr;
        }
        for (const ItemRef& item : *items_)
            if (sameItemName(item.name, name)) return &item;
        return nullptr;
    }

    const std::vector<ItemRef>* items_ = nullptr;
    const uint8_t* stored_ = nullptr;  // without items_: the serialised items
    size_t storedSize_ = 0;
    mutable ItemRef found_;  // the item findItem found in stored_
    bool summaryOnly_ = false;  // stored_ holds the summary items alone
    mutable bool missed_ = false;  // findItem found no item of a name in stored_
    UNIVERSALNOTEID unid_{};
    int64_t modified_ = 0;  // stamp, hundredths since 1970
    std::vector<Written> written_;  // in the order first assigned

private:
    bool userKnown_ = false;
    std::string user_;
};

}  // namespace formula
}  // namespace eng
