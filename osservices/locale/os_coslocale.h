/// @file
/// Locale: the languages the product can name, the current language of the
/// process, the user's measurement system and the library's text conversions
/// between narrow text (in the current language's code page), UTF-16 and UTF-8.
#pragma once

#include "os_cosbase.h"

/// A row of s_oslanguagelookup. 2..115 are languages; the named values are the
/// fixed rows and the languages the product supports natively.
enum EOSLANGUAGE : int32_t
{
    OS_LANGUAGE_NONE = 0,
    OS_LANGUAGE_AUTO = 1,                 ///< choose from the user's language
    OS_LANGUAGE_FIRST = 2,
    OS_LANGUAGE_CHINESE_SIMPLIFIED = 29,
    OS_LANGUAGE_CHINESE_TRADITIONAL = 34,
    OS_LANGUAGE_CZECH = 37,
    OS_LANGUAGE_DUTCH = 40,
    OS_LANGUAGE_ENGLISH_UK = 48,
    OS_LANGUAGE_ENGLISH_USA = 49,         ///< the default and the fall-back
    OS_LANGUAGE_FRENCH = 54,
    OS_LANGUAGE_GERMAN = 59,
    OS_LANGUAGE_GREEK = 64,
    OS_LANGUAGE_ITALIAN = 72,
    OS_LANGUAGE_JAPANESE = 74,
    OS_LANGUAGE_KOREAN = 77,
    OS_LANGUAGE_POLISH = 91,
    OS_LANGUAGE_PORTUGUESE = 92,
    OS_LANGUAGE_PORTUGUESE_BRAZIL = 93,
    OS_LANGUAGE_RUSSIAN = 97,
    OS_LANGUAGE_SPANISH = 103,
    OS_LANGUAGE_TURKISH = 112,
    OS_LANGUAGE_LAST = 115,
    OS_LANGUAGE_END = 116                 ///< the end marker: rows are 0..116
};

/// Rows of the language table.
const int32_t OS_LANGUAGE_ROWS = OS_LANGUAGE_END + 1;

/// Language identifier of the rows for which Windows has none.
const int32_t OS_LANGUAGE_NOID = 9999;

/// Measurement systems reported by GetMeasurement.
const int32_t OS_MEASUREMENT_METRIC = 1;
/// Measurement system: U.S. (inches).
const int32_t OS_MEASUREMENT_US = 2;

/// Units of each conversion staging buffer.
const int32_t OS_LOCALE_STAGINGSIZE = 8192;

/// One row of the language table. No text field is ever null.
struct OsLanguageLookup
{
    EOSLANGUAGE eoslanguageNative;   ///< the supported language standing in for this row
    const char* szLanguage;          ///< "L_" + language + "_" + country
    int32_t lLanguageId;             ///< Windows LANGID, OS_LANGUAGE_NOID where there is none
    int32_t lCodePage;               ///< ANSI code page of narrow text in this language
    const char* szTwainCapLanguage;  ///< TWAIN language name
    const char* szLocale;            ///< C runtime locale name, "???" where none
    const char* szCountry;           ///< three-letter country, "???" where none
};

/// The read-only table, indexed by EOSLANGUAGE; row OS_LANGUAGE_END ends every search.
extern const OsLanguageLookup s_oslanguagelookup[OS_LANGUAGE_ROWS];

/// The current language of the process and the operations around it.
/// One instance per process: the constructor publishes it in g_poslocale.
class COsLocale
{
public:
    COsLocale();
    ~COsLocale();
    COsLocale(const COsLocale&) = delete;
    COsLocale& operator=(const COsLocale&) = delete;

    /// Choosing the language. 0 and 1 choose from the user's language.
    EOSSTS SetLanguage(EOSLANGUAGE a_eoslanguage);
    /// Makes the language named a_szName (a row name of the table) the process's language; 3 for an unknown
    /// name.
    EOSSTS SetLanguage(const char* a_szName);
    /// A bare 0 would otherwise pick the by-name overload as a null pointer.
    EOSSTS SetLanguage(int a_iLanguage) = delete;

    /// The process's current language (a table row).
    EOSLANGUAGE GetLanguage() const;
    /// Its name.
    const char* GetLanguageName() const;
    /// Its Windows language identifier.
    int32_t GetLanguageId() const;
    /// Its ANSI code page.
    int32_t GetCodePage() const;
    /// Its TWAIN language name.
    const char* GetTwainCapLanguage() const;
    /// The user's measurement system: OS_MEASUREMENT_METRIC or OS_MEASUREMENT_US.
    int32_t GetMeasurement() const;

    /// Lookups in the table; 0 (no language) when nothing matches.
    static EOSLANGUAGE GetNativeLanguage(EOSLANGUAGE a_eoslanguage);
    /// The row of a Windows language identifier (English (USA) when not in the table).
    static EOSLANGUAGE GetLanguageFromId(int32_t a_lLanguageId);
    /// The row of a language name (English (USA) when unknown).
    static EOSLANGUAGE GetLanguageFromName(const char* a_szName);
    /// The row of a TWAIN language name.
    static EOSLANGUAGE GetIdFromTWAIN(const char* a_szTwainName);
    /// The name of a row.
    static const char* GetNameFromLanguage(EOSLANGUAGE a_eoslanguage);

    /// The two-pass choice for a user language identifier: FindLanguageRow gives
    /// the row it takes (0 when neither pass matches), ChooseLanguage the
    /// supported language it settles on.
    static EOSLANGUAGE FindLanguageRow(int32_t a_lLanguageId);
    /// The row for a language identifier, falling back to the primary language, then English (USA).
    static EOSLANGUAGE ChooseLanguage(int32_t a_lLanguageId);

    /// Conversions: (destination, capacity, NUL-terminated source). Each returns
    /// the units written including the terminator, or 0 after one log line.
    /// "String" and "Multibyte" are narrow text in the current code page,
    /// "Unicode" is UTF-16; CopyUnicodeFromMultibyte takes its capacity in bytes.
    int32_t CopyUnicodeFromString(wchar_t* a_wszDest, int32_t a_lCapacity, const char* a_szSource) const;
    /// UTF-16 to narrow text in the current language's code page; returns the characters written.
    int32_t CopyStringFromUnicode(char* a_szDest, int32_t a_lCapacity, const wchar_t* a_wszSource) const;
    /// UTF-16 to multibyte text in the current code page.
    int32_t CopyMultibyteFromUnicode(char* a_szDest, int32_t a_lCapacity, const wchar_t* a_wszSource) const;
    /// Multibyte text in the current code page to UTF-16 (a_lBytes: the destination's size in bytes).
    int32_t CopyUnicodeFromMultibyte(wchar_t* a_wszDest, int32_t a_lBytes, const char* a_szSource) const;
    /// Multibyte text in the current code page to UTF-8.
    int32_t CopyUtf8FromMultibyte(char* a_szDest, int32_t a_lCapacity, const char* a_szSource) const;
    /// UTF-8 to multibyte text in the current code page.
    int32_t CopyMultibyteFromUtf8(char* a_szDest, int32_t a_lCapacity, const char* a_szSource) const;

    /// These use nothing of the object: they work before the start and after
    /// the stop, when no COsLocale exists. Paths are UTF-8 throughout the library.
    static int32_t CopyStringFromUtf8(wchar_t* a_wszDest, int32_t a_lCapacity, const char* a_szSource);
    /// UTF-16 to UTF-8; needs no locale object (works before the start and after the stop).
    static int32_t CopyUtf8FromUnicode(char* a_szDest, int32_t a_lCapacity, const wchar_t* a_wszSource);
    /// Narrow text to multibyte text (a bounded copy).
    static int32_t CopyMultibyteFromString(char* a_szDest, int32_t a_lCapacity, const char* a_szSource);
    /// Narrow text to narrow text (a bounded copy).
    static int32_t CopyStringFromString(char* a_szDest, int32_t a_lCapacity, const char* a_szSource);

private:
    const OsLanguageLookup& Current() const;

    EOSLANGUAGE m_eoslanguage;
};

extern COsLocale* g_poslocale;   ///< null before the start, after the stop, or when creation failed
