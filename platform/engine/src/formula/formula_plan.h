// Selection plans: a selection formula that is only comparisons of items with constants joined by
// & and |, turned once into a small plan that a search runs on each note's stored items without
// the evaluator's per-note set-up. A plan answers only where the evaluator's answer is plain (a
// single text or number in each item read); anything else it leaves to the evaluator.
#pragma once

#include "formula.h"
#include "storage.h"

#include <string>
#include <vector>

namespace eng {
namespace formula {

class SelectionPlan {
public:
    enum class Answer : uint8_t { NoMatch, Match, Unknown };

    // Makes the plan of a program: false (and no plan) when the program is not a single SELECT
    // of comparisons between item names, text literals and number literals joined by & and |.
    bool make(const Program& program);
    bool empty() const { return nodes_.empty(); }

    // Whether the note of these serialised items matches, as evaluate() would decide it; Unknown
    // when the evaluator must decide (items of other types or forms, texts past the limit,
    // operands of different types). The items are read in place as findStoredItem reads them:
    // each name's first item before the bytes stop adding up, or none. With summaryOnly (the
    // bytes hold a note's summary items alone), an item they lack gives Unknown: it may be one
    // outside the summary.
    Answer run(const uint8_t* bytes, size_t size, bool summaryOnly = false) const;

    // At most this many distinct item names and nodes: the evaluator's work budget can never run
    // out on a plan.
    static constexpr size_t kMaxNames = 16;
    static constexpr size_t kMaxNodes = 64;

private:
    enum class Kind : uint8_t { All, Any, Compare };  // &, |, a comparison
    struct Operand {
        int item = -1;  // index into names_, or -1 for a literal
        ValueType type = ValueType::Text;
        std::string text;
        double number = 0;
    };
    struct Node {
        Kind kind = Kind::Compare;
        Op op = Op::Eq;               // a comparison's operator
        Operand a, b;                 // and its operands
        std::vector<uint16_t> kids;   // & and |: their operands' nodes
    };
    struct Walk;  // the items of the note being answered, found as they are asked for
    struct Side {
        ValueType type;
        std::string_view text;
        double number;
    };

    bool add(const formula::Node& n, size_t* index);
    bool operand(const formula::Node& n, Operand* out);
    Answer answer(size_t index, Walk& walk) const;
    Answer logic(const Node& node, Walk& walk) const;
    Answer compare(const Node& node, Walk& walk) const;
    bool read(const Operand& o, Walk& walk, Side* side) const;
    bool find(int item, Walk& walk, const uint8_t** value, DWORD* length) const;
    bool walkTo(int item, Walk& walk) const;

    std::vector<std::string> names_;
    std::vector<Node> nodes_;  // nodes_[0] is the root
    uint16_t byLength_[kMaxItemName + 1] = {};  // bit i at the length of names_[i]
};

}  // namespace formula
}  // namespace eng
