// The server's log database ("log.qsf" in the data directory): documents written by event-log
// entries and add-in log messages.
#pragma once

#include "npendrel_types.h"

#include <string>
#include <vector>

namespace eng {

// One item of a log document: its name, type word and value bytes after the type word.
struct LogItem {
    std::string name;
    WORD type = 0;
    std::string value;
};

// Writes a document of form "Event" with a "Time" item (now) and these items to the log
// database, which is made when missing.
STATUS writeLogDocument(const std::vector<LogItem>& items);

}  // namespace eng
