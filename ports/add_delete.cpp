#include "ports/add_delete.h"

#include "discovery/func_setup.h"
#include "discovery/layout.h"
#include "driver/console.h"
#include "driver/options.h"
#include "hw/self_test.h"
#include "pci/pci_config_regs.h"
#include "ports/slots.h"

// A parallel port is walked while its base lies at position 5 or below;
// with even positions that is 0, 2 and 4.
#define LAST_PARALLEL_POSITION 5

static void VisitIfPresent(CardPortVisitor visit, int16_t kind, int16_t index, uint16_t base,
                           uint16_t secondBase)
{
    if (base == 0)
        return;
    CardPort port = {kind, (int16_t)(index + 1), base, secondBase};
    visit(port);
}

void WalkCardPorts(CardPortVisitor visit)
{
    for (int16_t i = 0; i < g_SerialCount; i++)
        VisitIfPresent(visit, PORT_COM, i, g_IoBase[PortPosition(PORT_COM, i)], 0);
    for (int16_t j = 0; j < g_ParallelCount; j++) {
        int16_t k = PortPosition(PORT_LPT, j);
        if (k > LAST_PARALLEL_POSITION)
            break;
        VisitIfPresent(visit, PORT_LPT, j, g_IoBase[k], IoBaseOf(g_IoBase[k + 1]));
    }
}

static void PrintPortLine(const CardPort& port)
{
    if (port.kind == PORT_COM)
        Print("    SerialPort%d at %03X %s", port.number, port.base, BaseSuffix(port.base));
    else
        Print("    PrinterPort%d at %03X%s", port.number, port.base, BaseSuffix(port.base));
    SelfTestPort(port.kind, port.base);
}

static void EnterPort(PortSlot* slots, int16_t count, int16_t* next, const CardPort& port)
{
    for (int16_t i = 0; i < count; i++) {
        if (slots[i].ioBase == port.base) {
            slots[i].ecpBase = port.secondBase;
            slots[i].preexisting = 0;
            slots[i].irq = g_FuncIrq;
            return;
        }
    }
    if (!g_Options.g_OptAdd)
        return;
    NextFreeSlot(port.kind);
    if (*next >= count)
        return;
    PortSlot& slot = slots[*next];
    slot.ioBase = port.base;
    slot.ecpBase = port.secondBase;
    slot.irq = g_FuncIrq;
    (*next)++;
}

static void AddOnePort(const CardPort& port)
{
    if (!g_Options.g_OptSilent)
        PrintPortLine(port);
    if (port.kind == PORT_COM)
        EnterPort(g_ComSlots, COM_SLOT_COUNT, &g_NextComSlot, port);
    else
        EnterPort(g_LptSlots, LPT_SLOT_COUNT, &g_NextLptSlot, port);
    if (!g_Options.g_OptSilent)
        Print("\r\n");
}

void AddCardPorts()
{
    if (g_Options.g_OptAdd || g_Options.g_OptTest || g_Options.g_OptConfig)
        WalkCardPorts(AddOnePort);
}

static void DeleteOnePort(const CardPort& port)
{
    DeletePort(port.kind, IoBaseOf(port.base));
}

void DeleteCardPorts()
{
    if (g_Options.g_OptDelete)
        WalkCardPorts(DeleteOnePort);
}
