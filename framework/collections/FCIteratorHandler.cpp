/*
 * Gives the walk callbacks their defaults: visits and framing calls let the walk go on, nothing
 * matches and every pair compares equal, so a handler overrides only what it needs.
 */
#include "framework/collections/FCIteratorHandler.h"

bool FCIteratorHandler::Iterate(__FCBase* /*object*/) {
    return true;
}

bool FCIteratorHandler::IterateIndex(__FCBase* /*object*/, int /*index*/) {
    return true;
}

bool FCIteratorHandler::Match(__FCBase* /*object*/) {
    return false;
}

int FCIteratorHandler::Compare(__FCBase* /*a*/, __FCBase* /*b*/) {
    return 0;
}

bool FCIteratorHandler::PreProcess() {
    return true;
}

bool FCIteratorHandler::PreProcessIfExist() {
    return true;
}

void FCIteratorHandler::PostProcess() {}

void FCIteratorHandler::PostProcessIfExist() {}
