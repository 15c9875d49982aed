// What a handheld keeps of its last HotSync for the HotSync Manager: the HotSync user's folder it
// was synchronised with (as a handheld keeps the desktop and user of its last HotSync), noted in
// the handheld folder's file ".last-hotsync" (one line: the folder, whole, ending in "/"). It is
// no database: the handheld's own tools pass it over.
#pragma once

#include <string>

namespace wy {
namespace handheld {

// The HotSync user's folder the handheld was last synchronised with ("" when none is noted, or
// the note cannot be read).
std::string LastUserFolder(const std::string& handheld);
// Notes the folder (whole, ending in "/") as the one the handheld was last synchronised with;
// 0 or an errno value.
int NoteUserFolder(const std::string& handheld, const std::string& userFolder);

}  // namespace handheld
}  // namespace wy
