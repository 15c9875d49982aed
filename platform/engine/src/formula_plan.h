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

    SelectionPlan() = default;
    SelectionPlan(const SelectionPlan&) = delete;  // nameViews_ point into names_
    SelectionPlan& operator=(const SelectionPlan&) = delete;

    // Makes the plan of a program: false (and no plan) when the program is not a single SELECT
    // of comparisons between item names, text literals and number literals joined by & and |.
    bool make(const Program& program);
    bool empty() const { return nodes_.empty(); }

    // Whether the note of these serialised items matches, as evaluate() would decide it; Unknown
    // when the evaluator must decide (items of other types or forms, texts past the limit,
    // operands of different types).
    Answer run(const uint8_t* bytes, size_t size);

    // At most this many distinct item names and nodes: the evaluator's work budget can never run
    // out on a plan.
    static constexpr size_t kMaxNames = 16;
    static constexpr size_t kMaxNodes = 64;

private:
    struct Operand {
        int item = -1;  // index into names_, or -1 for a literal
        ValueType type = ValueType::Text;
        std::string text;
        double number = 0;
    };
    struct Node {
        bool comparison = false;
        Op op = Op::Eq;         // comparison: its operator
        Operand a, b;           // comparison: its operands
        bool any = false;       // logic: | (one true operand is enough), else &
        std::vector<size_t> kids;  // logic: its operands' nodes
    };

    bool add(const formula::Node& n, size_t* index);
    bool operand(const formula::Node& n, Operand* out);
    Answer answer(size_t node);

    std::vector<std::string> names_;
    std::vector<std::string_view> nameViews_;
    std::vector<Node> nodes_;  // nodes_[0] is the root
    StoredItemLookup items_;   // the items of the note the plan runs on
};

}  // namespace formula
}  // namespace eng
