// Sanitizer defaults of the programs whose leak check runs at exit. The
// runtime's __tls_get_addr interceptor (GCC 13 and older) takes a dynamic TLS
// block that happens to start 16 bytes into a page for one with the header of
// an old C library, and reads a bogus range from before it; the leak check
// then dies scanning that range ("Tracer caught signal 11") and the program
// exits with 1 after a clean run. Without the interceptor the check scans the
// static TLS and the heap as before.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
