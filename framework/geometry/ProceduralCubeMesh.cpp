/*
 * Builds a box by having the plane builder make each side, pushed out from the centre along its
 * normal, and merging the results into one mesh.
 */
#include "framework/geometry/ProceduralCubeMesh.h"

using engine::Vector2;
using engine::Vector3;

namespace Tavik::Geometry {

ProceduralMeshData ProceduralCubeMesh::BuildMesh(Vector3 center, Vector3 size, Vector2Int divisions) const {
    struct Face {
        Vector3 normal;
        Vector3 xAxis;
        float halfDepth;
        Vector2 planeSize;
    };
    // planeSize runs along xAxis first, then along normal x xAxis. With size (2, 4, 6) the up face
    // lies 2 above the centre and measures 2 by 6.
    const Face faces[] = {
        {Vector3::up(), Vector3::right(), size.y / 2.0f, {size.x, size.z}},
        {Vector3::down(), Vector3::right(), size.y / 2.0f, {size.x, size.z}},
        {Vector3::right(), Vector3::forward(), size.x / 2.0f, {size.z, size.y}},
        {Vector3::left(), Vector3::forward(), size.x / 2.0f, {size.z, size.y}},
        {Vector3::forward(), Vector3::right(), size.z / 2.0f, {size.x, size.y}},
        {Vector3::back(), Vector3::right(), size.z / 2.0f, {size.x, size.y}},
    };
    const ProceduralPlaneMesh plane;
    ProceduralMeshData box;
    for (const Face& face : faces) {
        ProceduralMeshData side =
            plane.BuildMesh(center + face.normal * face.halfDepth, face.normal, face.xAxis, face.planeSize, divisions);
        // Merging shifts side's indices in place, so each face needs a freshly built side.
        box.AddMeshData(side);
    }
    return box;
}

}  // namespace Tavik::Geometry
