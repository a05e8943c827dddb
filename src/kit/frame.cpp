// The module frame: the marker export, the placeholder wood texture and the
// loader hook. Loading initialises nothing; every table fills on first use.
#include <KELRmaShaders.h>

extern "C" int NORVANE_ZORB_INTERNAL_KELRmaShaders() { return 1; }

int Wood(float const&, float const&, float const&, int const&, float const&, float const&,
         float const* const, float const* const, float* const) {
    return 0;
}

#if defined(_WIN32)
#include <windows.h>

// The library keeps no per-thread state, so it declines thread notifications.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
#endif
