// A stand-in for the system's lpk.dll, which Wine does not have: the tests
// load it to see the service start of "vorexe" release it.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
