// Sanitizer defaults of the test programs: the GL and window libraries keep
// allocations for the life of the process, so leak reports are off here.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
