#include "ingame/Encyclopedia.h"

Encyclopedia encyclopedia;

void Encyclopedia::init() {}
