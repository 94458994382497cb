/*
 * Walks the current card function's ports, serial first and then parallel, taking each base from
 * res->IoBase at the position PortPosition gives. Each nonzero base goes either to DeletePort or
 * to the add path. The add path prints a line, runs the self-test on it, then updates or creates a
 * slot; printing and testing are skipped under -silent.
 */
#include "ports/add_delete.h"

#include "discovery/func_setup.h"
#include "discovery/layout.h"
#include "textio/console.h"
#include "driver/run_state.h"
#include "hw/self_test.h"
#include "pci/pci_config_regs.h"
#include "ports/slots.h"

// A parallel port is walked while its base lies at position 5 or below;
// with even positions that is 0, 2 and 4.
#define LAST_PARALLEL_POSITION 5

static void PrintPortLine(const CardPort& port)
{
    // No newline here: SelfTestPort appends its results to this line, and AddOnePort ends it after
    // entering the port.
    if (port.Kind == PORT_COM)
        Print("    SerialPort%d at %03X %s", port.Number, port.Base, BaseSuffix(port.Base));
    else
        Print("    PrinterPort%d at %03X%s", port.Number, port.Base, BaseSuffix(port.Base));
    SelfTestPort(port.Kind, port.Base);
}

static void EnterPort(PortSlotTables* tables, const CardPort& port, uint16_t irq)
{
    PortSlot* slots = KindSlots(tables, port.Kind);
    int16_t count = g_PortKinds[port.Kind].SlotCount;
    int16_t* next = KindNextSlot(tables, port.Kind);
    // A slot already holding this base is updated in place whatever the options, and marked as not
    // preexisting.
    for (int16_t i = 0; i < count; i++) {
        if (slots[i].IoBase == port.Base) {
            slots[i].EcpBase = port.SecondBase;
            slots[i].Preexisting = 0;
            slots[i].Irq = irq;
            return;
        }
    }
    // Only under -add does a port without a slot get a new one.
    if (!g_Run.OptAdd)
        return;
    NextFreeSlot(tables, port.Kind);
    // With no slot left, the port stays out of the tables and nothing is printed about it.
    if (*next >= count)
        return;
    PortSlot& slot = slots[*next];
    slot.IoBase = port.Base;
    slot.EcpBase = port.SecondBase;
    slot.Irq = irq;
    (*next)++;
}

static void AddOnePort(const CardPort& port, const FuncResources* res, PortSlotTables* tables)
{
    if (!g_Run.OptSilent)
        PrintPortLine(port);
    // Under -silent the port is still entered, only not listed or tested.
    EnterPort(tables, port, res->FuncIrq);
    if (!g_Run.OptSilent)
        Print("\r\n");
}

void AddCardPorts(const FuncResources* res, PortSlotTables* tables)
{
    WalkCardPorts(res, tables, PORT_ADD);
}

static void DeleteOnePort(const CardPort& port, PortSlotTables* tables)
{
    DeletePort(tables, port.Kind, port.Base);  // which clears bit 0 itself
}

static void VisitIfPresent(const FuncResources* res, PortSlotTables* tables, CardPortAction action,
                           int16_t kind, int16_t index, uint16_t base, uint16_t secondBase)
{
    if (base == 0)
        return;
    // Number is index + 1, so the second serial port prints as SerialPort2.
    CardPort port = {kind, (int16_t)(index + 1), base, secondBase};
    if (action == PORT_ADD)
        AddOnePort(port, res, tables);
    else
        DeleteOnePort(port, tables);
}

void WalkCardPorts(const FuncResources* res, PortSlotTables* tables, CardPortAction action)
{
    for (int16_t i = 0; i < res->SerialCount; i++) {
        uint16_t base = res->IoBase[PortPosition(res, PORT_COM, i)];
        VisitIfPresent(res, tables, action, PORT_COM, i, base, 0);
    }
    for (int16_t j = 0; j < res->ParallelCount; j++) {
        int16_t k = PortPosition(res, PORT_LPT, j);
        // The first parallel port past position 5 ends the walk rather than being skipped.
        if (k > LAST_PARALLEL_POSITION)
            break;
        // The next position holds the port's second block, passed on with bit 0 cleared.
        VisitIfPresent(res, tables, action, PORT_LPT, j, res->IoBase[k],
                       IoBaseOf(res->IoBase[k + 1]));
    }
}

void DeleteCardPorts(const FuncResources* res, PortSlotTables* tables)
{
    WalkCardPorts(res, tables, PORT_DELETE);
}
