#pragma once
// What a unit reference attribute of a 3D unit points at, looked up in the
// unit factory's table.
namespace vlx {

class IVLUnitEmbeddable;
class IVLUnitRef;
class VLUnit;

// The unit the reference names; null without a reference, a factory or a target.
VLUnit* TargetOf(IVLUnitRef* reference);
// The embeddable face of that unit (a sprite whose texture a movie plays into), or null.
IVLUnitEmbeddable* EmbeddableOf(IVLUnitRef* reference);

} // namespace vlx
