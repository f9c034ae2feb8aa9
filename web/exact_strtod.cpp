// The page links with --wrap=strtod: every strtod call (the JSON reader's among them) comes
// here first. Content numbers are short decimals that one double operation gives exactly;
// only the others go on to the C library's full conversion, whose 128-bit arithmetic is then
// compiled by the browser when a number first needs it instead of with the first file read.
#include <cstdlib>
#include "engine/content/decimal_number.h"

extern "C" double __real_strtod(const char* text, char** end);

extern "C" double __wrap_strtod(const char* text, char** end) {
    double value;
    const char* stop;
    if (engine::read_decimal_exactly(text, value, stop)) {
        if (end) *end = const_cast<char*>(stop);
        return value;
    }
    return __real_strtod(text, end);
}
