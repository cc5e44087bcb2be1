#pragma once
// The attribute value encodings: how a value of each attribute type becomes
// bytes of the binary vlx form or attributes of its XML element, and back.
// A type's manipulator installs one set in each attribute entry of that type;
// the functions work on the file the serialiser has open.
//
// Binary: every value starts with a 32-bit count of the bytes that follow.
// XML: the element's attributes "v", "v0", "v1" ...
#include <string>
#include <vector>
#include "vlx/IVLSerialize.h"
#include "vlx/VLTypes.h"

namespace vlx {

class VLUnitRefLink;

class VLValueEncoding {
public:
    typedef int (*WriteBinaryFunction)(const void* value, u32 byteSize);
    typedef int (*ReadBinaryFunction)(void* value, u32 byteSize);
    typedef int (*WriteXmlFunction)(VLXmlElement* element, const void* value, u32 byteSize);
    typedef int (*ReadXmlFunction)(VLXmlElement* element, void* value, u32 byteSize);

    struct Set {
        WriteBinaryFunction writeBinary;
        ReadBinaryFunction readBinary;
        WriteXmlFunction writeXml;
        ReadXmlFunction readXml;
    };

    // The sets, by the attribute types that use them.
    static const Set& Integers();     // u32, s32, color, enum, flags
    static const Set& Floats();       // f32, f32_rotation
    static const Set& Booleans();     // boolean
    static const Set& Data();         // data
    static const Set& String();       // string, path, paths: one std::string
    static const Set& UnitRef();      // unit
    static const Set& UnitRefArray(); // array_unit
    static const Set& StringArray();  // array_string: std::vector<std::string>
    // array_vlpos2d: std::vector<Point>, Point having x and y.
    template <class Point>
    static Set PositionArray()
    {
        return {&WritePositionArray<Point>, &ReadPositionArray<Point>, &WritePositionArrayXml<Point>,
                &ReadPositionArrayXml<Point>};
    }

    // Unit references belong to the unit factory, which installs this link.
    static void SetUnitRefLink(VLUnitRefLink* link);

    // Binary encodings.
    static int WriteFixed(const void* value, u32 byteSize);
    // 0x40003 when the stored count is not byteSize: the value keeps its
    // content and the file stands right after the count.
    static int ReadFixed(void* value, u32 byteSize);
    static int WriteString(const void* value, u32 byteSize);
    static int ReadString(void* value, u32 byteSize);
    static int WriteUnitRef(const void* value, u32 byteSize);
    static int ReadUnitRef(void* value, u32 byteSize);
    static int WriteUnitRefArray(const void* value, u32 byteSize);
    static int ReadUnitRefArray(void* value, u32 byteSize);
    static int WriteStringArray(const void* value, u32 byteSize);
    static int ReadStringArray(void* value, u32 byteSize);
    // Positions as x, y, x, y ...
    static int WritePositionPairs(const std::vector<s32>& xy);
    static int ReadPositionPairs(std::vector<s32>* xy);

    // XML encodings.
    static int WriteIntegersXml(VLXmlElement* element, const void* value, u32 byteSize);
    static int ReadIntegersXml(VLXmlElement* element, void* value, u32 byteSize);
    static int WriteFloatsXml(VLXmlElement* element, const void* value, u32 byteSize);
    static int ReadFloatsXml(VLXmlElement* element, void* value, u32 byteSize);
    static int WriteBooleansXml(VLXmlElement* element, const void* value, u32 byteSize);
    static int ReadBooleansXml(VLXmlElement* element, void* value, u32 byteSize);
    static int WriteHexXml(VLXmlElement* element, const void* value, u32 byteSize);
    static int ReadHexXml(VLXmlElement* element, void* value, u32 byteSize);
    static int WriteStringXml(VLXmlElement* element, const void* value, u32 byteSize);
    static int ReadStringXml(VLXmlElement* element, void* value, u32 byteSize);
    static int WriteUnitRefXml(VLXmlElement* element, const void* value, u32 byteSize);
    static int ReadUnitRefXml(VLXmlElement* element, void* value, u32 byteSize);
    static int WriteUnitRefArrayXml(VLXmlElement* element, const void* value, u32 byteSize);
    static int ReadUnitRefArrayXml(VLXmlElement* element, void* value, u32 byteSize);
    static int WriteStringArrayXml(VLXmlElement* element, const void* value, u32 byteSize);
    static int ReadStringArrayXml(VLXmlElement* element, void* value, u32 byteSize);
    static int WritePositionPairsXml(VLXmlElement* element, const std::vector<s32>& xy);
    static int ReadPositionPairsXml(VLXmlElement* element, std::vector<s32>* xy);

    // "v" followed by the index in decimal.
    static std::string IndexedName(u32 index);
    // A text that reads whole as a number, blanks around it allowed: as C
    // reads it, and so as Lua turns a text into a number.
    static bool IsNumberText(const char* text);

private:
    template <class Point>
    static std::vector<s32> PairsOf(const void* value)
    {
        const auto& points = *static_cast<const std::vector<Point>*>(value);
        std::vector<s32> xy;
        xy.reserve(points.size() * 2);
        for (const Point& p : points) {
            xy.push_back(static_cast<s32>(p.x));
            xy.push_back(static_cast<s32>(p.y));
        }
        return xy;
    }

    template <class Point>
    static void SetPairs(void* value, const std::vector<s32>& xy)
    {
        auto& points = *static_cast<std::vector<Point>*>(value);
        points.resize(xy.size() / 2);
        for (std::size_t i = 0; i < points.size(); ++i) {
            points[i].x = xy[2 * i];
            points[i].y = xy[2 * i + 1];
        }
    }

    template <class Point>
    static int WritePositionArray(const void* value, u32)
    {
        return WritePositionPairs(PairsOf<Point>(value));
    }

    template <class Point>
    static int ReadPositionArray(void* value, u32)
    {
        std::vector<s32> xy;
        const int result = ReadPositionPairs(&xy);
        SetPairs<Point>(value, xy);
        return result;
    }

    template <class Point>
    static int WritePositionArrayXml(VLXmlElement* element, const void* value, u32)
    {
        return WritePositionPairsXml(element, PairsOf<Point>(value));
    }

    template <class Point>
    static int ReadPositionArrayXml(VLXmlElement* element, void* value, u32)
    {
        std::vector<s32> xy;
        const int result = ReadPositionPairsXml(element, &xy);
        SetPairs<Point>(value, xy);
        return result;
    }
};

} // namespace vlx
