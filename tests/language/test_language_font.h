// Shared between the font test and its dialog resource.
#pragma once

#define IDD_LANGUAGE_FONT 100
