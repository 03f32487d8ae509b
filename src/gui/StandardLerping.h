#pragma once
// The widgets' colour fade: 45 % of the remaining way per 20 ms step, about
// 5 % left after 100 ms.
#include "gui/Animating.h"

template <typename T>
class StandardLerping : public Animating<T> {
public:
    StandardLerping() : Animating<T>([](T current, T target) { return current * 0.55f + target * 0.45f; }) {}
};
