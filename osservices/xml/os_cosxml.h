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

/// Why the last load of a reader was refused: its status, the reason in
/// words, and the place in the document. The caller owns the copy it gets.
struct OsXmlRefusal
{
    /// The load's status: 0 when it loaded (or before the first load), else
    /// the status it answered (1 refused, 2 no memory).
    EOSSTS m_eossts = OS_STS_SUCCESS;
    /// The reason, as the warning line gives it ("expected single quote");
    /// empty when the load succeeded.
    char m_szReason[96] = "";
    /// The byte offset of the place refused, counted from the document's
    /// first character that is not white space (as the warning line's
    /// "pos"); -1 when the refusal has no place (a null or short document, no
    /// memory, an element left open at the end).
    int32_t m_lOffset = -1;
    /// The line of that place, 1 for the first line of the document as given
    /// (leading blank lines count); 0 when there is no place.
    int32_t m_lLine = 0;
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
    /// Records why the load stops: the first reason and place of a load count.
    void Refuse(const char* a_szReason, int32_t a_lOffset);
    /// Records the status the load answers, and answers it.
    EOSSTS Refused(EOSSTS a_eossts);
    /// A load refused before it began (by the facade): the record is this one alone.
    EOSSTS RefuseLoad(EOSSTS a_eossts, const char* a_szReason);
    const OsXmlRefusal& LastRefusal() const { return m_osxmlrefusal; }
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
    OsXmlRefusal m_osxmlrefusal;   // the last load's
    int32_t m_lSkippedLines;       // line feeds in the white space before the document
};

/// The facade. Every operation forwards to the implementation; without one it
/// logs "xml>>> m_posxmlimpl is null..." and returns 1 (or the neutral value).
/// One thread at a time per object; a callback of a walk uses the walked object only as Dispatch allows.
class COsXml
{
public:
    COsXml();
    ~COsXml();
    COsXml(const COsXml&) = delete;
    COsXml& operator=(const COsXml&) = delete;

    /// Loads a document (a_lDocumentLength characters; the reader keeps its own copy): 0, 1 when refused (the
    /// log says why), 2 before the start (no memory manager) or out of memory.
    /// The document loaded before is dropped first. Not from a callback of a walk over this object.
    /// @param a_szDocument the document; it needs no terminator. Null is refused.
    /// @param a_lDocumentLength its length in bytes; at least 7.
    /// @return 0 loaded, the current node on the first top-level element; 1 a null document, fewer than 7 bytes,
    /// a document outside the subset (a warning line says why; nothing is loaded), or no implementation; 2 no
    /// memory manager or no memory for the copy.
    EOSSTS DocumentLoad(const char* a_szDocument, int32_t a_lDocumentLength);
    /// Loads a NUL-terminated document: DocumentLoad with its length.
    /// @param a_szDocument the document; null is refused.
    /// @return 0 loaded; 1 a null document, fewer than 7 characters, a document refused (the warning line says
    /// why), or no implementation; 2 no memory manager (before the start, after the stop), no memory for the
    /// copy, or a text longer than 2 GB.
    EOSSTS Load(const char* a_szDocument);
    /// Why the last load (DocumentLoad or Load) was refused: status, reason and
    /// place, the same facts the warning line gives, for a caller that does not
    /// read the log. A successful load gives status 0 and an empty reason. One
    /// thread at a time, as every call of the object.
    /// @return a copy the caller keeps; status 1 and the reason "no
    /// implementation" without an implementation.
    OsXmlRefusal LastRefusal() const;
    /// Drops the loaded document; its buffers are kept for the next load.
    void Unload();
    /// The reader's state (OS_XML_STATE_LOADED when a document is loaded).
    /// @return OS_XML_STATE_FREE (1), OS_XML_STATE_LOADED (2) or OS_XML_STATE_SKIP (3); 0 without an
    /// implementation.
    int32_t GetState();
    /// Sets the reader's state to OS_XML_STATE_SKIP (an error line when it was not OS_XML_STATE_FREE). The walk
    /// does not read this state: nothing is skipped, and while the state is OS_XML_STATE_SKIP Dispatch answers
    /// 1. The next load sets OS_XML_STATE_LOADED again.
    void SetSkip();
    /// How many atoms the list grows by; returns the previous value.
    /// @param a_lGrowBy the new step; one below OS_XML_GROWBY (256) leaves the step as it is.
    /// @return the previous step; 0 without an implementation.
    int32_t SetGrowBy(int32_t a_lGrowBy);
    /// The same for the dispatch template; it takes effect when DispatchLoad first makes the template object.
    /// @param a_lGrowBy the new step; one below 256 leaves the step as it is.
    /// @return the previous step; 0 without an implementation.
    int32_t SetTemplateGrowBy(int32_t a_lGrowBy);
    /// Writes the loaded atoms and their callback records to standard output (not the log), for diagnosis.
    void Dump();

    /// Moves to the root element: the first top-level element; the stack of remembered nodes is emptied.
    /// @return 0 done; 1 nothing is loaded (a warning line) or no implementation.
    EOSSTS NodeRoot();
    /// Moves to the first child element; 6 when there is none.
    /// @return 0 moved; 6 the current element has no child element (or there is no current element); 1 nothing
    /// is loaded, or no implementation.
    EOSSTS NodeChild();
    /// Moves to the next sibling element; 6 when there is none (the next top-level element counts as a sibling
    /// of a top-level one).
    /// @return 0 moved; 6 no further sibling, or no current element; 1 nothing is loaded, or no implementation.
    EOSSTS NodeNext();
    /// Remembers the current node (a stack of positions): the node stays current, on a new level of the stack.
    /// @return 0 pushed; 2 the stack is full (OS_XML_STACKSIZE levels); 6 no current element; 1 nothing is loaded,
    /// or no implementation.
    EOSSTS NodePush();
    /// Returns to the last remembered node; at the bottom of the stack nothing changes.
    /// @return 0 done (also at the bottom); 2 the stack's position is out of range (a damaged object); 1 nothing is
    /// loaded, or no implementation.
    EOSSTS NodePop();
    /// The current element's name.
    /// @param a_szName receives the name, terminated; null is refused.
    /// @param a_lName its size in bytes: a name of n bytes needs n + 1.
    /// @return 0 copied; 2 the name does not fit (the buffer is left as it was); 6 no current element (also when
    /// nothing is loaded); 1 a null buffer, a size of 0 or less, or no implementation.
    EOSSTS NodeGetName(char* a_szName, int32_t a_lName);
    /// The current element's data (text content): the bytes between its start tag and its end tag as they stand,
    /// child elements included; for an element that holds a CDATA section, the section's text without its markers.
    /// @param a_szData receives the data, terminated; null is refused.
    /// @param a_lData its size in bytes: data of n bytes needs n + 1.
    /// @return 0 copied; 2 the data does not fit, or a size of 0 or less (the buffer is left as it was); 6 no
    /// current element; 1 a null buffer, nothing loaded, or no implementation.
    EOSSTS NodeGetData(char* a_szData, int32_t a_lData);
    /// The value of a property of the current element. The first property whose name a_szProperty begins with
    /// is taken ("unit" is found by "unit" and by "units").
    /// @param a_szProperty the property's name; null is refused.
    /// @param a_szValue receives the value, terminated; null is refused.
    /// @param a_lValue its size in bytes: a value of n bytes needs n + 1.
    /// @return 0 copied; 1 the element has no property of that name (the buffer is left as it was), nothing is
    /// loaded (the buffer emptied), a null argument, or no implementation; 2 the value does not fit (the buffer
    /// emptied); 6 no current element (the buffer emptied).
    EOSSTS NodeGetProperty(const char* a_szProperty, char* a_szValue, int32_t a_lValue);
    /// Where the current element's data lies in the document: offsets count from the document's first '<'
    /// (white space before it is dropped by the load).
    /// @param a_plOffset receives the data's offset; null is refused.
    /// @param a_plSize receives its length in bytes; null is refused.
    /// @return 0 filled; 6 no current element; 1 a null argument, nothing loaded, or no implementation.
    EOSSTS NodeGetDataOffset(int32_t* a_plOffset, int32_t* a_plSize);
    /// The current element's depth (the root is 0).
    /// @return the depth, 0 to 63; -1 when nothing is loaded, there is no current element, or no implementation.
    int32_t NodeGetDepth();
    /// A property of the declaration, for example "xml version" (the property's name as the declaration spells
    /// it, the "xml " included). The first property of any "<?" directive whose name a_szProperty begins with.
    /// @param a_szProperty the property's name; null is refused.
    /// @param a_szValue receives the value, terminated; emptied first. Null is refused.
    /// @param a_lValue its size in bytes: a value of n bytes needs n + 1; 0 or less is refused.
    /// @return 0 copied; 2 the value does not fit (the buffer stays empty); 6 the document has no declaration;
    /// 1 no property of that name, nothing loaded, a bad argument, or no implementation.
    EOSSTS GetDeclarationProperty(const char* a_szProperty, char* a_szValue, int32_t a_lValue);

    /// The dispatcher. Register the objects a template names, load the template
    /// (callbacks are looked up in a_hModule, or in the application's module),
    /// then walk a loaded document against it. This one registers an object. The map comes from the memory
    /// manager: before the start it answers 1.
    /// @param a_szObjectName the object's name as the template spells it before the dot; borrowed, it must live
    /// until DispatchUnload or the object's end. Null or empty is refused.
    /// @param a_szClassName the class whose static members Class_function the template's callbacks are; borrowed
    /// as the name. Null or empty is refused.
    /// @param a_pvDispatchObj handed to the callbacks as pvObject; null is refused.
    /// @return 0 registered; 1 a refused argument, no memory manager or memory for the map, or no implementation.
    EOSSTS DispatchAddObject(const char* a_szObjectName, const char* a_szClassName, void* a_pvDispatchObj);
    /// Loads a dispatch template whose callbacks a_hModule exports. The template loaded before is dropped first;
    /// a failure may leave the template loaded with only part of its callbacks resolved: load it again.
    /// @param a_szTemplate the template document; it needs no terminator. Null is refused.
    /// @param a_lTemplateLength its length in bytes.
    /// @param a_hModule the module that exports the callbacks (under their compiler-decorated names); borrowed.
    /// @return 0 loaded and every callback resolved; 1 a null or refused template, no memory (manager), a callback
    /// property that is not "object.function", an object not registered, a function the module does not export
    /// or given as an address, a property value too long, or no implementation; 4 a walk of this object is
    /// running.
    EOSSTS DispatchLoad(const char* a_szTemplate, int32_t a_lTemplateLength, HMODULE a_hModule);
    /// Loads a NUL-terminated dispatch template whose callbacks a_hModule exports.
    /// @param a_szTemplate the template; null is refused.
    /// @param a_hModule the module that exports the callbacks.
    /// @return as the counted form; 1 also for a text longer than 2 GB.
    EOSSTS DispatchLoad(const char* a_szTemplate, HMODULE a_hModule);
    /// Loads a NUL-terminated dispatch template whose callbacks the application's module exports.
    /// @param a_szTemplate the template; null is refused.
    /// @return as the counted form.
    EOSSTS DispatchLoad(const char* a_szTemplate);
    /// Loads a dispatch template whose callbacks the program itself exports.
    /// @param a_szTemplate the template; it needs no terminator.
    /// @param a_lTemplateLength its length in bytes.
    /// @return as the form with a module.
    EOSSTS DispatchLoad(const char* a_szTemplate, int32_t a_lTemplateLength);
    /// Drops the dispatch template and the registered objects.
    /// @return 0 dropped (also when nothing was loaded); 4 a walk of this object is running; 1 no
    /// implementation.
    EOSSTS DispatchUnload();
    /// 0 when the walk visited every tag; otherwise the first non-zero status of
    /// a callback, or, for a walk that had to leave tags out (a document nested
    /// deeper than the navigation stack: 2), the status of the step that failed.
    /// The walk covers the current element and its descendants, calling each matched template tag's enter and
    /// exit callbacks, unordered for a tag found out of the template's order, and the parent's unknown for a tag
    /// the template does not name. Afterwards the document's current node is where it was.
    /// @param a_pvArg handed to every callback as pvArg.
    /// @return 0 every tag visited; a callback's non-zero status (the walk stops there; 1 when a callback threw);
    /// 2 tags left out (nesting deeper than the stack, or a full stack at the start); 1 no template or document
    /// loaded, or the state is not OS_XML_STATE_LOADED, or no implementation; 6 no current element; 4 a walk of
    /// this object is already running (a callback called Dispatch).
    EOSSTS Dispatch(void* a_pvArg);
    /// Load, then Dispatch when the load succeeded.
    /// @param a_szDocument the document; it needs no terminator.
    /// @param a_lDocumentLength its length in bytes.
    /// @param a_pvArg handed to every callback.
    /// @return DocumentLoad's status when it fails, else Dispatch's.
    EOSSTS DocumentDispatch(const char* a_szDocument, int32_t a_lDocumentLength, void* a_pvArg);
    /// Load, then Dispatch, for a NUL-terminated document.
    /// @param a_szDocument the document; null gives 1.
    /// @param a_pvArg handed to every callback.
    /// @return Load's status when it fails, else Dispatch's.
    EOSSTS DocumentDispatch(const char* a_szDocument, void* a_pvArg);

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
/// manager of its own calls it first. Any thread (the cache has a lock of its own).
void OsXmlReleaseCache();
/// What the cache holds now: its blocks and their bytes. Any thread.
/// @param a_plBlocks receives the number of blocks; must not be null.
/// @param a_psizetBytes receives their bytes; must not be null.
void OsXmlCacheHolds(int32_t* a_plBlocks, size_t* a_psizetBytes);

#include "os_cosxml_task.h"
