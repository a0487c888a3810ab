// Preloaded into the test processes of the sanitizer run: makes dlclose keep
// every library mapped. The GL driver is unloaded before the leak check runs
// at exit, and its allocations would then be reported from "<unknown module>",
// where no suppression can name them.
extern "C" int dlclose(void*) { return 0; }
