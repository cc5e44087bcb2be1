/*
 * A vertex declaration that only stores the element list given at construction and returns it
 * unchanged from Elements, passing the script pointer on to its FakeObject base.
 */
#pragma once
#include <vector>
#include "../D9VertexDeclaration.h"
#include "FakeObject.h"

namespace d9 {

class FakeVertexDeclaration : public FakeObject<VertexDeclaration> {
public:
    FakeVertexDeclaration(std::shared_ptr<FakeScript> script, std::vector<VertexElement> elements)
        : FakeObject(std::move(script)), elements_(std::move(elements))
    {
    }
    const std::vector<VertexElement>& Elements() const override { return elements_; }

private:
    std::vector<VertexElement> elements_;
};

} // namespace d9
