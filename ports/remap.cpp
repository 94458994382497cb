#include "ports/remap.h"

#include "discovery/func_setup.h"
#include "discovery/layout.h"
#include "driver/console.h"
#include "driver/custom_base.h"
#include "driver/driver.h"
#include "driver/options.h"
#include "hw/parallel_regs.h"
#include "pci/pci_config_regs.h"
#include "ports/slots.h"

#define IO_BAR_WRITE_BYTES 2  // a BAR is rewritten in its low 16 bits only
// Positions the swap and the remap may rewrite, and how many parallel
// ports the order check looks at: narrower than the port walk, so a port
// at a later position keeps its PCI base.
#define SWAPPABLE_POSITIONS 5
#define SERIAL_REMAP_POSITIONS 5
#define SERIAL_REMAP_PORTS 4
#define PARALLEL_REMAP_POSITIONS 4
#define ORDER_CHECKED_PORTS 2

static void WriteIoBar(uint8_t bus, uint8_t device, uint8_t function, PciConfigImage image,
                       uint16_t bar, uint16_t base)
{
    SetImageDword(image, PciBarOffset(bar), IoBarValueOf(base));
    PciWriteConfigBlock(bus, device, function, image, PciBarOffset(bar), IO_BAR_WRITE_BYTES);
}

// True when both positions hold accepted I/O BARs whose numbers are the
// positions themselves, so exchanging BARs by position moves only those ports.
static int PositionsAreOwnBars(const FuncResources* res, uint16_t first, uint16_t second)
{
    return (int16_t)first < res->g_IoBarCount && (int16_t)second < res->g_IoBarCount &&
           res->g_IoBarNum[first] == first && res->g_IoBarNum[second] == second;
}

int16_t SwapIoBars(FuncResources* res, uint8_t bus, uint8_t device, uint8_t function,
                   PciConfigImage image, uint16_t first, uint16_t second)
{
    if (res->g_IoBarCount <= 1 || first == second || first >= SWAPPABLE_POSITIONS ||
        second >= SWAPPABLE_POSITIONS || !PositionsAreOwnBars(res, first, second))
        return 0;
    uint32_t a = ImageDword(image, PciBarOffset(first)) | PCI_BAR_IO_SPACE;
    uint32_t b = ImageDword(image, PciBarOffset(second)) | PCI_BAR_IO_SPACE;
    res->g_IoBase[first] = IoBaseOf(b);
    SetImageDword(image, PciBarOffset(first), b);
    PciWriteConfigBlock(bus, device, function, image, PciBarOffset(first), IO_BAR_WRITE_BYTES);
    res->g_IoBase[second] = IoBaseOf(a);
    SetImageDword(image, PciBarOffset(second), a);
    PciWriteConfigBlock(bus, device, function, image, PciBarOffset(second), IO_BAR_WRITE_BYTES);
    return 1;
}

void CheckParallelBaseOrder(FuncResources* res, PortSlotTables* tables, uint8_t bus,
                            uint8_t device, uint8_t function, PciConfigImage image)
{
    if (res->g_IoBarCount <= 1)
        return;
    for (int16_t i = 0; i < res->g_ParallelCount && i < ORDER_CHECKED_PORTS; i++) {
        int16_t d = PortPosition(res, PORT_LPT, i);
        if (d + 1 >= BAR_COUNT)
            break;
        uint32_t a = ImageDword(image, PciBarOffset(d));
        uint32_t b = ImageDword(image, PciBarOffset(d + 1));
        if (b != a - LPT_ECP_BLOCK_OFFSET)
            continue;
        DeletePort(tables, PORT_LPT, (uint16_t)a);
        if (SwapIoBars(res, bus, device, function, image, d, d + 1) && g_Options.g_OptVerbose)
            Print("    ParallelPort%0d IO-Base Changed from %04X to %04X\n", i + 1,
                  IoBaseOf(a), IoBaseOf(b));
    }
}

static int InUse(const FuncResources* res, const PortSlotTables* tables, int16_t kind,
                 uint16_t base)
{
    for (int16_t i = 0; i < BAR_COUNT; i++) {
        if (res->g_IoBase[i] == base)
            return 1;
    }
    const PortSlot* slots = KindSlots(tables, kind);
    for (int16_t i = 0; i < g_PortKinds[kind].slotCount; i++) {
        if (slots[i].ioBase == base)
            return 1;
    }
    return 0;
}

// The port's base from the custom base file, or USER_BASE_UNSET. Only the
// first four card functions have rows.
static uint16_t FileBase(int16_t kind, int16_t port)
{
    if (!g_Options.g_OptFile || g_FuncIndex < 0 || g_FuncIndex >= USER_BASE_ROWS)
        return USER_BASE_UNSET;
    if (kind == PORT_COM)
        return g_CustomBases.g_UserComBarAddr[g_FuncIndex][port];
    return g_CustomBases.g_UserLptBarAddr[g_FuncIndex][port];
}

static int IsInPlace(int16_t kind, uint16_t current, uint16_t fileBase)
{
    if (fileBase != USER_BASE_UNSET)
        return current == fileBase;
    const PortKindInfo& info = g_PortKinds[kind];
    for (int16_t i = 0; i < info.legacyCount; i++) {
        if (current == info.legacy[i])
            return 1;
    }
    return 0;
}

// Slot the port will take: the one already holding its (target) base, else
// the next free one after the local counter.
static int16_t SlotNumber(const PortSlotTables* tables, int16_t kind, uint16_t wanted,
                          int16_t* counter)
{
    int16_t n = FindSlotByBase(tables, kind, wanted);
    if (n >= 0)
        return n;
    while (*counter < g_PortKinds[kind].slotCount && !IsSlotFree(tables, kind, *counter))
        (*counter)++;
    n = *counter;
    (*counter)++;
    return n;
}

// Legacy index shown for the port: its slot, or under -unused the first
// candidate nobody uses (legacyCount when none is free).
static int16_t LegacyIndex(const FuncResources* res, const PortSlotTables* tables, int16_t kind,
                           int16_t slot, uint16_t fileBase)
{
    if (!g_Options.g_OptUnused)
        return slot;
    const PortKindInfo& info = g_PortKinds[kind];
    int16_t t = 0;
    for (; t < info.legacyCount; t++) {
        uint16_t candidate = fileBase != USER_BASE_UNSET ? fileBase : info.legacy[t];
        if (!InUse(res, tables, kind, candidate))
            break;
    }
    return t;
}

enum RemapDecision {
    REMAP_LEAVE,  // this port stays, the next one is looked at
    REMAP_STOP,   // no further port of this kind is remapped
    REMAP_MOVE,
};

struct RemapTarget {
    uint16_t base;
    int16_t legacyIndex;  // printed as the COM/LPT number less one
};

// Decides where port number `port` (from 0) of a kind at position p goes.
static RemapDecision ChooseTarget(const FuncResources* res, const PortSlotTables* tables,
                                  int16_t kind, int16_t port, int16_t p, int16_t* counter,
                                  RemapTarget* target)
{
    const PortKindInfo& info = g_PortKinds[kind];
    uint16_t current = IoBaseOf(res->g_IoBase[p]);
    uint16_t fileBase = FileBase(kind, port);
    if (current == 0 || IsInPlace(kind, current, fileBase))
        return REMAP_LEAVE;
    int16_t n = SlotNumber(tables, kind, fileBase != USER_BASE_UNSET ? fileBase : current, counter);
    int16_t m = LegacyIndex(res, tables, kind, n, fileBase);
    target->legacyIndex = m;
    target->base = fileBase;
    if (fileBase == USER_BASE_UNSET) {
        if (m >= info.legacyChosen || (info.stopWithoutSlot && n >= info.slotCount))
            return REMAP_STOP;
        target->base = info.legacy[m];
    }
    if (m >= info.inUseCheckedFrom && InUse(res, tables, kind, target->base))
        return REMAP_LEAVE;
    return REMAP_MOVE;
}

// A move may only rewrite the BARs that hold the port's own bases.
static int SerialPortIsMovable(const FuncResources* res, int16_t position)
{
    return res->g_IoBarCount > 1 && position < res->g_IoBarCount;
}

static int ParallelPortIsMovable(const FuncResources* res, int16_t position)
{
    return res->g_IoBarCount > 1 && position + 1 < res->g_IoBarCount &&
           res->g_IoBarNum[position + 1] == res->g_IoBarNum[position] + 1;
}

static void RemapSerialPorts(FuncResources* res, PortSlotTables* tables, uint8_t bus,
                             uint8_t device, uint8_t function, PciConfigImage image)
{
    int16_t counter = NextFreeSlot(tables, PORT_COM);
    for (int16_t j = 0; j < res->g_SerialCount && j < SERIAL_REMAP_PORTS; j++) {
        int16_t p = PortPosition(res, PORT_COM, j);
        if (p >= SERIAL_REMAP_POSITIONS)
            break;
        RemapTarget target;
        RemapDecision decision = ChooseTarget(res, tables, PORT_COM, j, p, &counter, &target);
        if (decision == REMAP_STOP)
            break;
        if (decision == REMAP_LEAVE || !SerialPortIsMovable(res, p))
            continue;
        DeletePort(tables, PORT_COM, res->g_IoBase[p]);
        res->g_IoBase[p] = target.base;
        WriteIoBar(bus, device, function, image, res->g_IoBarNum[p], target.base);
        if (g_Options.g_OptVerbose)
            Print("    SerialPort%0d remapped to COM%0d at 0x%04X\n", j + 1,
                  target.legacyIndex + 1, target.base);
    }
}

static void RemapParallelPorts(FuncResources* res, PortSlotTables* tables, uint8_t bus,
                               uint8_t device, uint8_t function, PciConfigImage image)
{
    int16_t counter = NextFreeSlot(tables, PORT_LPT);
    for (int16_t k = 0; k < res->g_ParallelCount && k < LPT_SLOT_COUNT; k++) {
        int16_t p = PortPosition(res, PORT_LPT, k);
        if (p >= PARALLEL_REMAP_POSITIONS)
            break;
        RemapTarget target;
        RemapDecision decision = ChooseTarget(res, tables, PORT_LPT, k, p, &counter, &target);
        if (decision == REMAP_STOP)
            break;
        if (decision == REMAP_LEAVE || !ParallelPortIsMovable(res, p))
            continue;
        DeletePort(tables, PORT_LPT, res->g_IoBase[p]);
        res->g_IoBase[p] = target.base;
        uint16_t bar = res->g_IoBarNum[p];
        WriteIoBar(bus, device, function, image, bar, target.base);
        if (g_Options.g_OptVerbose)
            Print("    ParallelPort%0d remapped to LPT%0d at 0x%04X\n", k + 1,
                  target.legacyIndex + 1, target.base);
        res->g_IoBase[p + 1] = (uint16_t)(target.base + LPT_ECP_BLOCK_OFFSET);
        WriteIoBar(bus, device, function, image, (uint16_t)(bar + 1), res->g_IoBase[p + 1]);
    }
}

void RemapToLegacyBases(FuncResources* res, PortSlotTables* tables, uint8_t bus, uint8_t device,
                        uint8_t function, PciConfigImage image)
{
    if (!g_Options.g_OptRemap)
        return;
    RemapSerialPorts(res, tables, bus, device, function, image);
    RemapParallelPorts(res, tables, bus, device, function, image);
}
