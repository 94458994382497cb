#include "ports/report.h"

#include "driver/console.h"
#include "driver/lpt_modes.h"
#include "driver/options.h"
#include "ports/slots.h"

static const char kSeparator[] = "==========================\r\n";

static const char* const kModeNames[LPT_MODE_COUNT] = {"SPP", "BPP", "PPF", "ECP", "EPP"};

static const char* ModeName(uint16_t mode)
{
    return mode < LPT_MODE_COUNT ? kModeNames[mode] : kModeNames[LPT_MODE_SPP];
}

static const char* Label(const PortSlot& slot)
{
    return g_Options.g_OptAdd && !slot.preexisting ? "added" : "exists";
}

static void PrintIrqPiece(const PortSlot& slot)
{
    if (slot.irq != 0)
        Print(" (IRQ %d)", slot.irq);
}

static int16_t ReportComPorts(const PortSlotTables* tables)
{
    int16_t listed = 0;
    for (int16_t i = 0; i < COM_SLOT_COUNT; i++) {
        const PortSlot& slot = tables->g_ComSlots[i];
        uint16_t base = i < BDA_COM_WORDS ? BdaComWord(i) : slot.ioBase;
        if (base == 0)
            continue;
        listed++;
        Print("COM%d %s at %3X%s", i + 1, Label(slot), base, BaseSuffix(base));
        if (!slot.preexisting)
            PrintIrqPiece(slot);
        Print("\r\n");
    }
    return listed;
}

static int16_t ReportLptPorts(const PortSlotTables* tables)
{
    int16_t listed = 0;
    for (int16_t i = 0; i < LPT_SLOT_COUNT; i++) {
        const PortSlot& slot = tables->g_LptSlots[i];
        uint16_t base = BdaLptWord(i);
        if (base == 0)
            continue;
        listed++;
        Print("LPT%d %s at %3X%s", i + 1, Label(slot), base, BaseSuffix(base));
        if (!slot.preexisting) {
            PrintIrqPiece(slot);
            if (slot.modeRequested)
                Print(" %s", ModeName(slot.lptMode));
        }
        Print("\r\n");
    }
    return listed;
}

int16_t ReportPorts(const PortSlotTables* tables)
{
    if (g_Options.g_OptSilent)
        return 0;
    Print(kSeparator);
    int16_t listed = ReportComPorts(tables);
    listed = (int16_t)(listed + ReportLptPorts(tables));
    if (listed == 0)
        Print("No COM/LPT port found.\r\n");
    Print(kSeparator);
    return 0;
}
