// Test control of the span bodies: the rows of the textured span table
// that have an SSE2 body beside the portable one (the MMX-path members)
// draw with the SSE2 body unless a test asks for the portable ones, so
// that the same tests compare both. The setting is a field of the
// renderer's state record: ResetAllProcessState puts the SSE2 bodies back.
#pragma once

// Makes every row (and every later registration) take its portable body,
// or the SSE2 body again where there is one.
void SetPortableSpanBodiesForTesting(bool portableOnly);

// Portable bodies for the scope's life, then the SSE2 bodies again.
class ScopedPortableSpanBodies {
public:
    ScopedPortableSpanBodies() { SetPortableSpanBodiesForTesting(true); }
    ~ScopedPortableSpanBodies() { SetPortableSpanBodiesForTesting(false); }
    ScopedPortableSpanBodies(const ScopedPortableSpanBodies&) = delete;
    ScopedPortableSpanBodies& operator=(const ScopedPortableSpanBodies&) = delete;
};
