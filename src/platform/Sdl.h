#pragma once
// The one place that knows which SDL is installed (SDL2 standing in for SDL3).
#include <SDL.h>
