// The base of record browsers: walks every record of one kind with a single working object
// that CreateAnObject makes, reloading it record by record, and hands it to a handler framed
// by the handler's pre- and post-processing calls. The working object belongs to the browser
// and lives for one walk; only FindFirst hands its object over to the caller.
// Host thread only.
#pragma once

#include "framework/browsers/__FCBrowserBase.h"

class __FCBaseData;

class __FCBrowserBaseData : public __FCBrowserBase {
public:
    const char* ClassName() override { return "__FCBrowserBaseData"; }
    // Visits every record from the kind's first one on; answers the number of visits the
    // handler accepted. 0 without a handler.
    int ForEach(FCIteratorHandler* handler) override;
    // The first record the handler's Match accepts, as a loaded object the caller owns and
    // deletes; null when none matches or without a handler.
    __FCBase* FindFirst(FCIteratorHandler* handler) override;
    // A new record object of the browsed kind, not loaded; the caller owns it.
    virtual __FCBaseData* CreateAnObject() = 0;

protected:
    // A walk never takes more steps than this, even if the host kept answering.
    static constexpr int kMaxWalkSteps = 1 << 20;
};
