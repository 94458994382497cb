#include "hw/lpt_mode_program.h"

#include "driver/console.h"
#include "driver/lpt_modes.h"
#include "driver/options.h"
#include "hw/port_io.h"
#include "ports/slots.h"

#define ECR_OFFSET 2              // ECR within the ECP register block
#define ECR_EXPECTED 0x35         // PS/2 mode, idle: the only state we reprogram
#define ECR_CONFIGURATION 0xFD    // written before every mode value

// ECR value for each mode code.
static const uint8_t kEcrModeValue[LPT_MODE_COUNT] = {0x01, 0x35, 0x55, 0x75, 0x95};

// Returns 1 when the mode was written.
static int WriteMode(const PortSlot& slot)
{
    uint16_t ecr = (uint16_t)(slot.ecpBase + ECR_OFFSET);
    if (ReadPortByte(ecr) != ECR_EXPECTED || slot.lptMode >= LPT_MODE_COUNT)
        return 0;
    WritePortByte(ecr, ECR_CONFIGURATION);
    WritePortByte(ecr, kEcrModeValue[slot.lptMode]);
    return 1;
}

static void ProgramSlot(int16_t index, PortSlot& slot)
{
    if (!slot.modeRequested)
        return;
    if (slot.ioBase == 0 || slot.preexisting || slot.ecpBase == 0) {
        slot.modeRequested = 0;
        return;
    }
    if (!WriteMode(slot))
        slot.modeRequested = 0;
    if (!g_OptVerbose)
        return;
    if (slot.modeRequested)
        Print("Config: set LPT%d mode successful\r\n", index + 1);
    else
        Print("Config: set LPT%d mode failed (%04x,%04x)\r\n", index + 1, slot.ioBase,
              slot.ecpBase);
}

void ProgramLptModes()
{
    for (int16_t k = 0; k < LPT_SLOT_COUNT; k++)
        ProgramSlot(k, g_LptSlots[k]);
}
