// String resources of the program's own module in the user's language.
#pragma once

// Fills a_szBuffer (room for a_iCapacity bytes) with string resource a_usId
// in the user's language, narrowed with that language's code page. Falls
// back to LoadStringA when the language has no such block or the text does
// not fit. Returns a_szBuffer; a null buffer or a capacity of 0 or less
// leaves it untouched.
char* LoadLocalizedString(unsigned short a_usId, char* a_szBuffer, int a_iCapacity);
