/*
 * A client written in C that shares no header with the engines: it lays out the vtables,
 * VARIANT, BSTR, DISPPARAMS and EXCEPINFO itself, creates each engine's root by ProgID through
 * the automation runtime and drives it through the binary contract alone: vtable calls on the
 * dual interface and late-bound calls through IDispatch. Run after both engines are registered.
 */

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Lays out by hand the automation runtime's binary types (GUID, VARIANT, DISPPARAMS, EXCEPINFO,
   BSTR) and vtable slot numbers, then runs one fixed script against each registered engine.
   driveEngine resolves a ProgID, creates the root as IDispatch and calls it in three ways: vtable
   slots of the dual interface, Invoke with DISPIDs from GetIDsOfNames, and the IEnumVARIANT it
   hands out. Each step reports through check, which counts passes and failures in the two
   file-level counters. main drives both engines in turn and turns the counters into the exit
   status. */
typedef int32_t HRESULT;
typedef uint16_t OLECHAR;
typedef OLECHAR* BSTR;

typedef struct {
    uint32_t d1;
    uint16_t d2, d3;
    uint8_t d4[8];
} GUID;

/* A 16-byte header of vt and three reserved words comes before the union, and rec makes the union
   two pointers wide, so the size and offsets match the runtime's VARIANT. */
typedef struct {
    uint16_t vt, r1, r2, r3;
    union {
        int32_t lVal;
        int16_t boolVal;
        double dblVal;
        BSTR bstrVal;
        void* punkVal;
        void* byref;
        struct {
            void* a;
            void* b;
        } rec;
    } u;
} VARIANT;

/* rgvarg holds the arguments last-to-first, and rgdispidNamedArgs names the first cNamedArgs of
   them. */
typedef struct {
    VARIANT* rgvarg;
    int32_t* rgdispidNamedArgs;
    uint32_t cArgs;
    uint32_t cNamedArgs;
} DISPPARAMS;

typedef struct {
    uint16_t wCode, wReserved;
    BSTR bstrSource, bstrDescription, bstrHelpFile;
    uint32_t dwHelpContext;
    void* pvReserved;
    void* pfnDeferredFillIn;
    int32_t scode;
} EXCEPINFO;

/* Every interface pointer points at a pointer to its table of function pointers. */
typedef struct {
    /* Slot n of any interface is called as ((Type)o->vtbl[n])(o, ...), with the object itself as
       the first argument. */
    void** vtbl;
} Object;

/* Slots: IUnknown 0-2, IDispatch 3-6, then the dual interface's members in order. */
enum {
    QUERYINTERFACE,
    ADDREF,
    RELEASE,
    GETTYPEINFOCOUNT,
    GETTYPEINFO,
    GETIDSOFNAMES,
    INVOKE,
    L_COUNT,
    L_ITEM,
    L_NEWENUM,
    L_GETINDEX,
    L_STRINGDATA,
    L_LISTCOLOR,
    L_HTMLDIR,
    L_FILTER,
    L_COPYRIGHT
};
/* IErrorInfo puts GetGUID and GetSource after IUnknown's three slots, which leaves GetDescription
   at slot 5. */
enum { EI_GETDESCRIPTION = 5 };
/* IEnumVARIANT follows IUnknown directly, so Next is 3, Skip 4, Reset 5 and Clone 6. */
enum { ENUM_NEXT = 3, ENUM_SKIP, ENUM_RESET, ENUM_CLONE };

#define VT_I4 3
#define VT_BSTR 8
#define VT_BYREF 0x4000
#define DISPATCH_METHOD 1
#define DISPATCH_PROPERTYGET 2
#define DISPATCH_PROPERTYPUT 4
#define DISPID_PROPERTYPUT (-3)
#define S_OK 0
#define S_FALSE 1
#define E_UNEXPECTED ((HRESULT)0x8000FFFFu)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006u)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009u)

/* The runtime's entry points, declared here from the contract. */
extern HRESULT CLSIDFromProgID(const OLECHAR* progId, GUID* clsid);
extern HRESULT CoCreateInstance(const GUID* clsid, void* outer, uint32_t ctx, const GUID* iid,
                                void** ppv);
extern HRESULT GetErrorInfo(uint32_t reserved, Object** info);
extern void SysFreeString(BSTR b);

static const GUID IID_IDispatch = {0x00020400, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID IID_IEnumVARIANT = {0x00020404, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

/* Totals of all checks across both engines, read by main for the summary and the exit status. */
static int passed, failed;

/* Failures are printed with the engine's build name. Passes only count, so the output shows
   failures alone. */
static void check(int ok, const char* build, const char* what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        printf("FAILED [%s] %s\n", build, what);
    }
}

/* A BSTR laid out by hand: 32-bit byte count, characters, NUL. The callee never frees it. */
static BSTR makeBstr(const char* ascii, void** block) {
    /* The prefix counts bytes without the NUL: "abc" gives n = 3, a prefix of 6 and a block of 4 +
       2 * 4 = 12 bytes. */
    size_t n = strlen(ascii);
    unsigned char* p = malloc(4 + 2 * (n + 1));
    uint32_t bytes = (uint32_t)(2 * n);
    memcpy(p, &bytes, 4);
    /* The BSTR points just past the prefix. The caller frees the returned block and never calls
       SysFreeString on this string. */
    OLECHAR* s = (OLECHAR*)(p + 4);
    for (size_t i = 0; i < n; ++i) s[i] = (OLECHAR)ascii[i];
    s[n] = 0;
    *block = p;
    return s;
}

/* A NULL BSTR is taken as the empty string, so only "" matches it. */
static int bstrEquals(BSTR b, const char* ascii) {
    uint32_t bytes;
    if (!b) return ascii[0] == 0;
    /* The length comes from the 4-byte prefix just before the characters, so a string with a NUL
       inside it cannot pass for a shorter one. */
    memcpy(&bytes, (unsigned char*)b - 4, 4);
    size_t n = strlen(ascii);
    /* A string equals the ASCII text only when the prefix holds exactly two bytes per character:
       "ab" needs 4. */
    if (bytes != 2 * n) return 0;
    for (size_t i = 0; i < n; ++i)
        if (b[i] != (OLECHAR)ascii[i]) return 0;
    return 1;
}

static void widen(const char* ascii, OLECHAR* out) {
    /* Copies up to and including the NUL. The unsigned char cast turns bytes above 0x7F into
       0x80-0xFF rather than negative values. */
    while ((*out++ = (OLECHAR)(unsigned char)*ascii++)) {
    }
}

/* Each signature matches the slot it is cast from, with the interface pointer first. */
typedef HRESULT (*GetInt)(Object*, int32_t*);
typedef HRESULT (*GetBstr)(Object*, BSTR*);
typedef HRESULT (*GetItem)(Object*, int32_t, Object**);
typedef HRESULT (*GetUnknown)(Object*, Object**);
typedef HRESULT (*PutBstr)(Object*, BSTR);
typedef HRESULT (*QI)(Object*, const GUID*, void**);
typedef uint32_t (*Rel)(Object*);
typedef HRESULT (*GetIds)(Object*, const GUID*, OLECHAR**, uint32_t, uint32_t, int32_t*);
typedef HRESULT (*Inv)(Object*, int32_t, const GUID*, uint32_t, uint16_t, DISPPARAMS*, VARIANT*,
                       EXCEPINFO*, uint32_t*);
typedef HRESULT (*EnumNext)(Object*, uint32_t, VARIANT*, uint32_t*);
typedef HRESULT (*EnumSkip)(Object*, uint32_t);
typedef HRESULT (*EnumReset)(Object*);

static int32_t dispidOf(Object* o, const char* name) {
    /* The buffer holds names of at most 63 characters plus the NUL. */
    OLECHAR wide[64];
    OLECHAR* names[1] = {wide};
    /* The id is preset so that an S_OK that leaves it unwritten shows up as 12345. */
    int32_t id = 12345;
    widen(name, wide);
    HRESULT hr = ((GetIds)o->vtbl[GETIDSOFNAMES])(o, NULL, names, 1, 0, &id);
    /* Failures fold into two codes that no test name resolves to: -1000 for an unknown name and
       -2000 for any other error. */
    return hr == S_OK ? id : (hr == DISP_E_UNKNOWNNAME ? -1000 : -2000);
}

static void driveEngine(const char* progId, const char* build, int32_t color, const char* filter) {
    OLECHAR wide[64];
    GUID clsid;
    Object* root = NULL;
    widen(progId, wide);
    check(CLSIDFromProgID(wide, &clsid) == S_OK, build, "ProgID resolves");
    /* Both the status and a non-null pointer are required. Without the pointer the rest of the
       script cannot run. */
    check(CoCreateInstance(&clsid, NULL, 1, &IID_IDispatch, (void**)&root) == S_OK && root, build,
          "root created");
    if (!root) return;

    /* Vtable calls on the dual interface, which the IDispatch pointer is. */
    int32_t value = -1;
    check(((GetInt)root->vtbl[L_COUNT])(root, &value) == S_OK && value == 0, build, "Count is 0");
    check(((GetInt)root->vtbl[L_LISTCOLOR])(root, &value) == S_OK && value == color, build,
          "ListColor");
    BSTR text = NULL;
    check(((GetBstr)root->vtbl[L_FILTER])(root, &text) == S_OK && bstrEquals(text, filter), build,
          "filter text");
    /* The engine allocated the filter text, so it is freed with the runtime's call. */
    SysFreeString(text);
    void* block;
    BSTR folder = makeBstr("/tmp/parlan-conformance/", &block);
    check(((PutBstr)root->vtbl[L_HTMLDIR])(root, folder) == S_OK, build, "htmldir written");
    free(block);
    BSTR missing = makeBstr("/nonexistent/file.ext", &block);
    /* Loading a file that does not exist still answers S_OK, and Count stays at 0 afterwards. */
    check(((PutBstr)root->vtbl[L_STRINGDATA])(root, missing) == S_OK, build,
          "stringdata of a missing file is no failure");
    free(block);
    check(((GetInt)root->vtbl[L_COUNT])(root, &value) == S_OK && value == 0, build,
          "Count stays 0");

    Object* item = (Object*)0x1;
    HRESULT hr = ((GetItem)root->vtbl[L_ITEM])(root, 0, &item);
    check(hr == E_UNEXPECTED, build, "Item(0) fails with E_UNEXPECTED");
    Object* info = NULL;
    /* The failing Item call must leave error information for the thread. Its description is read
       and the object is released. */
    check(GetErrorInfo(0, &info) == S_OK && info, build, "error information is left");
    if (info) {
        BSTR description = NULL;
        ((GetBstr)info->vtbl[EI_GETDESCRIPTION])(info, &description);
        check(bstrEquals(description, "List index out of bounds (0)"), build, "error description");
        SysFreeString(description);
        ((Rel)info->vtbl[RELEASE])(info);
    }

    /* Late-bound calls through IDispatch. */
    check(dispidOf(root, "COUNT") == 1 && dispidOf(root, "count") == 1, build,
          "names resolve in any case");
    check(dispidOf(root, "pageexist") == -1000, build, "unknown name refused");
    VARIANT result;
    memset(&result, 0, sizeof result);
    DISPPARAMS none = {NULL, NULL, 0, 0};
    /* DISPID 1 is the id GetIDsOfNames gave for Count. The combined flags are those a late-bound
       caller sends for a property that takes no arguments. */
    hr = ((Inv)root->vtbl[INVOKE])(root, 1, NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none,
                                   &result, NULL, NULL);
    check(hr == S_OK && result.vt == VT_I4 && result.u.lVal == 0, build, "Invoke Count");

    int32_t index = 0;
    VARIANT arg;
    memset(&arg, 0, sizeof arg);
    arg.vt = VT_BYREF | VT_I4;
    arg.u.byref = &index;
    DISPPARAMS one = {&arg, NULL, 1, 0};
    EXCEPINFO excep;
    memset(&excep, 0, sizeof excep);
    /* DISPID 0 reaches Item, with its index passed by reference. A failure must come back as
       DISP_E_EXCEPTION with the text in EXCEPINFO. */
    hr = ((Inv)root->vtbl[INVOKE])(root, 0, NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &one,
                                   &result, &excep, NULL);
    check(
        hr == DISP_E_EXCEPTION && bstrEquals(excep.bstrDescription, "List index out of bounds (0)"),
        build, "Invoke Item(0) carries the message");
    /* All three EXCEPINFO strings are freed, and SysFreeString ignores those left NULL. */
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);

    BSTR path = makeBstr("/nonexistent/other.ext", &block);
    VARIANT byRefPath;
    memset(&byRefPath, 0, sizeof byRefPath);
    byRefPath.vt = VT_BYREF | VT_BSTR;
    byRefPath.u.byref = &path;
    int32_t putId = DISPID_PROPERTYPUT;
    /* A property put has to name its single argument DISPID_PROPERTYPUT. The engine must follow
       the by-reference pointer to reach the BSTR. */
    DISPPARAMS put = {&byRefPath, &putId, 1, 1};
    hr = ((Inv)root->vtbl[INVOKE])(root, dispidOf(root, "stringdata"), NULL, 0,
                                   DISPATCH_PROPERTYPUT, &put, NULL, NULL, NULL);
    check(hr == S_OK, build, "stringdata by reference");
    free(block);

    /* The root is its own enumerator. */
    Object* unknown = NULL;
    check(((GetUnknown)root->vtbl[L_NEWENUM])(root, &unknown) == S_OK && unknown, build,
          "_NewEnum");
    Object* e = NULL;
    if (unknown) {
        check(((QI)unknown->vtbl[QUERYINTERFACE])(unknown, &IID_IEnumVARIANT, (void**)&e) == S_OK,
              build, "IEnumVARIANT");
        ((Rel)unknown->vtbl[RELEASE])(unknown);
    }
    if (e) {
        VARIANT slot;
        /* fetched is preset to 9 so that Next must write the 0 itself. */
        uint32_t fetched = 9;
        check(((EnumNext)e->vtbl[ENUM_NEXT])(e, 1, &slot, &fetched) == S_FALSE && fetched == 0,
              build, "Next on no languages");
        check(((EnumSkip)e->vtbl[ENUM_SKIP])(e, 1) == S_FALSE, build, "Skip past the end");
        check(((EnumReset)e->vtbl[ENUM_RESET])(e) == S_OK, build, "Reset");
        ((Rel)e->vtbl[RELEASE])(e);
    }
    /* Release must answer 0 here, showing that no step above left a reference behind. */
    check(((Rel)root->vtbl[RELEASE])(root) == 0, build, "last release");
}

int main(void) {
    /* The two ProgIDs differ in case from the registered names, so creation also tests
       case-insensitive lookup. */
    driveEngine("lexmon5xml.languages", "xml", 0x669900, "Parlan XML language extension|*.xml");
    driveEngine("LEXMON5QPM.Languages", "qpm", 0xCC0099, "Parlan quick paradigm module|*.qpm");
    printf("conformance: %d passed, %d failed\n", passed, failed);
    /* The run fails if any check failed or if none ran at all. */
    return failed == 0 && passed > 0 ? 0 : 1;
}
