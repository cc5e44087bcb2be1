#pragma once
// The recording backend of the Direct3D 9 stand-in, for unit tests: every
// answer and fault comes from the script, every call is written into it.
#include <memory>
#include "../D9Factory.h"
#include "FakeScript.h"

namespace d9 {

Factory* CreateFakeFactory(std::shared_ptr<FakeScript> script);

} // namespace d9
