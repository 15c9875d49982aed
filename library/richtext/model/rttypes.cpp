// Rich-text types: the fixed parent of each of the 70 types, the tag that every rich-text body
// holds, and the test of one type against another through the parents.
#include "wyrtint.h"

namespace {

// Parent of each type; 0 ends every chain and 1 is the root.
constexpr unsigned char kParent[70] = {
    0,  0,  64, 2,  2,  64, 5,  2,  64, 8,   // 0-9
    1,  8,  1,  8,  1,  8,  64, 1,  1,  1,   // 10-19
    1,  2,  21, 5,  23, 23, 23, 23, 23, 2,   // 20-29
    1,  5,  5,  5,  2,  34, 34, 34, 34, 2,   // 30-39
    2,  40, 40, 40, 40, 40, 40, 46, 46, 67,  // 40-49
    67, 2,  2,  52, 1,  54, 55, 54, 54, 54,  // 50-59
    1,  1,  1,  1,  1,  1,  1,  2,  1,  1,   // 60-69
};

constexpr std::uint64_t ancestorBits(int type, int word) {
    std::uint64_t bits = 0;
    for (int t = type; t != 0; t = kParent[t])
        if (t / 64 == word) bits |= std::uint64_t{1} << (t % 64);
    return bits;
}

constexpr wy::RTTypeSets makeTypeSets() {
    wy::RTTypeSets sets{};
    for (int t = 0; t < 70; ++t) {
        sets.of[t][0] = ancestorBits(t, 0);
        sets.of[t][1] = ancestorBits(t, 1);
    }
    return sets;
}

}  // namespace

// A type test is one look-up instead of a walk up the chain of parents.
const wy::RTTypeSets wy::kRTTypeSets = makeTypeSets();

WYRTTypeTag::WYRTTypeTag(WYRTTYPE type) {
    wy::RequireStarted();
    Set(type);
}

void WYRTTypeTag::Set(WYRTTYPE type) {
    const int value = static_cast<int>(type);
    if (value < 0 || value >= 70) wy::Throw(WYERR_OUT_OF_RANGE);
    Type = value;
}

int WYRTTypeTag::IsType(WYRTTYPE type) const { return wy::RTTypeIsA(static_cast<unsigned>(Type), type); }

int WYRTTypeIsA(WYRTTYPE a, WYRTTYPE b) {
    const WYRTTypeTag tag(a);
    return tag.IsType(b);
}
