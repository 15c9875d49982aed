// The tables that keep what few rich-text bodies have beside the bodies (see wy::SideTable).
#include "wyrtint.h"

namespace wy {

// Never destroyed: bodies may go after static teardown.
SideTable<std::unique_ptr<WYMemoryBlock>>& ValueBlocks() {
    static auto* table = new SideTable<std::unique_ptr<WYMemoryBlock>>();
    return *table;
}

SideTable<BodyRef<WYRichTextBody>>& TopRichTexts() {
    static auto* table = new SideTable<BodyRef<WYRichTextBody>>();
    return *table;
}

}  // namespace wy
