// The port tables of the BIOS data area (segment 0x40). Freestanding.
#ifndef TARVOKIN_PORTS_BDA_LAYOUT_H
#define TARVOKIN_PORTS_BDA_LAYOUT_H

#include <stdint.h>

#define BDA_SEGMENT 0x40
#define BDA_COM_OFFSET 0x00  // COM1-COM4 base words at 0x00..0x06
#define BDA_COM_WORDS 4
#define BDA_LPT_OFFSET 0x08  // LPT1-LPT3 base words at 0x08..0x0C
#define BDA_LPT_WORDS 3
#define BDA_PORT_TABLES_END 0x0E  // one past the last port word

static inline uint16_t BdaComOffset(int16_t index)
{
    return (uint16_t)(BDA_COM_OFFSET + 2 * index);
}

static inline uint16_t BdaLptOffset(int16_t index)
{
    return (uint16_t)(BDA_LPT_OFFSET + 2 * index);
}

#endif
