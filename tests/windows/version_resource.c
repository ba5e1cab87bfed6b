// SPDX-License-Identifier: MIT
/* Reads the version resource of dorvane.dll back the way Explorer's Details tab does
 * (GetFileVersionInfo, VerQueryValue) and compares it with the macros of dorvane.h: the fixed
 * file and product versions, and the strings FileVersion, ProductVersion, ProductName,
 * OriginalFilename and the licence in LegalCopyright. This program imports version.dll; the
 * library does not (check_dll.sh imports).
 *
 *   dorvane_version_resource DLL */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "dorvane.h"

// Counts the checks that failed; main exits with 1 when any did.
static int failures = 0;

// Prints every check, passing or not, so a run lists all checks with ok or FAILED.
static void expect(int condition, const char *what) {
    printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    if (!condition) failures++;
}

/* The string value NAME of the first translation in the resource, or NULL. */
static const char *string_value(void *info, const char *name) {
    // One entry of the Translation value: a language word, then a code page word, 4 bytes in all.
    struct { WORD language, codepage; } *translation;
    UINT size = 0;
    char path[128];
    char *value = NULL;
    // Only the first translation is used; a value shorter than 4 bytes holds no whole entry, so no
    // string can be looked up.
    if (!VerQueryValueA(info, "\\VarFileInfo\\Translation", (void **)&translation, &size) || size < 4)
        return NULL;
    // The block is named by language and code page as eight hex digits, e.g. language 0x0409 and
    // code page 0x04b0 give "040904b0".
    snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation->language, translation->codepage, name);
    // A value that is found but empty counts as absent.
    if (!VerQueryValueA(info, path, (void **)&value, &size) || size == 0) return NULL;
    return value;
}

// With whole set the value must equal expected exactly; otherwise it need only contain it.
static void expect_string(void *info, const char *name, const char *expected, int whole) {
    const char *value = string_value(info, name);
    char what[256];
    // A missing value is printed as "(none)" rather than passing NULL to %s.
    snprintf(what, sizeof what, "%s is %s\"%s\" (found \"%s\")", name, whole ? "" : "a text containing ", expected,
             value ? value : "(none)");
    expect(value != NULL && (whole ? strcmp(value, expected) == 0 : strstr(value, expected) != NULL), what);
}

int main(int argc, char **argv) {
    const char *dll = argc > 1 ? argv[1] : "dorvane.dll";
    DWORD handle = 0;
    // handle is not used afterwards; a size of 0 means no version resource could be found or read.
    DWORD size = GetFileVersionInfoSizeA(dll, &handle);
    // A resource larger than this buffer is reported as unreadable rather than read in part.
    static char info[16384];
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT fixed_size = 0;
    // MAKELONG(low, high): version 1.2.3 gives ms = 0x00010002 and ls = 0x00030000, the fourth
    // field being 0.
    const DWORD ms = MAKELONG(DORVANE_VERSION_MINOR, DORVANE_VERSION_MAJOR);
    const DWORD ls = MAKELONG(0, DORVANE_VERSION_PATCH);

    printf("%s: version resource of %lu bytes; dorvane.h says %s\n", dll, (unsigned long)size, DORVANE_VERSION_STRING);
    if (size == 0 || size > sizeof info || !GetFileVersionInfoA(dll, 0, size, info)) {
        printf("FAILED: no version resource could be read (error %lu)\n", (unsigned long)GetLastError());
        return 1;
    }
    expect(VerQueryValueA(info, "\\", (void **)&fixed, &fixed_size) && fixed_size >= sizeof *fixed,
           "the fixed part is there");
    // Without the fixed part the checks below would dereference NULL, so the program stops here.
    if (fixed == NULL) return 1;
    printf("file version %u.%u.%u.%u, product version %u.%u.%u.%u\n",
           HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
           LOWORD(fixed->dwFileVersionLS), HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
           HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS));
    expect(fixed->dwSignature == 0xFEEF04BDu, "the fixed part has its signature");
    expect(fixed->dwFileVersionMS == ms && fixed->dwFileVersionLS == ls, "the file version is the header's");
    expect(fixed->dwProductVersionMS == ms && fixed->dwProductVersionLS == ls, "the product version is the header's");
    expect(fixed->dwFileType == VFT_DLL, "the file type is a DLL");

    expect_string(info, "FileVersion", DORVANE_VERSION_STRING, 1);
    expect_string(info, "ProductVersion", DORVANE_VERSION_STRING, 1);
    expect_string(info, "ProductName", "dorvane", 1);
    expect_string(info, "OriginalFilename", "dorvane.dll", 1);
    // Both LegalCopyright checks only require their text somewhere in the string, so other wording
    // may surround it.
    expect_string(info, "LegalCopyright", "MIT License", 0);
    expect_string(info, "LegalCopyright", "2026 The dorvane developers", 0);

    printf("version resource: %d check(s) failed\n", failures);
    return failures == 0 ? 0 : 1;
}
