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

    /// Choosing the language. 0 and 1 choose from the user's language (ChooseLanguage on
    /// GetUserDefaultLangID); any other row sets the supported language that stands in for it. Any thread:
    /// a conversion running meanwhile uses the old or the new code page.
    /// @param a_eoslanguage a row, 0 to OS_LANGUAGE_LAST.
    /// @return 0 set; 3 a row out of that range (an error line; the language is unchanged).
    EOSSTS SetLanguage(EOSLANGUAGE a_eoslanguage);
    /// Makes the language named a_szName the process's language: a row name without its "L_" ("en_usa" for
    /// "L_EN_USA"), in any case and cut to 13 characters; "auto" chooses from the user's language and "jp_jpn"
    /// means Japanese. Any thread, as the other overload.
    /// @param a_szName the name; null is refused.
    /// @return 0 set; 1 no row has that name (the language is unchanged); 3 a null name.
    EOSSTS SetLanguage(const char* a_szName);
    /// A bare 0 would otherwise pick the by-name overload as a null pointer.
    /// @param a_iLanguage not callable: pass an EOSLANGUAGE.
    /// @return nothing: the overload is deleted.
    EOSSTS SetLanguage(int a_iLanguage) = delete;

    /// The process's current language (a table row). Any thread.
    /// @return a supported language; English (USA) until SetLanguage is called.
    EOSLANGUAGE GetLanguage() const;
    /// Its name. Any thread.
    /// @return the row's name ("L_EN_USA"), a constant text of the table.
    const char* GetLanguageName() const;
    /// Its Windows language identifier. Any thread.
    /// @return the LANGID, or OS_LANGUAGE_NOID.
    int32_t GetLanguageId() const;
    /// Its ANSI code page. Any thread.
    /// @return the code page the narrow-text conversions use.
    int32_t GetCodePage() const;
    /// Its TWAIN language name. Any thread.
    /// @return a constant text of the table ("TWLG_ENGLISH_USA").
    const char* GetTwainCapLanguage() const;
    /// The user's measurement system: OS_MEASUREMENT_METRIC or OS_MEASUREMENT_US. The configuration's
    /// ForceMeasurement value (1 or 2) wins; otherwise the user's locale decides. Any thread.
    /// @return 1 metric or 2 U.S.; 2 also when the locale cannot be read (with an error line).
    int32_t GetMeasurement() const;

    /// Lookups in the table; 0 (no language) when nothing matches. They read only the constant table: any
    /// thread, no locale object needed. Searches by value take the first matching row from row 1 on.
    /// @param a_eoslanguage a row, 0 to OS_LANGUAGE_END.
    /// @return the supported language that stands in for the row; 0 for a row out of range (an error line).
    static EOSLANGUAGE GetNativeLanguage(EOSLANGUAGE a_eoslanguage);
    /// The row of a Windows language identifier.
    /// @param a_lLanguageId a LANGID.
    /// @return the first row with exactly that identifier; 0 when none has it.
    static EOSLANGUAGE GetLanguageFromId(int32_t a_lLanguageId);
    /// The row of a language name, ignoring case.
    /// @param a_szName a row name with its "L_" ("L_EN_USA"); null gives 0 (an error line).
    /// @return the first row of that name; 0 when none has it.
    static EOSLANGUAGE GetLanguageFromName(const char* a_szName);
    /// The row of a TWAIN language name, case-sensitive.
    /// @param a_szTwainName the name ("TWLG_FRENCH"); null gives 0 (an error line).
    /// @return the first row of that name; 0 when none has it.
    static EOSLANGUAGE GetIdFromTWAIN(const char* a_szTwainName);
    /// The name of a row.
    /// @param a_eoslanguage a row, 1 to OS_LANGUAGE_LAST.
    /// @return the row's name, a constant text of the table (empty for row 1); null out of range (an error line).
    static const char* GetNameFromLanguage(EOSLANGUAGE a_eoslanguage);

    /// The two-pass choice for a user language identifier: FindLanguageRow gives
    /// the row it takes (0 when neither pass matches), ChooseLanguage the
    /// supported language it settles on. Pass 1 compares whole identifiers, pass 2 their low 8 bits, both from
    /// row 2 on. Any thread.
    /// @param a_lLanguageId a LANGID, as GetUserDefaultLangID gives it.
    /// @return the row matched, or 0.
    static EOSLANGUAGE FindLanguageRow(int32_t a_lLanguageId);
    /// The row for a language identifier, falling back to the primary language, then English (USA). Any thread.
    /// @param a_lLanguageId a LANGID.
    /// @return the supported language standing in for FindLanguageRow's row; English (USA) when it found none.
    static EOSLANGUAGE ChooseLanguage(int32_t a_lLanguageId);

    /// Conversions: (destination, capacity, NUL-terminated source). Each returns
    /// the units written including the terminator, or 0 after one log line.
    /// "String" and "Multibyte" are narrow text in the current code page,
    /// "Unicode" is UTF-16; CopyUnicodeFromMultibyte takes its capacity in bytes.
    /// A text that does not fit is not cut: the call fails, and the destination is then not usable text.
    /// Any thread. This one: narrow text in the current code page to UTF-16 (an error line on failure).
    /// @param a_wszDest the destination; null fails.
    /// @param a_lCapacity its size in 16-bit units, terminator included; below 1 fails.
    /// @param a_szSource the text; null fails.
    /// @return the units written, terminator included; 0 on failure.
    int32_t CopyUnicodeFromString(wchar_t* a_wszDest, int32_t a_lCapacity, const char* a_szSource) const;
    /// UTF-16 to narrow text in the current language's code page; returns the characters written (an error line
    /// on failure). Characters the code page lacks become its default character. Any thread.
    /// @param a_szDest the destination; null fails.
    /// @param a_lCapacity its size in bytes, terminator included; below 1 fails.
    /// @param a_wszSource the text; null fails.
    /// @return the bytes written, terminator included; 0 on failure.
    int32_t CopyStringFromUnicode(char* a_szDest, int32_t a_lCapacity, const wchar_t* a_wszSource) const;
    /// UTF-16 to multibyte text in the current code page. Keeps the last byte of the capacity unused, so the text
    /// must fit a_lCapacity - 1 bytes. A warning line on failure. Any thread.
    /// @param a_szDest the destination; null fails.
    /// @param a_lCapacity its size in bytes; below 2 fails.
    /// @param a_wszSource the text; null fails.
    /// @return the bytes written, terminator included; 0 on failure.
    int32_t CopyMultibyteFromUnicode(char* a_szDest, int32_t a_lCapacity, const wchar_t* a_wszSource) const;
    /// Multibyte text in the current code page to UTF-16 (a_lBytes: the destination's size in bytes). A warning
    /// line on failure. Any thread.
    /// @param a_wszDest the destination; null fails.
    /// @param a_lBytes its size in bytes (a_lBytes / 2 units, terminator included); below 2 fails.
    /// @param a_szSource the text; null fails.
    /// @return the units written, terminator included; 0 on failure.
    int32_t CopyUnicodeFromMultibyte(wchar_t* a_wszDest, int32_t a_lBytes, const char* a_szSource) const;
    /// Multibyte text in the current code page to UTF-8, through a process-wide UTF-16 buffer of
    /// OS_LOCALE_STAGINGSIZE units under a spin lock (callers of this direction take turns). The text must fit
    /// a_lCapacity - 1 bytes. A warning line on failure. Any thread.
    /// @param a_szDest the destination; null fails.
    /// @param a_lCapacity its size in bytes; below 2 fails.
    /// @param a_szSource the text; null fails.
    /// @return the bytes written, terminator included; 0 on failure.
    int32_t CopyUtf8FromMultibyte(char* a_szDest, int32_t a_lCapacity, const char* a_szSource) const;
    /// UTF-8 to multibyte text in the current code page, through the other direction's staging buffer (callers of
    /// this direction take turns). The text must fit a_lCapacity - 1 bytes. A warning line on failure. Any thread.
    /// @param a_szDest the destination; null fails.
    /// @param a_lCapacity its size in bytes; below 2 fails.
    /// @param a_szSource the UTF-8 text (at most OS_LOCALE_STAGINGSIZE - 1 units once converted); null fails.
    /// @return the bytes written, terminator included; 0 on failure.
    int32_t CopyMultibyteFromUtf8(char* a_szDest, int32_t a_lCapacity, const char* a_szSource) const;

    /// These use nothing of the object: they work before the start and after
    /// the stop, when no COsLocale exists. Paths are UTF-8 throughout the library. This one: UTF-8 to UTF-16,
    /// the whole capacity usable (a 260-unit path buffer holds 259 characters). A warning line on failure. Any
    /// thread.
    /// @param a_wszDest the destination; null fails.
    /// @param a_lCapacity its size in 16-bit units, terminator included; below 1 fails.
    /// @param a_szSource the UTF-8 text; null fails.
    /// @return the units written, terminator included; 0 when it does not fit or an argument is bad.
    static int32_t CopyStringFromUtf8(wchar_t* a_wszDest, int32_t a_lCapacity, const char* a_szSource);
    /// UTF-16 to UTF-8; needs no locale object (works before the start and after the stop). The whole capacity is
    /// usable. A warning line on failure. Any thread.
    /// @param a_szDest the destination; null fails.
    /// @param a_lCapacity its size in bytes, terminator included; below 1 fails.
    /// @param a_wszSource the UTF-16 text; null fails.
    /// @return the bytes written, terminator included; 0 when it does not fit or an argument is bad.
    static int32_t CopyUtf8FromUnicode(char* a_szDest, int32_t a_lCapacity, const wchar_t* a_wszSource);
    /// Narrow text to multibyte text (a bounded copy, SStrCpy: a longer text is cut, with a warning line). Any
    /// thread.
    /// @param a_szDest the destination; null gives 0 without a log line.
    /// @param a_lCapacity its size in bytes, terminator included; below 1 gives 0.
    /// @param a_szSource the text; null gives 0.
    /// @return the bytes of the copy, terminator included (cut or not); 0 for a bad argument.
    static int32_t CopyMultibyteFromString(char* a_szDest, int32_t a_lCapacity, const char* a_szSource);
    /// Narrow text to narrow text (a bounded copy, as CopyMultibyteFromString).
    /// @copydetails CopyMultibyteFromString
    static int32_t CopyStringFromString(char* a_szDest, int32_t a_lCapacity, const char* a_szSource);

private:
    const OsLanguageLookup& Current() const;

    EOSLANGUAGE m_eoslanguage;
};

extern COsLocale* g_poslocale;   ///< null before the start, after the stop, or when creation failed
