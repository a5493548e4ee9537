// language: tells the program that starts it the language of the machine.
//
// The system default language is mapped to a language code, which becomes
// the exit status; the program takes no arguments and prints nothing.
#include "language_table.h"

#include <windows.h>

int main()
{
    const LanguageTable table;
    return table.GetLanguageCode(static_cast<int>(GetSystemDefaultLangID()));
}
