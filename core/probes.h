#pragma once
// Ways for the tests and the measurements to look inside the drawing core
// and to force what it would decide: the hidden views' record of their
// decisions, another margin, the fast path without its certificate.  Defined
// in probes.cpp, which nothing in the programs refers to, so that the
// programs do not carry them.
#include <vector>

namespace core {

// The hidden-line decision of every mesh pixel the last hidden view drew,
// as the drawing took it, and its outline.  Not drawn pixels (segments left
// out) are absent.  Kept only while enabled.
struct MeshPixelDecision {
    int column;
    int row;
    bool hidden;
    bool alongU; // a curve of constant v
    int curve;
};
// The outline's segments as drawn, between pixel centres.
struct OutlineSegment {
    long long ax;
    long long ay;
    long long bx;
    long long by;
};
void RecordMeshDecisions(bool enable);
const std::vector<MeshPixelDecision>& MeshDecisions();
const std::vector<OutlineSegment>& OutlineSegments();

// For the reference test's negative controls: a margin of so many pixels in
// place of kHiddenMarginPixels (kHiddenMarginPixels again to undo).
void OverrideMarginForTests(int pixels);

// Lets the fast path draw whatever the certificate says, to show what it
// would draw where it is off.
void OverrideCertificateForTests(bool force);

} // namespace core
