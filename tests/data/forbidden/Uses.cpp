// Compiled by tests/engine/ForbiddenCallsCheck.cmake with
// engine/ForbiddenCalls.h force-included and USE_<GROUP> defined: each
// group's call must be refused unless VORIZ_ALLOW_<GROUP> is defined too.
// With USE_NONE it must compile: the standard headers an engine source may
// include after the forced header still compile.
#if defined(USE_NONE)
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#include <mmintrin.h>
#include <xmmintrin.h>
#endif
#else
#include <clocale>
#include <cstdio>
#include <cstdlib>
#endif

int Use() {
#if defined(USE_ALLOCATION)
    void* p = std::malloc(4);
    std::free(p);
#endif
#if defined(USE_FILES)
    std::FILE* f = std::fopen("x", "rb");
    if (f) std::fclose(f);
#endif
#if defined(USE_PROCESS)
    if (std::getenv("HOME")) std::exit(1);
#endif
#if defined(USE_LOCALE)
    std::setlocale(LC_ALL, "");
#endif
#if defined(USE_NUMBER_TEXT)
    char text[16];
    std::snprintf(text, sizeof text, "%f", std::strtod("1.5", nullptr));
#endif
#if defined(USE_RANDOM)
    std::srand(1);
#endif
#if defined(USE_NONE)
    double value = 0;
    const char text[] = "1.5";
    std::from_chars(text, text + 3, value);
    std::vector<std::string> names{std::to_string(value)};
    std::sort(names.begin(), names.end());
#if defined(__x86_64__) || defined(__i386__)
    const __m128d sum = _mm_add_pd(_mm_set1_pd(value), _mm_set1_pd(1.0));
    value = _mm_cvtsd_f64(sum);
#endif
#endif
    return 0;
}
