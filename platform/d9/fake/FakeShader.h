#pragma once
// A shader of the recording backend: the container text it was made from.
#include <string>
#include "../D9PixelShader.h"
#include "../D9VertexShader.h"
#include "FakeObject.h"

namespace d9 {

template <class Interface>
class FakeShader : public FakeObject<Interface> {
public:
    FakeShader(std::shared_ptr<FakeScript> script, std::string text)
        : FakeObject<Interface>(std::move(script)), text_(std::move(text))
    {
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

typedef FakeShader<VertexShader> FakeVertexShader;
typedef FakeShader<PixelShader> FakePixelShader;

} // namespace d9
