/*
 * Prints the final list of COM and LPT ports between two separator lines, with COM first and then
 * LPT, unless -silent is set. Each slot with a nonzero base gives one line: the kind's name, the
 * slot number, "added" or "exists", and the base. Ports not listed by the BIOS also get their IRQ
 * and, for an LPT port with a requested mode, the mode's name.
 */
#include "ports/report.h"

#include "textio/console.h"
#include "driver/lpt_modes.h"
#include "driver/run_state.h"
#include "ports/slots.h"

static const char kSeparator[] = "==========================\r\n";

// Arrays of characters, not pointers: 4 bytes a name instead of 8.
const char g_LptModeNames[LPT_MODE_COUNT][4] = {"SPP", "BPP", "PPF", "ECP", "EPP"};

static const char* ModeName(uint16_t mode)
{
    // A mode code beyond the table prints as SPP, so a bad code never indexes past the names.
    return mode < LPT_MODE_COUNT ? g_LptModeNames[mode] : g_LptModeNames[LPT_MODE_SPP];
}

static const char* Label(const PortSlot& slot)
{
    // Without -add every port reads "exists"; with it, any slot the BIOS did not list, or one
    // taken over, reads "added".
    return g_Run.OptAdd && !slot.Preexisting ? "added" : "exists";
}

static void PrintIrqPiece(const PortSlot& slot)
{
    if (slot.Irq != 0)
        Print(" (IRQ %d)", slot.Irq);
}

// The slots with a BIOS data area word are listed from that word, the
// others (COM5-COM10) from the table.
static int16_t ReportKind(const PortSlotTables* tables, int16_t kind)
{
    const PortKindInfo& info = g_PortKinds[kind];
    const PortSlot* slots = KindSlots(tables, kind);
    int16_t listed = 0;
    for (int16_t i = 0; i < info.SlotCount; i++) {
        const PortSlot& slot = slots[i];
        // A slot that has a BIOS data area word is printed from the live word, so the line shows
        // what the BIOS now holds rather than the table's copy.
        uint16_t base = i < info.BdaWords ? BdaSlotWord(kind, i) : slot.IoBase;
        if (base == 0)
            continue;
        listed++;
        Print("%s%d %s at %3X%s", info.Name, i + 1, Label(slot), base, BaseSuffix(base));
        if (!slot.Preexisting) {
            PrintIrqPiece(slot);
            if (kind == PORT_LPT && slot.ModeRequested)
                Print(" %s", ModeName(slot.LptMode));
        }
        Print("\r\n");
    }
    return listed;
}

int16_t ReportPorts(const PortSlotTables* tables)
{
    if (g_Run.OptSilent)
        return 0;
    Print(kSeparator);
    int16_t listed = ReportKind(tables, PORT_COM);
    listed = (int16_t)(listed + ReportKind(tables, PORT_LPT));
    if (listed == 0)
        Print("No COM/LPT port found.\r\n");
    Print(kSeparator);
    // Returns 0 even when nothing was listed; the count only chooses the "No COM/LPT port found."
    // line.
    return 0;
}
