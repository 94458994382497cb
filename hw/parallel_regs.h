// IEEE 1284 parallel port registers: the SPP block at the port's base and
// the ECP block (with the extended control register) 0x400 above it.
// Freestanding: <stdint.h> only.
#ifndef TARVOKIN_HW_PARALLEL_REGS_H
#define TARVOKIN_HW_PARALLEL_REGS_H

#include <stdint.h>

enum LptRegister {
    LPT_DATA = 0,
    LPT_STATUS = 1,
    LPT_CONTROL = 2,
    LPT_REGISTER_COUNT = 3,
};

#define LPT_CONTROL_LINES 0x0F      // nStrobe, nAutoFd, nInit, nSelectIn
#define LPT_STATUS_LINES 0xF0       // the status bits a loopback plug drives
#define LPT_CONTROL_READ_ONES 0xC0  // unused control bits read as 1
#define LPT_STATUS_UNUSED 0x0F
#define LPT_STATUS_IDLE 0x7F  // what a port without a plug reads

// Status of a port with the loopback plug fitted, for control lines
// `control`: nStrobe -> Select, nAutoFd -> PError, nInit -> nAck,
// nSelectIn -> Busy, through the inverting bits of both registers. Status
// bit 7 = control bit 3, bit 6 = control bit 2, bit 5 = NOT control bit 1,
// bit 4 = NOT control bit 0.
static inline uint8_t LptLoopbackStatus(uint8_t control)
{
    uint8_t lines = (uint8_t)(control & LPT_CONTROL_LINES);
    return (uint8_t)(((lines & 0x0C) << 4) | (~(lines << 4) & 0x30));
}

// The ECP register block sits this far above the port's base.
#define LPT_ECP_BLOCK_OFFSET 0x400
#define LPT_ECP_BLOCK_SIZE 3
#define ECR_OFFSET 2  // extended control register within the ECP block

// ECR bits: 7-5 mode, 4 nErrIntrEn, 3 dmaEn, 2 serviceIntr, 1 full, 0 empty.
#define ECR_MODE_SHIFT 5
#define ECR_NERR_INTR_EN 0x10
#define ECR_SERVICE_INTR 0x04
#define ECR_FIFO_EMPTY 0x01

enum EcrMode {
    ECR_MODE_SPP = 0,
    ECR_MODE_PS2 = 1,
    ECR_MODE_PPF = 2,
    ECR_MODE_ECP = 3,
    ECR_MODE_EPP = 4,
    ECR_MODE_CONFIGURATION = 7,
};

// The value a mode is written with: nErrIntrEn, serviceIntr and empty set
// (standard mode: empty only).
#define ECR_VALUE(mode)                                                                            \
    ((uint8_t)(((mode) << ECR_MODE_SHIFT) | ECR_NERR_INTR_EN | ECR_SERVICE_INTR | ECR_FIFO_EMPTY))
#define ECR_VALUE_SPP ((uint8_t)((ECR_MODE_SPP << ECR_MODE_SHIFT) | ECR_FIFO_EMPTY))
#define ECR_VALUE_PS2 ECR_VALUE(ECR_MODE_PS2)                               // 0x35
#define ECR_VALUE_CONFIGURATION (ECR_VALUE(ECR_MODE_CONFIGURATION) | 0x08)  // 0xFD: dmaEn too

static inline uint8_t EcrModeOf(uint8_t value)
{
    return (uint8_t)(value >> ECR_MODE_SHIFT);
}

#endif
