// Stored values of design notes that tests write through the engine.
#pragma once

#include "../support/wyrecords.h"

// A form's "$Info" value holding the record of a new form (no options set).
inline std::string designInfoValue() {
    return word(TYPE_COMPOSITE) + std::string{char(0x86), char(24)} + word(1) + word(0x0080) + std::string(8, '\0') +
           word(1) + std::string(10, '\0');
}
