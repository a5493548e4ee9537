/// @file
/// Configuration service: the store of (section, tag) values, its name tables,
/// the process-wide facade COsCfg and its implementation COsCfgImpl.
#pragma once

#include "os_cosbase.h"

/// Sections of the store.
enum EOSCFGSECTION : int32_t
{
    OS_CFGSECTION_MAIN = 1,
    OS_CFGSECTION_BRAND = 2,
    OS_CFGSECTION_SIMULATION = 3,
    OS_CFGSECTION_SUPPORTEDSIZES = 4,
    OS_CFGSECTION_ORB_ALL = 5
};

const int32_t OS_CFG_SECTIONS = 5;        ///< standard sections 1..5
const int32_t OS_CFG_TAGS = 248;          ///< standard tags 1..248
const int32_t OS_CFG_LOCALBASE = 1000;    ///< local items are numbered from 1001

/// Standard tags 1..154; 156..197 are the JPEG quantization tables
/// (OS_CFGTAG_JPEGQUANTIZATION_FIRST + 2 * (quality / 5), then chrominance),
/// 198..248 the supported sizes N0..N50.
enum EOSCFGTAG : int32_t
{
    OS_CFGTAG_HOMEDIRECTORY = 1,
    OS_CFGTAG_ROOTCOMMONDIRECTORY = 2,
    OS_CFGTAG_COMMONDIRECTORY = 3,
    OS_CFGTAG_DESKTOPDIRECTORY = 4,
    OS_CFGTAG_USERDIRECTORY = 5,
    OS_CFGTAG_DRIVERDIRECTORY = 6,
    OS_CFGTAG_LOGDIRECTORY = 7,
    OS_CFGTAG_USERROOTDIRECTORY = 8,
    OS_CFGTAG_MODELDIRECTORY = 9,
    OS_CFGTAG_MODELDIRECTORYREAL = 10,
    OS_CFGTAG_MULTIMEDIADIRECTORY = 11,
    OS_CFGTAG_DRIVERNAME = 12,
    OS_CFGTAG_DRIVERPATH = 13,
    OS_CFGTAG_SYSTEMDIRECTORY = 14,
    OS_CFGTAG_TMPDIRECTORY = 15,
    OS_CFGTAG_PRETTYFAMILYNAME = 16,
    OS_CFGTAG_OSNAME = 17,
    OS_CFGTAG_OSPLATFORM = 18,
    OS_CFGTAG_OSVERSION = 19,
    OS_CFGTAG_OSBUILD = 20,
    OS_CFGTAG_DEFAULTLANGUAGE = 21,
    OS_CFGTAG_CONST_INI = 22,
    OS_CFGTAG_ORB_LOG = 23,
    OS_CFGTAG_SETUP001_INI = 24,
    OS_CFGTAG_RAMSCAN_TXT = 25,
    OS_CFGTAG_DEBUG = 26,
    OS_CFGTAG_DEBUGFILTER = 27,
    OS_CFGTAG_DEBUGREQUEST = 28,
    OS_CFGTAG_DEBUGDISPLAYLENGTH = 29,
    OS_CFGTAG_SIMFLATBED = 30,
    OS_CFGTAG_SIMMODEL = 31,
    OS_CFGTAG_SIMULATION = 32,
    OS_CFGTAG_SIMPRINTER = 33,
    OS_CFGTAG_SIMPRINTERHIRES = 34,
    OS_CFGTAG_SIMIASUPPORTED = 35,
    OS_CFGTAG_SIMBACKGROUNDWHITE = 36,
    OS_CFGTAG_SIMADDBORDER = 37,
    OS_CFGTAG_SIMALLOWSMALLERBWRES = 38,
    OS_CFGTAG_VERSION_MAJORNUM = 39,
    OS_CFGTAG_VERSION_MINORNUM = 40,
    OS_CFGTAG_VERSION_PATCHNUM = 41,
    OS_CFGTAG_VERSION_BUILDNUM = 42,
    OS_CFGTAG_VERSION_DAY = 43,
    OS_CFGTAG_VERSION_MONTH = 44,
    OS_CFGTAG_VERSION_YEAR = 45,
    OS_CFGTAG_VERSION_INFO = 46,
    OS_CFGTAG_MANUFACTURER = 47,
    OS_CFGTAG_RIZOZERUDVERSION = 48,
    OS_CFGTAG_FW_LOGDEBUG = 49,
    OS_CFGTAG_FW_LOGFILTER = 50,
    OS_CFGTAG_FW_LOGFLUSH = 51,
    OS_CFGTAG_FW_LOGPATH = 52,
    OS_CFGTAG_PELKO_LOGDEBUG = 53,
    OS_CFGTAG_PELKO_LOGFILTER = 54,
    OS_CFGTAG_PELKO_LOGFLUSH = 55,
    OS_CFGTAG_PELKO_LOGPATH = 56,
    OS_CFGTAG_UI_LOGDEBUG = 57,
    OS_CFGTAG_UI_LOGFILTER = 58,
    OS_CFGTAG_UI_LOGFLUSH = 59,
    OS_CFGTAG_UI_LOGPATH = 60,
    OS_CFGTAG_UI_TIMEOUT = 61,
    OS_CFGTAG_LOGBACKUP = 62,
    OS_CFGTAG_EVENTSSAVED = 63,
    OS_CFGTAG_EVENTSFILENAME = 64,
    OS_CFGTAG_EVENTSLOGPATH = 65,
    OS_CFGTAG_EVENTSRELATIVETIME = 66,
    OS_CFGTAG_FIRMWAREDIRECTORY = 67,
    OS_CFGTAG_FIRMWAREFILENAME = 68,
    OS_CFGTAG_FIXTWBOOL = 69,
    OS_CFGTAG_FORCEGUI = 70,
    OS_CFGTAG_FORCEGUIMODAL = 71,
    OS_CFGTAG_FORCEGUISOCKETS = 72,
    OS_CFGTAG_FORCEIMAGECACHEMEMORY = 73,
    OS_CFGTAG_FORCEIMAGECACHESIZE = 74,
    OS_CFGTAG_FORCEINQUIRYPRODUCT = 75,
    OS_CFGTAG_FORCEINQUIRYVENDOR = 76,
    OS_CFGTAG_MAGIC = 77,
    OS_CFGTAG_OLDPOLARITY = 78,
    OS_CFGTAG_ORIENTATION = 79,
    OS_CFGTAG_UNDEFINEDIMAGESIZE = 80,
    OS_CFGTAG_FORCEACCESS = 81,
    OS_CFGTAG_FORCEALLOWCRASH = 82,
    OS_CFGTAG_FORCEALLOWREARONLY = 83,
    OS_CFGTAG_FORCEAUTOSCANTRUE = 84,
    OS_CFGTAG_FORCECOMPRESSION = 85,
    OS_CFGTAG_FORCEDEVICESELECT = 86,
    OS_CFGTAG_FORCEDISCONNECTPASS = 87,
    OS_CFGTAG_FORCEDISPLAYWARMUPPROGRESS = 88,
    OS_CFGTAG_FORCEDOWNLOADCALLBACKS = 89,
    OS_CFGTAG_FORCEFEEDERLOADED = 90,
    OS_CFGTAG_FORCEPELKOCALL = 91,
    OS_CFGTAG_FORCEPELKOOFF = 92,
    OS_CFGTAG_FORCEIMAGEDUMP = 93,
    OS_CFGTAG_FORCEIMAGEDUMP2 = 94,
    OS_CFGTAG_FORCELANGUAGE = 95,
    OS_CFGTAG_FORCEVOREXEMAXMEMORY = 96,
    OS_CFGTAG_FORCEMAXCHUNKUSB = 97,
    OS_CFGTAG_FORCEMAXCHUNKSOCKET = 98,
    OS_CFGTAG_FORCEMAXCHUNK1394 = 99,
    OS_CFGTAG_FORCEMEMORYALLOCATEHEIGHT = 100,
    OS_CFGTAG_FORCEMEMORYMAP = 101,
    OS_CFGTAG_FORCEMEMSETACCESS = 102,
    OS_CFGTAG_FORCEMODELNAME = 103,
    OS_CFGTAG_FORCEMODELNUMBER = 104,
    OS_CFGTAG_FORCENETRETRY = 105,
    OS_CFGTAG_FORCENETTIMEOUTCOMMAND = 106,
    OS_CFGTAG_FORCENETTIMEOUTIMAGEFIRSTCCD = 107,
    OS_CFGTAG_FORCENETTIMEOUTIMAGEFIRSTCIS = 108,
    OS_CFGTAG_FORCENETTIMEOUTIMAGENEXT = 109,
    OS_CFGTAG_FORCEQUORLSTREAM = 110,
    OS_CFGTAG_FORCEPLAYSOUND = 111,
    OS_CFGTAG_FORCEPORTDATA = 112,
    OS_CFGTAG_FORCEPORTGUI = 113,
    OS_CFGTAG_FORCEPORTNEGOTIATE = 114,
    OS_CFGTAG_FORCEPORTTWAIN = 115,
    OS_CFGTAG_FORCEPRODUCTNAME = 116,
    OS_CFGTAG_FORCEPROGRAMNAME = 117,
    OS_CFGTAG_FORCERAWTIFFFILES = 118,
    OS_CFGTAG_FORCEREMEMBERPAGECOUNT = 119,
    OS_CFGTAG_FORCEREPEATPLATEN = 120,
    OS_CFGTAG_FORCESETUP001 = 121,
    OS_CFGTAG_FORCESHOWUI = 122,
    OS_CFGTAG_FORCESIMULATEPATTERN = 123,
    OS_CFGTAG_SKIPIAVALIDATION = 124,
    OS_CFGTAG_FORCESKIPUSBSTRINGS = 125,
    OS_CFGTAG_FORCESOCKETMONITORTIMEOUT = 126,
    OS_CFGTAG_FORCESTARTDELAY = 127,
    OS_CFGTAG_FORCETIFFVERSION = 128,
    OS_CFGTAG_FORCEUNITSBEHAVIOR = 129,
    OS_CFGTAG_FORCEUNITSINCHES = 130,
    OS_CFGTAG_FORCEUSBMONITORTIMEOUT = 131,
    OS_CFGTAG_FORCEUSBPIPEBULKIN = 132,
    OS_CFGTAG_FORCEUSBPIPEBULKOUT = 133,
    OS_CFGTAG_FORCEUSBPIPEINTERRUPT = 134,
    OS_CFGTAG_FORCEUSBWIRE = 135,
    OS_CFGTAG_FORCEVERSION = 136,
    OS_CFGTAG_FORCEMEASUREMENT = 137,
    OS_CFGTAG_APPLICATION = 138,
    OS_CFGTAG_APPLICATIONCORVO = 139,
    OS_CFGTAG_APPLICATIONPLEXA = 140,
    OS_CFGTAG_APPLICATIONORBTST = 141,
    OS_CFGTAG_APPLICATIONQAT = 142,
    OS_CFGTAG_APPLICATIONWHQL = 143,
    OS_CFGTAG_APPLICATIONZMON = 144,
    OS_CFGTAG_APPLICATIONPSP = 145,
    OS_CFGTAG_APPLICATIONBRX = 146,
    OS_CFGTAG_APPLICATIONHUBDESK = 147,
    OS_CFGTAG_APPLICATIONPHOTOSHOP = 148,
    OS_CFGTAG_APPLICATIONXSANE = 149,
    OS_CFGTAG_COMPANYNAME = 150,
    OS_CFGTAG_COMPANYNAMESHORT = 151,
    OS_CFGTAG_COPYRIGHT = 152,
    OS_CFGTAG_PRODUCTFAMILY = 153,
    OS_CFGTAG_PRODUCTNAME = 154,
    OS_CFGTAG_JPEGQUANTIZATION_FIRST = 156,
    OS_CFGTAG_SUPPORTEDSIZE_FIRST = 198
};

/// Kind of process, from the registration document.
enum EOSCFGENTITY : int32_t
{
    OS_CFGENTITY_NONE = 0,
    OS_CFGENTITY_APPLICATION = 1,
    OS_CFGENTITY_DRIVER = 2,
    OS_CFGENTITY_UTILITY = 3,
    OS_CFGENTITY_APPUTILITY = 4,
    OS_CFGENTITY_DLL = 5
};

/// One row of a name table; a table ends with a row whose name is null.
struct OsCfgName
{
    /// The tag's or section's name as the INI file and the report spell it.
    const char* m_szName;
    /// Its number.
    int32_t m_lId;
};

/// One entry of the environment snapshot; the array ends with a null name.
struct OsCfgEnv
{
    /// The name of the environment variable.
    const char* m_szName;
    /// Its value (empty when unset).
    const char* m_szValue;
};

/// The built-in name tables (INI section and key names to numbers).
extern const OsCfgName s_aoscfgsection[];
/// The names of the tags of section 1, ending with a null name.
extern const OsCfgName s_aoscfgtag[];

/// Id of the row whose name matches, ignoring case; 0 when none does. Any thread.
/// @param a_poscfgname a name table ending with a null name; null gives 0.
/// @param a_szName the name looked for; null gives 0.
/// @return the row's id, or 0.
int32_t OsCfgFindName(const OsCfgName* a_poscfgname, const char* a_szName);

/// Seven version texts of 16 characters: major, minor, patch, build, day, month, year.
const int OS_CFG_VERSIONTEXTS = 7;
/// Characters of one version text, terminator included.
const int OS_CFG_VERSIONTEXTSIZE = 16;
/// The version block: major, minor, patch, build, day, month, year as texts.
typedef char OsCfgVersion[OS_CFG_VERSIONTEXTS][OS_CFG_VERSIONTEXTSIZE];

class COsFile;
class OsCfgReportFile;

/// The implementation: the store and every text the folder resolution, defaults
/// and branding fill. The store borrows its values; most of them point here.
class COsCfgImpl
{
public:
    COsCfgImpl(const char* a_szUniqueName, EOSCFGENTITY a_eoscfgentity);
    ~COsCfgImpl();
    COsCfgImpl(const COsCfgImpl&) = delete;
    COsCfgImpl& operator=(const COsCfgImpl&) = delete;

    const char* Get(int32_t a_lSection, int32_t a_lTag) const;
    EOSSTS Set(int32_t a_lSection, int32_t a_lTag, const char* a_szValue);

    /// Reads the local-item addresses out of an argument document.
    void SetLocalItems(const char* a_szArguments);

    const OsCfgEnv* GetEnvironment();

    /// The product folder tree of the process: computed into the folder fields
    /// and created. 0, or 1 when the entity, the module path or the shell
    /// folder query does not allow it.
    EOSSTS ResolveDirectories();
    /// The query form: only the product base folder, the family name and
    /// (when asked) the name of the folder above the module's folder.
    EOSSTS ResolveDirectories(char* a_szBase, int32_t a_lBaseSize, char* a_szFamily, int32_t a_lFamilySize,
                              char* a_szUpper, int32_t a_lUpperSize);
    /// The log owner's housekeeping: holds "log.lock" in this run's log
    /// folder and prunes old log folders that nobody holds.
    void RunLogHousekeeping();

    /// The configuration report into a_szPath (null: the log folder); 0, 259 or 1.
    EOSSTS WriteReport(const char* a_szPath);

    /// The defaults: branding, folders, built-in values, the INI file, the
    /// values no file may override and the calling program.
    void SetDefaults();
    /// Reads an INI file into a_szBuffer and stores its known keys; 0 loaded
    /// (or no path), 257 cannot be opened, 1 empty or too large.
    EOSSTS LoadFile(const char* a_szPath, char* a_szBuffer);

    /// The process-wide profile cache, reached through the configuration.
    EOSSTS ProfileGet(const char* a_szFile, const char* a_szSection, const char* a_szKey, char* a_szOut,
                      int32_t a_lOutSize);
    EOSSTS ProfileSet(const char* a_szFile, const char* a_szSection, const char* a_szKey, const char* a_szValue);
    EOSSTS ProfileWrite(const char* a_szFile);

    const char* m_apszItem[OS_CFG_SECTIONS + 1][OS_CFG_TAGS + 1];
    char m_szHomeDirectory[OS_PATH_SIZE];
    char m_szRootCommonDirectory[OS_PATH_SIZE];
    char m_szCommonDirectory[OS_PATH_SIZE];
    char m_szDesktopDirectory[OS_PATH_SIZE];
    char m_szUserDirectory[OS_PATH_SIZE];
    char m_szUserRootDirectory[OS_PATH_SIZE];
    char m_szModelDirectory[OS_PATH_SIZE];
    char m_szModelDirectoryReal[OS_PATH_SIZE];
    char m_szMultimediaDirectory[OS_PATH_SIZE];
    char m_szScratch[OS_PATH_SIZE];
    char m_szPrettyFamilyName[OS_PATH_SIZE];
    char m_szLibraryPath[OS_PATH_SIZE];
    char* m_szLibraryName;
    char m_szFileData[65536];
    char m_szUnitsBehavior[10];
    char m_szFwDirectory[OS_PATH_SIZE];
    char m_szPelkoDirectory[OS_PATH_SIZE];
    char m_szUiDirectory[OS_PATH_SIZE];
    char m_szSystemDirectory[OS_PATH_SIZE];
    char m_szTmpDirectory[OS_PATH_SIZE];
    char m_szLogDirectory[OS_PATH_SIZE];
    char m_szLogTimeStamp[OS_PATH_SIZE];
    char m_szDriverDirectory[OS_PATH_SIZE];
    char m_szProgramName[OS_PATH_SIZE];
    char m_szConfigFilenameConstIni[OS_PATH_SIZE];
    char m_szConfigFilename[OS_PATH_SIZE];
    char m_szLogFilename[OS_PATH_SIZE];
    char m_szGuiFilename[OS_PATH_SIZE];
    char m_szSimulatorFilename[OS_PATH_SIZE];
    char m_szDebug[16];
    char m_szDebugFilter[128];
    char m_szDebugDisplayLength[16];
    char m_szSocketMonitorTimeout[16];
    char m_szUsbMonitorTimeout[16];
    char m_szUiTimeout[16];
    char m_szUniqueName[128];
    char m_szCompanyDirectory[OS_PATH_SIZE];
    char m_szCompanyName[OS_PATH_SIZE];
    char m_szCompanyNameShort[OS_PATH_SIZE];
    char m_szCopyright[OS_PATH_SIZE];
    char m_szProductFamily[OS_PATH_SIZE];
    char m_szProductName[OS_PATH_SIZE];
    COsFile* m_posfileLogLock;
    EOSCFGENTITY m_eoscfgentity;
    EOSSTS m_stsLogDirectory;
    int32_t m_lLocalSections;
    int32_t m_lLocalTags;
    const OsCfgName* m_posLocalSections;
    const OsCfgName* m_posLocalTags;
    const char** m_ppszLocalData;
    OsCfgEnv* m_posEnvironment;
    char* m_pszEnvironment;
    OsCfgVersion m_aszVersion;

private:
    const char** FindItem(int32_t a_lSection, int32_t a_lTag) const;
    void FillTree(const char* a_szModule, const char* a_szFolder, const char* a_szHome, const char* a_szFamily);
    void FillModelDirectoryReal(const char* a_szFolder, const char* a_szFamily);
    void FillLogTree(bool a_bUtility);
    void FillSettingsFiles(bool a_bUtility, bool a_bOrb);
    void CreateTree(const char* a_szHome);
    void Branding();
    void ReadBrandResource();
    void ApplyBrandElement(const char* a_szName, const char* a_szText);
    void IdentifyCallingProgram();
    void WriteBuiltInDefaults();
    void ExposeResolvedValues();
    void NameSettingsFile(int32_t a_lTag, char* a_szField, const char* a_szFile);
    void StoreFileLines(char* a_szText);
    void StoreKeyLine(char* a_szLine, int32_t a_lSection, int32_t a_lLocalSection);
    void WriteStoreItems(OsCfgReportFile& a_report);
    void WriteLocalItems(OsCfgReportFile& a_report);
    void WriteFields(OsCfgReportFile& a_report);
    void ClearLocalItems();
    void ReleaseEnvironment();
};

/// The facade: one process-wide instance, created by OsServicesStart. Its values are read without a lock:
/// any thread may read them once the start is over; a Set changes a pointer that other threads read as the
/// old or the new text.
class COsCfg
{
public:
    /// Creates the configuration of the process named a_szUniqueName and registers it as g_poscfg; the service
    /// start does this, a program does not. Runs the defaults (folders, INI file) on the calling thread.
    /// @param a_szUniqueName the process's unique name (127 characters kept); null is empty.
    /// @param a_eoscfgentity the kind of process; 0 lays out no folders.
    /// @param a_szArguments null, or a document whose `<cfgsectionptr>`, `<cfgtagptr>` and `<cfgdataptr>` give in
    /// hexadecimal the addresses of the caller's local section and tag name tables and value array (borrowed
    /// until the object's end).
    /// @param a_aszVersion the version block, copied; null leaves it empty.
    COsCfg(const char* a_szUniqueName, EOSCFGENTITY a_eoscfgentity, const char* a_szArguments,
           const OsCfgVersion a_aszVersion);
    ~COsCfg();
    COsCfg(const COsCfg&) = delete;
    COsCfg& operator=(const COsCfg&) = delete;

    /// Runs the defaults: platform, branding, folders, built-in values, the INI file, folder tags,
    /// housekeeping.
    void SetDefaults();
    /// The value at (section, tag): text valid until the stop; an empty text for an unset or unknown address.
    /// Any thread.
    /// @param a_lSection 1 to 5, or a local section (1001 on).
    /// @param a_lTag 1 to 248 (EOSCFGTAG), or a local tag (1001 on).
    /// @return the stored text, owned by the configuration or by whoever Set it: do not change or free it. Null
    /// only without an implementation (a warning line).
    const char* Get(int32_t a_lSection, int32_t a_lTag);
    /// Stores a value at (section, tag); the text is borrowed and must stay valid until the stop. 3 for an
    /// address out of range.
    /// @param a_lSection 1 to 5, or a local section.
    /// @param a_lTag 1 to 248, or a local tag.
    /// @param a_szValue the text, not copied; null makes the address read as empty.
    /// @return 0 stored; 3 an address out of range; 1 no implementation (a warning line).
    EOSSTS Set(int32_t a_lSection, int32_t a_lTag, const char* a_szValue);
    /// The environment variables of the process, as (name, value) pairs: a new read-only snapshot at each call.
    /// The hidden drive entries ("=C:") are left out. Not while another thread uses an earlier snapshot.
    /// @return the pairs, ending with a null name, owned by the configuration: valid until the next call or the
    /// stop. Null without an implementation or memory manager, or when the snapshot's memory cannot be had.
    const OsCfgEnv* GetEnvironment();
    /// Reads a_szKey of a_szSection from the INI file a_szFile into a_szOut through the profile cache: OsProfileGet
    /// (see there). Any thread.
    /// @param a_szFile the INI file's path (UTF-8).
    /// @param a_szSection the section, without brackets, any case.
    /// @param a_szKey the key, any case.
    /// @param a_szOut receives the value; emptied when the key is absent (there is no default).
    /// @param a_lOutSize a_szOut's size in bytes, terminator included.
    /// @return as OsProfileGet; also 1 without an implementation.
    EOSSTS ProfileGet(const char* a_szFile, const char* a_szSection, const char* a_szKey, char* a_szOut,
                      int32_t a_lOutSize);
    /// Sets a_szKey of a_szSection in the cached copy of a_szFile; ProfileWrite saves it: OsProfileSet (see there).
    /// Nothing deletes a key: a null value is refused. Any thread.
    /// @param a_szFile the INI file's path (UTF-8).
    /// @param a_szSection the section, created at the end when missing.
    /// @param a_szKey the key.
    /// @param a_szValue the value, copied.
    /// @return as OsProfileSet; also 1 without an implementation.
    EOSSTS ProfileSet(const char* a_szFile, const char* a_szSection, const char* a_szKey, const char* a_szValue);
    /// Writes the cached copy of a_szFile back to disk: OsProfileWrite (see there). Any thread.
    /// @param a_szFile the INI file's path (UTF-8).
    /// @return as OsProfileWrite; also 1 without an implementation.
    EOSSTS ProfileWrite(const char* a_szFile);

    /// Writes the configuration report into the folder a_szPath (or, when null, where the
    /// report is kept by default); 1 when there is no implementation. The file is "orboscfg.txt" ("orboscfg_"
    /// + the model folder name + ".txt" for a utility), written whole beside the old one and put in its place.
    /// Not while another thread writes a report.
    /// @param a_szPath the folder, created when missing; null is the run's log folder.
    /// @return 0 written; 259 the folder or the file could not be created or replaced (the old report stays);
    /// 1 the environment could not be read, or no implementation.
    EOSSTS WriteReport(const char* a_szPath);

    /// Version texts of the program for the log header: the "VERSION"
    /// resource's text (or null), the text or its dotted form, and the four
    /// version tags as "%02d%02d%02d%02d". This one reads the program's RCDATA resource "VERSION" (31 bytes
    /// kept); the calling thread's own log lines are held back meanwhile. The three texts live in buffers of the
    /// process that the next call of the same function overwrites: one thread at a time.
    /// @return the resource's text, or null when the program has no such resource.
    const char* GetPackage();
    /// The program's version as one text: GetPackage's text, else GetBuild's ("01020304"); dotted, that number
    /// read as aabbccdd and written "1.2.3.4", trailing zero parts dropped ("1.2" for "01020000").
    /// @param a_bDotted true for the dotted form.
    /// @return the text, in a buffer of the process (14 characters at most when dotted).
    const char* GetVersionText(bool a_bDotted);
    /// The build number text of the version block: the configuration's four version tags (major, minor, patch,
    /// build) as "%02d%02d%02d%02d".
    /// @return the text, in a buffer of the process.
    const char* GetBuild();

    /// The implementation; null when its creation failed (every call then fails and logs).
    COsCfgImpl* m_poscfgimpl;

private:
    bool HasImpl() const;   ///< logs when there is no implementation
};

extern COsCfg* g_poscfg;   ///< null before the start, after the stop, or when creation failed
