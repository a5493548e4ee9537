/// @file
/// XML reader: the facade COsXml, its implementation COsXmlImpl and the atom
/// record that a parsed document is made of.
///
/// The reader accepts the small subset of XML that the product writes itself:
/// elements with single-quoted properties, "<?" directives, CDATA sections;
/// no comments, no entities, no double quotes. A document is parsed in one pass
/// into a flat array of atoms (tags and properties, in document order) that
/// locate names and data by offset in the object's own copy of the document.
/// Navigation walks that array as a tree through a current node and a stack of
/// saved nodes.
///
///     COsXml osxml;
///     if (osxml.Load(szDocument) == OS_STS_SUCCESS && osxml.NodeChild() == OS_STS_SUCCESS)
///     {
///         do { osxml.NodeGetName(szName, sizeof(szName)); ... } while (osxml.NodeNext() == OS_STS_SUCCESS);
///     }
///
/// Buffers come from the process-wide memory manager (g_posmem): without it a
/// load fails with 2. One thread at a time per object.
///
/// The dispatcher makes the reader event-driven: a template document names,
/// per expected tag, callbacks "object.function" (properties enter, exit,
/// unknown, unordered) and a value (user). DispatchAddObject registers the
/// objects, DispatchLoad resolves every name once into an object and a static
/// member function Class_function found in a module, Dispatch walks a loaded
/// document and calls them tag by tag:
///
///     osxml.DispatchAddObject("app", "CApp", &app);
///     osxml.DispatchLoad("<doc enter='app.OnDoc'><item exit='app.OnItem'/></doc>");
///     osxml.DocumentDispatch(szDocument, &context);   // CApp::CApp_OnDoc, CApp::CApp_OnItem...
#pragma once

#include "os_cosbase.h"

/// Type of an atom. The parser makes tags and properties; the others exist for
/// callers and the dump.
enum EOSXMLTYPE : int32_t
{
    OS_XML_TYPE_UNDEFINED = 0,
    OS_XML_TYPE_TAG = 1,
    OS_XML_TYPE_PROPERTY = 2,
    OS_XML_TYPE_TEXT = 3,
    OS_XML_TYPE_LAST = 4
};

/// m_lState of a document object.
const int32_t OS_XML_STATE_FREE = 1;     ///< no document
/// Reader state: a document is loaded.
const int32_t OS_XML_STATE_LOADED = 2;
/// Reader state: the dispatch skips the current element.
const int32_t OS_XML_STATE_SKIP = 3;

const int32_t OS_XML_MAXDEPTH = 64;      ///< elements nest at most this deep (depths 0..63)
const int32_t OS_XML_STACKSIZE = 64;     ///< entries of the navigation stack
const int32_t OS_XML_GROWBY = 256;       ///< default and smallest growth step

struct OsXmlCallback;
class COsXml;
class COsFile;
struct OsXmlDispatchObject;

/// A callback of the dispatcher: receives the tag being walked, returns 0 to go on.
typedef EOSSTS (*OsXmlCallbackFunction)(OsXmlCallback* a_posxmlcallback);

/// The argument of every callback. Name and data point into the document copy,
/// terminated in place: they are valid only during the call.
struct OsXmlCallback
{
    void* pvObject;      ///< the object registered for this callback
    COsXml* posxml;      ///< the document being walked
    intptr_t lLevel;     ///< 0 for the tag the walk starts at, 1 for its children...
    char* szName;        ///< the document tag's name
    char* szData;        ///< the document tag's data
    void* pvNameArg;     ///< the "user" value of the template tag that supplied the callback
    void* pvArg;         ///< the argument given to Dispatch
};

/// One entry of the dispatch object map. The strings stay the caller's: the
/// map keeps the pointers, so they must live as long as the map.
struct OsXmlDispatchObject
{
    /// The object's name as the template names it.
    const char* szObjectName;
    /// The class the object belongs to.
    const char* szClassName;
    void* pvDispatchObj;   ///< null ends the used part of the map
};

static_assert(sizeof(OsXmlCallback) == 7 * sizeof(void*), "callbacks read seven pointer-sized fields");

const int32_t OS_XML_DISPATCHOBJECTS = 256;   ///< first capacity and growth step of the object map

/// Callbacks the dispatcher attaches to one template tag.
struct OsXmlAtomCallbacks
{
    /// Object the enter callback is called on.
    void* pvObjectEnter;
    /// Called when an element opens.
    OsXmlCallbackFunction osxmlcallbackfunctionEnter;
    /// Object the exit callback is called on.
    void* pvObjectExit;
    /// Called when an element closes.
    OsXmlCallbackFunction osxmlcallbackfunctionExit;
    /// Object the unknown-element callback is called on.
    void* pvObjectUnknown;
    /// Called for an element the template does not name.
    OsXmlCallbackFunction osxmlcallbackfunctionUnknown;
    /// Object the unordered callback is called on.
    void* pvObjectUnordered;
    /// Called for an element out of the template's order.
    OsXmlCallbackFunction osxmlcallbackfunctionUnordered;
    /// Argument handed to the name lookups.
    void* pvNameArg;
};
static_assert(sizeof(OsXmlAtomCallbacks) == 9 * sizeof(void*), "one record is nine pointer-sized fields");

/// One parsed tag or property. Names and data are offsets and lengths in the
/// document copy; they are not terminated there.
struct OsXmlAtom
{
    /// Element, property, data or declaration.
    EOSXMLTYPE eosxmltype;
    int32_t lDepth;      ///< 0 for a top-level tag; a property has its tag's depth
    int32_t lIndex;      ///< position in its own list
    int32_t szName;      ///< offset of the name
    int32_t lName;       ///< length of the name in bytes
    int32_t szData;      ///< offset of the data (tag content or property value)
    int32_t lData;       ///< length of the data in bytes
    OsXmlAtomCallbacks* pCallbacks;   ///< attached by the dispatcher; null after parsing
};

/// The document object. Owns the copy of the document, the atom list and the
/// declaration list; they are kept from one load to the next for reuse.
class COsXmlImpl
{
public:
    explicit COsXmlImpl(COsXml* a_posxmlOwner);
    ~COsXmlImpl();
    COsXmlImpl(const COsXmlImpl&) = delete;
    COsXmlImpl& operator=(const COsXmlImpl&) = delete;

    /// Parses a_lDocumentLength bytes of a_szDocument. 0 loaded; 1 bad argument
    /// or document rejected (nothing loaded); 2 no memory for the copy.
    EOSSTS Load(const char* a_szDocument, int32_t a_lDocumentLength);
    void Unload();
    int32_t GetState() const { return pod.m_lState; }
    void SetSkip();
    int32_t SetGrowBy(int32_t a_lGrowBy);
    int32_t SetTemplateGrowBy(int32_t a_lGrowBy);
    void Dump();

    /// Navigation: 0 done, 1 not loaded, 2 stack full, 6 no such node.
    EOSSTS NodeRoot();
    EOSSTS NodeChild();
    EOSSTS NodeNext();
    EOSSTS NodePush();
    EOSSTS NodePop();

    /// Getters: copies bounded by the caller's size (a value of n bytes needs n + 1).
    EOSSTS NodeGetName(char* a_szName, int32_t a_lName);
    EOSSTS NodeGetData(char* a_szData, int32_t a_lData);
    EOSSTS NodeGetProperty(const char* a_szProperty, char* a_szValue, int32_t a_lValue);
    EOSSTS NodeGetDataOffset(int32_t* a_plOffset, int32_t* a_plSize);
    int32_t NodeGetDepth();
    EOSSTS GetDeclarationProperty(const char* a_szProperty, char* a_szValue, int32_t a_lValue);

    /// For the dispatcher. The pointer getters terminate the name or data in
    /// place in the copy; the pointer stays valid until the matching restore,
    /// a load, an unload or the destruction.
    /// The dispatcher: callbacks named by a template, called while walking a document.
    EOSSTS DispatchAddObject(const char* a_szObjectName, const char* a_szClassName, void* a_pvDispatchObj);
    EOSSTS DispatchLoad(const char* a_szTemplate, int32_t a_lTemplateLength, HMODULE a_hModule);
    EOSSTS DispatchUnload();
    EOSSTS Dispatch(void* a_pvArg);
    /// Turns "object.function" into a registered object and a callback found in
    /// the callback module.
    EOSSTS ResolveCallback(const char* a_szProperty, void** a_pvObject, OsXmlCallbackFunction* a_pvCallbackFunction);

    OsXmlAtom* NodeGetOsXmlAtom();
    OsXmlAtom* NodeGetParent();
    char* NodeGetNamePointer();
    void NodeRestoreName();
    char* NodeGetDataPointer();
    void NodeRestoreData();

    struct Pod
    {
        int32_t m_lState;
        int32_t m_lAllocatedText;                           ///< capacity of the copy
        char* m_szText;                                     ///< the copy, terminated after its last byte
        int32_t m_lAllocatedAtoms;
        int32_t m_lAtomsInUse;
        OsXmlAtom* m_posxmlatom;
        int32_t m_lCurrentNode;                             ///< top of the navigation stack
        OsXmlAtom* m_posxmlatomStack[OS_XML_STACKSIZE];     ///< entry 0 non-null while loaded
        int32_t m_lAllocatedDeclarations;
        int32_t m_lDeclarationsInUse;
        OsXmlAtom* m_posxmlatomDeclaration;                 ///< properties of the "<?" directives
        int32_t m_lDispatchObjects;                         ///< capacity of the dispatch object map
        COsXml* m_posxmlTemplate;                           ///< template document of the dispatcher
        OsXmlDispatchObject* m_pDispatchObjects;            ///< dispatch object map
        HMODULE m_hCallbackModule;
        int32_t m_lGrowBy;
        int32_t m_lTemplateGrowBy;
        COsXml* m_posxmlOwner;
        COsFile* m_posfileCallbacks;
    } pod;

private:
    friend class COsXmlParser;

    /// A byte of the copy replaced by a terminator, to be put back.
    struct Replaced
    {
        char* m_pch;     ///< null when nothing is replaced
        char m_ch;
    };

    bool IsLoaded() const { return pod.m_posxmlatomStack[0] != nullptr; }
    bool IsLoadedOrLog() const;
    OsXmlAtom* CurrentAtom() const;
    void ClearAtoms();
    void ClearStack();
    void ForgetReplaced();
    /// Unload; a_bClearRecords false leaves the atoms' record pointers (but the
    /// first, whose array is released) for a list about to be released.
    void DropDocument(bool a_bClearRecords);
    /// Raises a list's capacity by its growth step; a new block is taken only
    /// when the block has no room for it (a_plRoom: the atoms the block holds).
    bool GrowList(OsXmlAtom** a_pposxmlatom, int32_t* a_plAllocated, int32_t* a_plRoom, int32_t a_lInUse);
    bool ReplaceBlock(OsXmlAtom** a_pposxmlatom, int32_t* a_plRoom, int64_t a_llRoom, int32_t a_lInUse);
    static size_t AtomBytes(int32_t a_lAtoms);
    void GiveBackList(OsXmlAtom** a_pposxmlatom, int32_t* a_plRoom, int32_t a_lAllocated);
    void GiveBackText();
    void ReserveAtoms(int64_t a_llAtoms);
    bool CopyDocument(const char* a_szDocument, int32_t a_lDocumentLength, int64_t* a_pllAtomBound);
    void Abort();
    char* TerminateInPlace(Replaced* a_preplaced, int32_t a_lOffset, int32_t a_lLength);
    void Restore(Replaced* a_preplaced);
    void ReleaseDispatch();
    EOSSTS LoadTemplateCallbacks();
    EOSSTS ResolveTemplateProperty(const char* a_szName, void** a_ppvObject, OsXmlCallbackFunction* a_pfn,
                                   bool* a_pbPresent);
    EOSSTS ResolveUser(OsXmlAtomCallbacks* a_pcallbacks);
    void* FindCallbackProcedure(const char* a_szProcedure);
    OsXmlDispatchObject* FindDispatchObject(const char* a_szName, size_t a_sizetName);
    bool GrowDispatchObjects();
    bool IsDispatchingOrLog() const;

    Replaced m_replacedName;
    Replaced m_replacedData;
    bool m_bDispatching;   ///< a walk runs: the template must stay as it is
    /// Atoms each list's block holds: at least its capacity and the spare atom,
    /// more when a load sized the block ahead of the capacity's growth.
    int32_t m_lAtomRoom;
    int32_t m_lDeclarationRoom;
    // Bytes the copy's block holds: at least its capacity and the terminator,
    // more when the block served a longer document before.
    size_t m_sizetTextBlock;
};

/// The facade. Every operation forwards to the implementation; without one it
/// logs "xml>>> m_posxmlimpl is null..." and returns 1 (or the neutral value).
class COsXml
{
public:
    COsXml();
    ~COsXml();
    COsXml(const COsXml&) = delete;
    COsXml& operator=(const COsXml&) = delete;

    /// Loads a document (a_lDocumentLength characters; the reader keeps its own copy): 0, 1 when refused (the
    /// log says why), 2 before the start (no memory manager) or out of memory.
    EOSSTS DocumentLoad(const char* a_szDocument, int32_t a_lDocumentLength);
    EOSSTS Load(const char* a_szDocument);   ///< NUL-terminated
    /// Drops the loaded document.
    void Unload();
    /// The reader's state (OS_XML_STATE_LOADED when a document is loaded).
    int32_t GetState();
    /// Makes the dispatch skip the current element and its children.
    void SetSkip();
    /// How many atoms the list grows by; returns the previous value.
    int32_t SetGrowBy(int32_t a_lGrowBy);
    /// The same for the dispatch template.
    int32_t SetTemplateGrowBy(int32_t a_lGrowBy);
    /// Writes the loaded atoms into the log.
    void Dump();

    /// Moves to the root element; 6 when nothing is loaded.
    EOSSTS NodeRoot();
    /// Moves to the first child element; 6 when there is none.
    EOSSTS NodeChild();
    /// Moves to the next sibling element; 6 when there is none.
    EOSSTS NodeNext();
    /// Remembers the current node (a stack of positions).
    EOSSTS NodePush();
    /// Returns to the last remembered node.
    EOSSTS NodePop();
    /// The current element's name.
    EOSSTS NodeGetName(char* a_szName, int32_t a_lName);
    /// The current element's data (text content).
    EOSSTS NodeGetData(char* a_szData, int32_t a_lData);
    /// The value of a property of the current element; 6 when it has none of that name.
    EOSSTS NodeGetProperty(const char* a_szProperty, char* a_szValue, int32_t a_lValue);
    /// Where the current element's data lies in the document.
    EOSSTS NodeGetDataOffset(int32_t* a_plOffset, int32_t* a_plSize);
    /// The current element's depth (the root is 0).
    int32_t NodeGetDepth();
    /// A property of the declaration, for example "xml version" (the property's name as the declaration spells
    /// it, the "xml " included).
    EOSSTS GetDeclarationProperty(const char* a_szProperty, char* a_szValue, int32_t a_lValue);

    /// The dispatcher. Register the objects a template names, load the template
    /// (callbacks are looked up in a_hModule, or in the application's module),
    /// then walk a loaded document against it.
    EOSSTS DispatchAddObject(const char* a_szObjectName, const char* a_szClassName, void* a_pvDispatchObj);
    /// Loads a dispatch template whose callbacks a_hModule exports.
    EOSSTS DispatchLoad(const char* a_szTemplate, int32_t a_lTemplateLength, HMODULE a_hModule);
    EOSSTS DispatchLoad(const char* a_szTemplate, HMODULE a_hModule);   ///< NUL-terminated
    EOSSTS DispatchLoad(const char* a_szTemplate);                      ///< NUL-terminated
    /// Loads a dispatch template whose callbacks the program itself exports.
    EOSSTS DispatchLoad(const char* a_szTemplate, int32_t a_lTemplateLength);
    /// Drops the dispatch template.
    EOSSTS DispatchUnload();
    /// 0 when the walk visited every tag; otherwise the first non-zero status of
    /// a callback, or, for a walk that had to leave tags out (a document nested
    /// deeper than the navigation stack: 2), the status of the step that failed.
    EOSSTS Dispatch(void* a_pvArg);
    /// Load, then Dispatch when the load succeeded.
    EOSSTS DocumentDispatch(const char* a_szDocument, int32_t a_lDocumentLength, void* a_pvArg);
    EOSSTS DocumentDispatch(const char* a_szDocument, void* a_pvArg);   ///< NUL-terminated

    /// The implementation; null when its creation failed.
    COsXmlImpl* m_posxmlimpl;
};

// Document objects give their large blocks (copies and atom lists of
// OS_XML_CACHEMINBYTES and more) back to a small process-wide cache, so that
// the next object works in pages already touched; the blocks stay in the
// memory manager's table meanwhile.
const size_t OS_XML_CACHEMINBYTES = 64 * 1024;   ///< smallest block the cache keeps
const int32_t OS_XML_CACHEBLOCKS = 4;             ///< blocks the cache keeps at most
const size_t OS_XML_CACHEBYTES = 64 * 1024 * 1024;   ///< bytes the cache keeps at most
/// Releases every block the cache keeps through the memory manager. The stop
/// calls it before the memory manager goes; a program that destroys a memory
/// manager of its own calls it first.
void OsXmlReleaseCache();
/// What the cache holds now: its blocks and their bytes.
void OsXmlCacheHolds(int32_t* a_plBlocks, size_t* a_psizetBytes);

#include "os_cosxml_task.h"
