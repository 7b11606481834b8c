#pragma once
// Tangent-space generation after Mikkelsen: per face corner, a tangent and the orientation of the
// texture mapping, consistent across shared vertices so that baked normal maps decode exactly.
// Faces of 3 or 4 corners receive tangents; others are skipped.

typedef int tbool;
typedef struct SMikkTSpaceContext SMikkTSpaceContext;

typedef struct {
    int (*m_getNumFaces)(const SMikkTSpaceContext* pContext);
    int (*m_getNumVerticesOfFace)(const SMikkTSpaceContext* pContext, const int iFace);
    void (*m_getPosition)(const SMikkTSpaceContext* pContext, float fvPosOut[], const int iFace,
                          const int iVert);
    void (*m_getNormal)(const SMikkTSpaceContext* pContext, float fvNormOut[], const int iFace,
                        const int iVert);
    void (*m_getTexCoord)(const SMikkTSpaceContext* pContext, float fvTexcOut[], const int iFace,
                          const int iVert);
    // Either setter may be null. The basic one receives the unit tangent and the sign (+1 or -1) by
    // which the cross product of normal and tangent gives the bitangent.
    void (*m_setTSpaceBasic)(const SMikkTSpaceContext* pContext, const float fvTangent[], const float fSign,
                             const int iFace, const int iVert);
    void (*m_setTSpace)(const SMikkTSpaceContext* pContext, const float fvTangent[],
                        const float fvBiTangent[], const float fMagS, const float fMagT,
                        const tbool bIsOrientationPreserving, const int iFace, const int iVert);
} SMikkTSpaceInterface;

struct SMikkTSpaceContext {
    SMikkTSpaceInterface* m_pInterface;
    void* m_pUserData;
};

// genTangSpace with an angular threshold of 180 degrees.
tbool genTangSpaceDefault(const SMikkTSpaceContext* pContext);
// Faces whose tangents differ by more than the threshold (in degrees) at a vertex are not averaged.
tbool genTangSpace(const SMikkTSpaceContext* pContext, const float fAngularThreshold);
