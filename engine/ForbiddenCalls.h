// Direct operating-system and C-runtime calls are compile errors in engine
// sources: files, processes, the environment, the locale, the C heap, C
// number text and random numbers go through platform/ and base/ (the heap
// through the port allocator, numbers through the locale-free helpers).
//
// The build force-includes this header into every source of an engine
// library (cmake/Voriz.cmake). It includes the standard headers that declare
// the names first, so that their declarations and the standard headers'
// own uses are already read, then poisons the names: any later use, in our
// code or in a standard header first included after this one, is an error.
// A header cannot poison every call the engine must not make (read, write,
// open and stat are also member names): the layering test checks the
// symbols each engine library leaves undefined (tools/layercheck).
// <filesystem> and <fstream> are among the latter, on purpose. rand stays
// usable: <algorithm> calls it (random_shuffle); seed and draw through
// platform/crt.
//
// A source that is allowed one group of names defines VORIZ_ALLOW_<GROUP>
// (set per file by the build, never in the source): ALLOCATION, FILES,
// PROCESS, LOCALE, NUMBER_TEXT, RANDOM.
#pragma once
// Quiets "poisoning existing macro" (stdin, stdout, stderr are macros).
#pragma GCC system_header

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>
// The SIMD intrinsics headers call the C heap (_mm_malloc, _mm_free): read
// before the ban, as the renderer's MMX and SSE paths include them.
#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#include <mmintrin.h>
#include <xmmintrin.h>
#endif

#ifndef VORIZ_ALLOW_ALLOCATION
#pragma GCC poison malloc calloc realloc free aligned_alloc posix_memalign strdup strndup
#endif
#ifndef VORIZ_ALLOW_FILES
#pragma GCC poison FILE fopen freopen fdopen fclose fread fwrite fgets fputs fgetc fputc ungetc
#pragma GCC poison fseek ftell fseeko ftello rewind fflush feof ferror clearerr fileno setvbuf
#pragma GCC poison tmpfile tmpnam perror stdin stdout stderr popen pclose
#endif
#ifndef VORIZ_ALLOW_PROCESS
#pragma GCC poison exit _Exit quick_exit abort atexit at_quick_exit system
#pragma GCC poison getenv secure_getenv setenv unsetenv putenv
#endif
#ifndef VORIZ_ALLOW_LOCALE
#pragma GCC poison setlocale localeconv newlocale uselocale
#endif
#ifndef VORIZ_ALLOW_NUMBER_TEXT
#pragma GCC poison strtod strtof strtold atof atoi atol atoll strtol strtoll strtoul strtoull
#pragma GCC poison scanf sscanf fscanf vscanf vsscanf vfscanf
#pragma GCC poison printf fprintf sprintf snprintf vprintf vfprintf vsprintf vsnprintf
#endif
#ifndef VORIZ_ALLOW_RANDOM
#pragma GCC poison srand rand_r random srandom
#endif
