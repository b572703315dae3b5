// The leak checker's defaults for the sanitizer builds, in every program
// that loads hamlib (karven, through karven-rig.so, and the tests that use
// the rig in process). The checker asks the program itself for them at the
// start, before any module is opened, so they live in the executable.
//
// hamlib 4.5 allocates a few hundred bytes at each connection to a rig
// server and keeps only the newest in a static pointer, so every reconnect
// leaves the previous block behind. hamlib's own blocks are left alone; the
// program's are still checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libhamlib.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
