/*
 * Reads and overwrites the drawing core's own state in detail, keeping none here.
 */
#include "probes.h"

#include "fast_surface.h"
#include "visibility_scene.h"

namespace core {

void RecordMeshDecisions(bool enable)
{
    detail::record.on = enable;
    // Disabling clears too, so read the decisions before switching off.
    detail::record.mesh.clear();
    detail::record.outline.clear();
}

// The live record, not a copy: RecordMeshDecisions empties it under the caller.
const std::vector<MeshPixelDecision>& MeshDecisions() { return detail::record.mesh; }

const std::vector<OutlineSegment>& OutlineSegments() { return detail::record.outline; }

void OverrideMarginForTests(int pixels) { detail::marginPixels = pixels; }

void OverrideCertificateForTests(bool force) { detail::certificateForced = force; }

} // namespace core
