#pragma once

/// Streams come and go all day, each with threads of its own. The allocator would give every new thread an arena
/// and keep what those threads freed, so that the process grows by hundreds of megabytes that nobody uses; a few
/// arenas serve them all. The allocator fixes its limit once more than eight threads have allocated, so a process
/// calls this before it starts its threads. One who sets MALLOC_ARENA_MAX has measured, and is followed.
void BoundMallocArenas();
