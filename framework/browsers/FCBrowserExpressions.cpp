/*
 * For one cell of a region walk, loads the cell's expressions and hands each one whose measure
 * position lies inside the region to the handler, stopping at the first false answer.
 */
#include "framework/browsers/FCBrowserExpressions.h"

#include "framework/collections/FCIteratorHandler.h"
#include "framework/regions/FCMusicRegion.h"
#include "framework/score/FCExpression.h"

bool FCBrowserExpressions::RegionIterateCellHandler(FCCell* cell, FCIteratorHandler* handler,
                                                    FCMusicRegion* region) {
    // Any null argument skips the cell, answering true so the walk goes on.
    if (cell == nullptr || handler == nullptr || region == nullptr) return true;
    bool keep = true;
    FCExpressions expressions;
    // Staff lists are not consulted: an expression is visited with the staff it is attached to.
    expressions.LoadAllInCell(cell, FCStaffListElement::STAFFLIST_NONE);
    // Once Iterate answers false, no further expression is visited and false is returned.
    for (int i = 0; keep && i < expressions.GetCount(); ++i) {
        FCExpression* expression = expressions.GetItemAt(i);
        if (expression == nullptr) continue;
        if (region->IsCellPosWithin(cell, expression->GetMeasurePos()))
            keep = handler->Iterate(expression);
    }
    return keep;
}
