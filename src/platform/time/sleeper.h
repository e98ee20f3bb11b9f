#pragma once

// A brief pause that blocks the calling thread (the move retries' 0.06 s). Only for pauses short
// enough that nothing else needs to run meanwhile; every longer wait goes through the scheduler.

#include "platform/time/clock.h"

namespace panefit {

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep(Duration d) = 0;
};

} // namespace panefit
