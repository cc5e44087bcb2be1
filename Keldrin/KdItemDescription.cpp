/*
 * Turns the XML text of an item description into KdItemQuad values plus an optional position, size
 * factor and layer. Parse checks the text against the shared XML limits, parses a zero-padded copy
 * with TinyXML and walks the root's children once. Pos3D and Global set unit values; Image,
 * ImageList, Bink and SimpleArea each become at most one quad; anything else is passed over. The
 * helpers read a quad's children into a pixel rectangle and a frame map, and each element they
 * drop adds one line to refusals. Parse appends to quads and refusals and clears neither.
 */
#include "KdItemDescription.h"
#include <tinyxml.h>
#include <cstring>
#include "vlx/VLXmlLimits.h"

namespace vlx {

namespace {

// Side of a face in description pixels; FaceSpace maps 0..1024 onto -1..1.
constexpr int kFacePixels = 1024;
// Image quads reach a little past their face so that neighbouring faces overlap.
constexpr float kImageOverlap = 0.003f;

// Zero marks an element that is not a quad record; Parse skips it without a refusal.
int RecordType(const char* name)
{
    if (std::strcmp(name, "Image") == 0) return KD_RECORD_IMAGE;
    if (std::strcmp(name, "ImageList") == 0) return KD_RECORD_IMAGE_LIST;
    if (std::strcmp(name, "Bink") == 0) return KD_RECORD_BINK;
    if (std::strcmp(name, "SimpleArea") == 0) return KD_RECORD_SIMPLE_AREA;
    return 0;
}

// Pixel to face space: 0 gives -1, 512 gives 0, 1024 gives 1.
float FaceSpace(long long pixels) { return static_cast<float>(pixels) / 512.0f - 1.0f; }

// The pixel rectangle of a quad on its 1024 x 1024 face, y upwards.
struct PixelRect {
    long long x1 = 0, y1 = 0, x2 = kFacePixels, y2 = kFacePixels;
};

void ReadCoord(const TiXmlElement* coord, PixelRect* rect)
{
    int x = 0, y = 0, width = 0, height = 0;
    // A Coord missing any of its four integer attributes leaves the rectangle as it was: the whole
    // face, unless an earlier Coord narrowed it.
    if (!coord->Attribute("x", &x) || !coord->Attribute("y", &y) || !coord->Attribute("width", &width) ||
        !coord->Attribute("height", &height))
        return;
    rect->x1 = x;
    // The sums are taken in long long, so a large x plus width cannot overflow int.
    rect->x2 = static_cast<long long>(x) + width;
    // Coord's y counts down from the top and the rect counts up. x 0, y 0, width 512, height 256
    // gives x 0..512 and y 768..1024, which FaceSpace turns into x -1..0 and y 0.5..1.
    rect->y1 = kFacePixels - static_cast<long long>(y) - height;
    rect->y2 = kFacePixels - static_cast<long long>(y);
}

// False when the frame drops its quad.
bool ReadFrame(const TiXmlElement* frame, KdItemQuad* quad, std::vector<std::string>* refusals)
{
    const char* path = frame->Attribute("Path");
    int number = 0;
    if (!path || !frame->Attribute("nbframe", &number)) {
        refusals->push_back("Frame needs Path and nbframe");
        return false;
    }
    if (number < 0 || number >= KdItemDescription::kMaxFrames) {
        refusals->push_back("Frame nbframe out of range: " + std::to_string(number));
        return false;
    }
    // Frame 3 on an empty map gives [-1, -1, -1, 0], and the gaps show nothing. A repeated number
    // points at the later path, while the earlier path stays in paths.
    quad->frameMap.resize(static_cast<std::size_t>(number) + 1, -1);
    quad->frameMap[static_cast<std::size_t>(number)] = static_cast<int>(quad->paths.size());
    quad->paths.push_back(path);
    return true;
}

void ReadDesc(const TiXmlElement* desc, KdItemQuad* quad)
{
    if (const char* name = desc->Attribute("name")) quad->name = name;
    if (const char* kind = desc->Attribute("type")) quad->kind = kind;
}

// The children of ImageList, Bink and SimpleArea; false when they drop the quad.
bool ReadChildren(const TiXmlElement* element, KdItemQuad* quad, PixelRect* rect, std::vector<std::string>* refusals)
{
    // Unknown child elements are ignored, and a later Coord overrides an earlier one.
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string name = child->Value();
        if (name == "Coord") ReadCoord(child, rect);
        else if (name == "Frame" && !ReadFrame(child, quad, refusals)) return false;
        else if (name == "Desc") ReadDesc(child, quad);
    }
    return true;
}

} // namespace

bool KdItemDescription::Parse(const char* text)
{
    // A null text reads as empty, which has no root element and is refused below.
    if (!text) text = "";
    const std::string beyond = VLXmlLimits::Check(text);
    if (!beyond.empty()) {
        refusals.push_back("not an item description: " + beyond);
        return false;
    }
    // The parser steps over a UTF-8 character whole, as long as its lead byte
    // says, so a text cut inside one would be read up to three bytes past its
    // end. It reads a copy that ends in that many more zero bytes.
    std::string copy(text);
    copy.append(3, '\0');
    TiXmlDocument document;
    document.Parse(copy.c_str());
    const TiXmlElement* root = document.RootElement();
    if (!root) {
        refusals.push_back(std::string("not an item description: ") +
                           (document.Error() ? document.ErrorDesc() : "no root element"));
        return false;
    }
    // Running totals over the quads kept so far, checked against kMaxPictures and kMaxFrames.
    std::size_t pictures = 0;
    std::size_t frames = 0;
    for (const TiXmlElement* element = root->FirstChildElement(); element; element = element->NextSiblingElement()) {
        const std::string name = element->Value();
        if (name == "Pos3D") {
            double x = 0, y = 0, z = 0;
            if (element->Attribute("x", &x) && element->Attribute("y", &y) && element->Attribute("z", &z)) {
                hasPosition = true;
                position = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
            }
            continue;
        }
        if (name == "Global") {
            double size = 0;
            int value = 0;
            if (element->Attribute("SizeFactor", &size)) {
                hasSizeFactor = true;
                sizeFactor = static_cast<float>(size);
            }
            if (element->Attribute("layer", &value)) {
                hasLayer = true;
                layer = value;
            }
            continue;
        }
        KdItemQuad quad;
        quad.type = RecordType(name.c_str());
        if (quad.type == 0) continue;
        int face = 0;
        // The unsigned cast sends a negative faceindex far above 5, so one comparison refuses both
        // ends of the range.
        if (!element->Attribute("faceindex", &face) || static_cast<unsigned>(face) >= 6) {
            refusals.push_back(name + " needs a faceindex from 0 to 5");
            continue;
        }
        quad.face = face;
        // Every quad starts on the whole face; a complete Coord narrows it.
        PixelRect rect;
        // Image and Bink carry their single path on the element itself; ImageList paths come from
        // its Frame children.
        if (quad.type == KD_RECORD_IMAGE || quad.type == KD_RECORD_BINK) {
            const char* path = element->Attribute("Path");
            if (!path) {
                refusals.push_back(name + " needs a Path");
                continue;
            }
            quad.paths.push_back(path);
        }
        // Image elements never read their children, so an Image keeps the whole face. A failed
        // Frame has already written its refusal.
        if (quad.type != KD_RECORD_IMAGE && !ReadChildren(element, &quad, &rect, &refusals)) continue;
        quad.x1 = FaceSpace(rect.x1);
        quad.x2 = FaceSpace(rect.x2);
        quad.y1 = FaceSpace(rect.y1);
        quad.y2 = FaceSpace(rect.y2);
        // A full-face Image spans -1.003..1.003 on both axes.
        if (quad.type == KD_RECORD_IMAGE) {
            quad.x1 -= kImageOverlap;
            quad.y1 -= kImageOverlap;
            quad.x2 += kImageOverlap;
            quad.y2 += kImageOverlap;
        }
        // Checked before the push, so the quads already kept stay and Parse still returns true.
        // ReadFrame caps the frame number, so one quad's map holds at most kMaxFrames entries and
        // only the running sum can go over.
        if (quads.size() == kMaxQuads || pictures + quad.paths.size() > kMaxPictures ||
            frames + quad.frameMap.size() > static_cast<std::size_t>(kMaxFrames)) {
            refusals.push_back("more than " + std::to_string(kMaxQuads) + " quads, " + std::to_string(kMaxPictures) +
                               " pictures or " + std::to_string(kMaxFrames) +
                               " frames: the rest of the description is passed over");
            break;
        }
        pictures += quad.paths.size();
        frames += quad.frameMap.size();
        quads.push_back(std::move(quad));
    }
    return true;
}

} // namespace vlx
