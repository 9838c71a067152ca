/*
 * Supplies the measure browser's working object: a fresh, unloaded measure.
 */
#include "framework/browsers/FCBrowserMeasures.h"

#include "framework/score/FCMeasure.h"

__FCBaseData* FCBrowserMeasures::CreateAnObject() {
    return new FCMeasure();
}
