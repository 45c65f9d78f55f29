// This program loads and unloads the simulated device libraries many times over. The leak check
// of this toolchain's sanitizers then misreads the dynamic thread-local entries those libraries
// leave behind and crashes at exit, so here it scans without thread-local storage as roots.
// Fewer roots can only report more: what the dynamic loader itself keeps per thread (its error
// buffers) is named below; the program's own thread-local caches are not used by these cases.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:_dlerror_run\nleak:_dl_exception_create\n"; }
