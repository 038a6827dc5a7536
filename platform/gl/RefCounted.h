// The COM reference count our Direct3D objects share: one reference at creation, destroyed by the Release
// that drops the last.
#pragma once

#include "platform/subset/Direct3D9Subset.h"

namespace vorask::gl {

template <typename Interface>
class RefCounted : public Interface {
public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG remaining = --references_;
        if (remaining == 0) {
            delete this;
        }
        return remaining;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    ULONG references_ = 1;
};

} // namespace vorask::gl
