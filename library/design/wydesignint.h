// The design folder's internal interface: what its modules share and what the folders above it
// use (not part of the public interface). Forms, fields, actions and agents stand on views,
// notes and rich text.
#pragma once

#include "wyviewint.h"
