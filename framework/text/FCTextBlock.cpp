#include "framework/text/FCTextBlock.h"

#include "framework/text/FCRawText.h"
#include "framework/text/FCString.h"

FCTextBlock::FCTextBlock() {
    _record.word8 = kNewWord8;
    _record.flags = kNewFlags;
    _SetData(&_record, sizeof(_record));
}

void FCTextBlock::CloneMemoryFrom(__FCBaseData* other) {
    _CloneFixedRecord(other, &_record, sizeof(_record));
}

FCString* FCTextBlock::CreateRawTextString() {
    // Bytes left from an earlier load name a text this block no longer stands for.
    if (GetDataSize() <= 0) return new FCString();
    FCRawText raw;
    if (!raw.Load(_record.rawTextNumber)) return new FCString();
    return raw.CreateString();
}
