/*
 * Walks the records of one kind with a single reloaded object. The handler's visits are framed by
 * PreProcess/PostProcess and, once a first record loads, also by
 * PreProcessIfExist/PostProcessIfExist.
 */
#include "framework/browsers/__FCBrowserBaseData.h"

#include "framework/collections/FCIteratorHandler.h"
#include "framework/core/__FCBaseData.h"

int __FCBrowserBaseData::ForEach(FCIteratorHandler* handler) {
    if (handler == nullptr) return 0;
    if (!handler->PreProcess()) return 0;
    int count = 0;
    __FCBaseData* object = CreateAnObject();
    // Without an object or a first record, the walk still reaches PostProcess and skips only the
    // IfExist pair.
    if (object != nullptr && object->LoadFirst() && handler->PreProcessIfExist()) {
        int steps = 0;
        while (handler->Iterate(object)) {
            ++count;
            // A declined visit breaks out before the count grows. The step cap also ends a host
            // that never stops answering.
            if (++steps >= kMaxWalkSteps || !object->LoadNext()) break;
        }
        handler->PostProcessIfExist();
    }
    handler->PostProcess();
    delete object;
    return count;
}

__FCBase* __FCBrowserBaseData::FindFirst(FCIteratorHandler* handler) {
    if (handler == nullptr) return nullptr;
    if (!handler->PreProcess()) return nullptr;
    __FCBaseData* object = CreateAnObject();
    if (object != nullptr && object->LoadFirst() && handler->PreProcessIfExist()) {
        int steps = 0;
        do {
            if (handler->Match(object)) {
                // The found object goes to the caller; the walk is over without PostProcess.
                handler->PostProcessIfExist();
                // Ownership passes to the caller here, so the delete below is skipped.
                return object;
            }
        } while (++steps < kMaxWalkSteps && object->LoadNext());
    }
    handler->PostProcess();
    delete object;
    return nullptr;
}
