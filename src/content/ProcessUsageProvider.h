#pragma once
// The processing machines shown as usage sources.

class ProcessUsageProvider {
public:
    static void init();
};
