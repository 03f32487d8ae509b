#pragma once
// Help pages by path, loaded on demand.

class Encyclopedia {
public:
    void init();
};

extern Encyclopedia encyclopedia;
