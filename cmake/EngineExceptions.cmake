# Engine sources allowed a group of the names engine/ForbiddenCalls.h
# poisons, one entry per source: "<path from the repository root>:<GROUP>..."
# with the groups ALLOCATION, FILES, PROCESS, LOCALE, NUMBER_TEXT, RANDOM.

set(VORIZ_ENGINE_EXCEPTIONS
    # The replaceable default allocator of the port layer.
    engine/port/DynArray.cpp:ALLOCATION
    # The plug-ins' memory blocks live on the C runtime heap.
    engine/plugins/BlockSuite.cpp:ALLOCATION
)
