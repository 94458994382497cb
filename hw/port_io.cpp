/*
 * Forwards byte port reads and writes to the platform layer.
 */
#include "hw/port_io.h"

#include "platform/platform.h"

void WritePortByte(uint16_t port, uint8_t value)
{
    PlatformOutByte(port, value);
}

uint8_t ReadPortByte(uint16_t port)
{
    return PlatformInByte(port);
}
