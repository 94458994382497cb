// Words of the BIOS data area, segment 0x40.
#include "far_memory.h"
#include "platform/platform.h"
#include "ports/bda_layout.h"

uint16_t PlatformReadBdaWord(uint16_t offset)
{
    return FarReadWord(BDA_SEGMENT, offset);
}

void PlatformWriteBdaWord(uint16_t offset, uint16_t value)
{
    FarWriteWord(BDA_SEGMENT, offset, value);
}
