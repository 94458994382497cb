// Words of the BIOS data area, segment 0x40.
#include "far_memory.h"
#include "platform/platform.h"

namespace {
const uint16_t kBiosDataSegment = 0x40;
}

uint16_t PlatformReadBdaWord(uint16_t offset) {
    return FarReadWord(kBiosDataSegment, offset);
}

void PlatformWriteBdaWord(uint16_t offset, uint16_t value) {
    FarWriteWord(kBiosDataSegment, offset, value);
}
