# Sources kept out of the unity batches, for three reasons.
#
# The span families' instantiation units: each makes hundreds of span
# functions from one frame template and is already as large a unit as a
# core should compile at once; in a batch it would hold up the batch's
# other sources and the batch would be rebuilt whenever a kernel changes.
set(VORIZ_SPAN_INSTANTIATION_UNITS
    render/spans/lit/LitTexSpansPlain.cpp
    render/spans/lit/LitTexSpansMmx.cpp
    render/spans/lit/LitTexSpansMmxPersp.cpp
    render/spans/tex/TexSpansDepthOnly.cpp
    render/spans/tex/TexSpansPoint.cpp
    render/spans/tex/TexSpansBilinear.cpp
    render/spans/tex/TexSpansBilinearMmx.cpp
    render/spans/tex/TexSpansAlphaPoint.cpp
    render/spans/tex/TexSpansAlphaBilinear.cpp
    render/spans/tex/TexSpansMask.cpp
    render/spans/shade/ShadeSpans.cpp
    render/spans/shade/ShadeTexSpans.cpp
    render/spans/shade/BumpShadeTexSpansMmx.cpp
    render/spans/shade/BumpShadeTexSpansMmxPersp.cpp
    render/spans/shade/BumpShadeTexSpansPlain.cpp
    render/spans/shade/ShadeTexSpansMmx.cpp
    render/spans/shade/ShadeTexSpansMmxPersp.cpp
)
#
# The flat, Gouraud and ramp span units: compiled on their own with their
# functions aligned to 64 bytes (render/CMakeLists.txt), so the loops' code
# layout does not change with a batch's other sources.
set(VORIZ_SPAN_LOOP_UNITS
    render/raster/FlatSpans.cpp
    render/raster/GouraudSpans.cpp
    render/raster/RampSpans.cpp
)
#
# Sources where a name at file scope (in an anonymous namespace, or static)
# clashes with one of another source of the same target. A clash is a
# compile error in the unity build; the remedy is to rename (or share) the
# name and drop the entry here.
set(VORIZ_UNITY_EXCLUDED
    ${VORIZ_SPAN_INSTANTIATION_UNITS}
    ${VORIZ_SPAN_LOOP_UNITS}
    engine/actors/ActorRecipes.cpp     # kScaleMinimum, kChannelNameList (also ActorChannels.cpp)
    engine/fileio/ObjReader.cpp        # kPathBytes
    engine/math/GeometryMerge.cpp      # kDefaultNormal, Usable, RangeInside
    engine/math/GeometryNormals.cpp    # kDefaultNormal
    engine/math/MatrixRotation.cpp     # kPi, Dot
    engine/math/WorkingCopy.cpp        # Usable
    engine/scene/SceneLookups.cpp      # ActorAt, IsLight (also SceneEvaluation.cpp)
    engine/port/CompressedTwin.cpp     # kLengthPrefixedChars (also FileSpec.cpp)
    engine/port/FileSpec.cpp
    engine/port/MemoryManager.cpp      # a class with fields of file-local types
    engine/port/PathSpec.cpp           # IsSeparator
    engine/port/PortContextLock.cpp    # State
    engine/port/PortStartup.cpp        # kVersionMajorMask
    engine/port/TimeValue.cpp          # Clamp32
    engine/port/ShortRect.cpp          # kTop, kLeft, kBottom, kRight
    render/preview/ScenePreview.cpp            # the light types of engine/figures/Light.h and render/context/RenderLight.h
    platform/win32/Win32Sync.cpp       # State (also Win32Memory.cpp)
    platform/win32/Win32Thread.cpp     # State
    tests/engine/channels/KeyTrackTest.cpp   # K
    tests/engine/math/GeometryMergeTest.cpp  # GroupNames
    tests/engine/math/QuaternionTest.cpp     # kPi (also TriangulateTest.cpp)
    tests/engine/math/TriangulateTest.cpp
    tests/platform/toolbox/ToolboxResourcesTest.cpp  # Bytes
    tests/render/preview/ScenePreviewTest.cpp        # the light types of engine/figures/Light.h and render/context/RenderLight.h
    tests/host/SamplePreviewTest.cpp         # the same
    tests/render/RenderTestSupport.cpp       # Channel (the engine's class in the host module's tests)
)
