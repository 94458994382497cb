/*
 * Switches card parallel ports into their requested modes through each port's ECR. ProgramLptModes
 * walks every LPT slot in order. ProgramSlot drops a request it cannot or does not carry out, so
 * ModeRequested ends up as the result, and prints that result only in verbose mode. WriteMode
 * touches the ECR only when it reads the PS/2 idle value, writing the configuration value first
 * and then the mode's value.
 */
#include "hw/lpt_mode_program.h"

#include "textio/console.h"
#include "driver/lpt_modes.h"
#include "driver/run_state.h"
#include "hw/parallel_regs.h"
#include "hw/port_io.h"
#include "ports/slots.h"

// The only ECR state a mode is written over: PS/2 mode, idle.
#define ECR_EXPECTED ECR_VALUE_PS2

// ECR value for each mode code; ECR_VALUE_CONFIGURATION goes before each.
static const uint8_t kEcrModeValue[LPT_MODE_COUNT] = {
    ECR_VALUE_SPP,           ECR_VALUE(ECR_MODE_PS2), ECR_VALUE(ECR_MODE_PPF),
    ECR_VALUE(ECR_MODE_ECP), ECR_VALUE(ECR_MODE_EPP),
};

// Returns 1 when the mode was written.
static int WriteMode(const PortSlot& slot)
{
    uint16_t ecr = (uint16_t)(slot.EcpBase + ECR_OFFSET);
    // The range check comes before kEcrModeValue is indexed, so an out-of-range mode code writes
    // nothing.
    if (ReadPortByte(ecr) != ECR_EXPECTED || slot.LptMode >= LPT_MODE_COUNT)
        return 0;
    WritePortByte(ecr, ECR_VALUE_CONFIGURATION);
    WritePortByte(ecr, kEcrModeValue[slot.LptMode]);
    return 1;
}

static void ProgramSlot(int16_t index, PortSlot& slot)
{
    if (!slot.ModeRequested)
        return;
    // A slot without an I/O base or ECP block, or one that was already there, is dropped silently,
    // without any port access or message.
    if (slot.IoBase == 0 || slot.Preexisting || slot.EcpBase == 0) {
        slot.ModeRequested = 0;
        return;
    }
    if (!WriteMode(slot))
        slot.ModeRequested = 0;
    if (!g_Run.OptVerbose)
        return;
    if (slot.ModeRequested)
        Print("Config: set LPT%d mode successful\r\n", index + 1);
    else
        Print("Config: set LPT%d mode failed (%04x,%04x)\r\n", index + 1, slot.IoBase,
              slot.EcpBase);
}

void ProgramLptModes(PortSlotTables* tables)
{
    for (int16_t k = 0; k < LPT_SLOT_COUNT; k++)
        ProgramSlot(k, tables->LptSlots[k]);
}
