#pragma once
// The answer channel of one asynchronous request: a component ends it either
// with Signal (done) or ReportError (failed, with a message).

#include "du/Symbol.h"
#include "lmk/Export.h"

namespace lmk {

class LMK_API AsyncEvent {
public:
    virtual ~AsyncEvent();
    virtual void ReportError(const du::Symbol& message, bool final);
    virtual void Signal();

    bool IsDone() const { return Done; }
    bool Failed() const { return HasFailed; }
    const du::Symbol& GetMessage() const { return Message; }

private:
    bool Done = false;
    bool HasFailed = false;
    du::Symbol Message;
};

}  // namespace lmk
