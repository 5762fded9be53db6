// Settings of the programs' allocator, read once when the process starts.
//
// Two arenas instead of one per thread and core: the engine builds
// documents and segments on one thread and frees them on another, and
// per-thread arenas then held more memory and ran slower on the few cores
// a server of this kind gets. Freed pages go back to the system after a
// second rather than ten, so that the memory a bulk import or a merge used
// does not stay with the process.
extern "C" {
__attribute__((used, visibility("default"))) const char* malloc_conf =
    "narenas:2,dirty_decay_ms:1000,muzzy_decay_ms:0";
}
