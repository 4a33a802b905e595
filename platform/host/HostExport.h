// The export macro of the host libraries (libqvs and libquillon).
//
// Both are built with hidden symbols: only what HOST_EXPORT marks (the host
// classes, their exceptions, the host-program calls) is visible to the
// programs and modules that link them. Marked classes export their virtual
// tables and type information too, so an exception thrown in one library is
// caught by its type in another.
#pragma once

#define HOST_EXPORT __attribute__((visibility("default")))
