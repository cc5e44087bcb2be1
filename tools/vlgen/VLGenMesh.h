#pragma once
// What a mesh file holds, as the generator writes it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vlgen {

typedef std::array<float, 16> Matrix;  // row-major, translation in 12..14

Matrix IdentityMatrix();
Matrix TranslationMatrix(float x, float y, float z);

struct VLGenMesh {
    struct Material {
        std::string name;
        float diffuse[4] = {1, 1, 1, 1};
        float ambient[4] = {1, 1, 1, 1};
        float emissive[4] = {0, 0, 0, 1};
        float specular[4] = {0, 0, 0, 1};
        float power = 1;
        std::uint8_t alphaTest = 0, alphaBlend = 0, cullBackFaces = 1, perPixelLighting = 0;
        std::vector<std::string> textures;
    };
    struct Bone {
        Matrix offset;
        std::uint32_t joint = 0;
    };
    struct Subset {
        std::string name;
        std::vector<std::uint16_t> indices;
        std::vector<std::uint8_t> vertices;  // vertexCount x stride bytes
        std::uint32_t vertexCount = 0, texCoordSets = 0, weights = 0, stride = 0, materialIndex = 0;
        std::uint8_t skinned = 0, flags = 0;
        std::uint32_t attachedJoint = 0;     // older layouts, with flag bit 1
        std::uint32_t extraRecordBytes = 0;  // padding the record beyond its parts
        std::vector<Bone> bones;
        // The shadow volume block, written when flag bit 4 is set.
        std::uint32_t shadowVertexCount = 0;
        std::vector<std::uint16_t> shadowIndices;
        std::vector<std::uint8_t> shadowVertices;
    };
    struct Named {
        std::string name;
        Matrix matrix;
    };
    struct Joint {
        std::string name;
        Matrix local;
        std::int32_t parent = -1;
    };

    std::vector<Material> materials;
    std::vector<Subset> subsets;
    std::vector<Named> locators;
    std::vector<Named> attachments;
    std::vector<Joint> joints;  // parents first
    std::uint32_t rootMotionJoint = 0;
    float box[6] = {0, 0, 0, 0, 0, 0};
};

} // namespace vlgen
