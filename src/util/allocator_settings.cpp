// Settings of the programs' allocator, read once when the process starts.
//
// Two arenas instead of one per thread and core: the engine builds
// documents and segments on one thread and frees them on another, and
// per-thread arenas then held more memory and ran slower on the few cores
// a server of this kind gets.
extern "C" {
__attribute__((used, visibility("default"))) const char* malloc_conf = "narenas:2";
}
