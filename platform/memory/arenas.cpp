/*
 * Caps the number of malloc arenas, unless the environment already sets one.
 */
#include "platform/memory/arenas.h"

#include <malloc.h>

#include <cstdlib>

namespace {

constexpr int MAX_MALLOC_ARENAS = 2;

}  // namespace

void BoundMallocArenas() {
    if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, MAX_MALLOC_ARENAS);
}
