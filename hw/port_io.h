// The only path to the x86 I/O port space.
#ifndef TARVOKIN_HW_PORT_IO_H
#define TARVOKIN_HW_PORT_IO_H

#include <stdint.h>

void WritePortByte(uint16_t port, uint8_t value);
uint8_t ReadPortByte(uint16_t port);

#endif
