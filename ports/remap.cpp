#include "ports/remap.h"

#include "discovery/func_setup.h"
#include "discovery/layout.h"
#include "textio/console.h"
#include "driver/custom_base.h"
#include "driver/run_state.h"
#include "hw/parallel_regs.h"
#include "hw/uart_regs.h"
#include "pci/pci_bridge.h"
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

// The card function whose BARs are written, and its configuration image.
struct BarWriter {
    uint8_t Bus;
    uint8_t Device;
    uint8_t Function;
    uint8_t* Image;
};

#define MOVED_BARS_MAX 2  // a parallel port's two BARs; the swap's pair

// Every BAR written here is an accepted I/O BAR (FuncResources): its upper
// half is 0 and stays so, and only its low 16 bits, in the image and on the
// card, change.

// Puts value into the low 16 bits of BAR bar in the image and writes them
// to the card; 1 when the card took both bytes.
static int16_t WriteBar(const BarWriter& writer, uint16_t bar, uint16_t value)
{
    SetImageWord(writer.Image, PciBarOffset(bar), value);
    return PciWriteConfigBlock(writer.Bus, writer.Device, writer.Function, writer.Image,
                               PciBarOffset(bar), IO_BAR_WRITE_BYTES) == IO_BAR_WRITE_BYTES;
}

// Writes values[i] into BAR bars[i], each in turn. Unless the card took
// every one, each BAR gets its previous value back, in the image and on the
// card (whether the card takes that back too is not examined), and the
// result is 0.
static int16_t WriteBars(const BarWriter& writer, const uint16_t* bars, const uint16_t* values,
                         int16_t count)
{
    uint16_t previous[MOVED_BARS_MAX];
    int16_t taken = 1;
    for (int16_t i = 0; i < count; i++) {
        previous[i] = ImageWord(writer.Image, PciBarOffset(bars[i]));
        if (!WriteBar(writer, bars[i], values[i]))
            taken = 0;
    }
    if (!taken) {
        for (int16_t i = 0; i < count; i++)
            WriteBar(writer, bars[i], previous[i]);
    }
    return taken;
}

// True when both positions hold accepted I/O BARs whose numbers are the
// positions themselves, so exchanging BARs by position moves only those ports.
static int PositionsAreOwnBars(const FuncResources* res, uint16_t first, uint16_t second)
{
    return (int16_t)first < res->IoBarCount && (int16_t)second < res->IoBarCount &&
           res->IoBarNum[first] == first && res->IoBarNum[second] == second;
}

int16_t SwapIoBars(FuncResources* res, uint8_t bus, uint8_t device, uint8_t function,
                   PciConfigImage image, uint16_t first, uint16_t second)
{
    if (res->IoBarCount <= 1 || first == second || first >= SWAPPABLE_POSITIONS ||
        second >= SWAPPABLE_POSITIONS || !PositionsAreOwnBars(res, first, second))
        return 0;
    uint16_t a = (uint16_t)(ImageWord(image, PciBarOffset(first)) | PCI_BAR_IO_SPACE);
    uint16_t b = (uint16_t)(ImageWord(image, PciBarOffset(second)) | PCI_BAR_IO_SPACE);
    const BarWriter writer = {bus, device, function, image};
    const uint16_t bars[] = {first, second};
    const uint16_t values[] = {b, a};
    if (!WriteBars(writer, bars, values, MOVED_BARS_MAX))
        return 0;
    res->IoBase[first] = IoBaseOf(b);
    res->IoBase[second] = IoBaseOf(a);
    return 1;
}

void CheckParallelBaseOrder(FuncResources* res, PortSlotTables* tables, uint8_t bus, uint8_t device,
                            uint8_t function, PciConfigImage image)
{
    if (res->IoBarCount <= 1)
        return;
    for (int16_t i = 0; i < res->ParallelCount && i < ORDER_CHECKED_PORTS; i++) {
        int16_t d = PortPosition(res, PORT_LPT, i);
        if (d + 1 >= BAR_COUNT)
            break;
        uint32_t a = ImageDword(image, PciBarOffset(d));
        uint32_t b = ImageDword(image, PciBarOffset(d + 1));
        if (b != a - LPT_ECP_BLOCK_OFFSET)
            continue;
        DeletePort(tables, PORT_LPT, (uint16_t)a);
        if (SwapIoBars(res, bus, device, function, image, d, d + 1) && g_Run.OptVerbose)
            Print("    ParallelPort%0d IO-Base Changed from %04X to %04X\n", i + 1, IoBaseOf(a),
                  IoBaseOf(b));
    }
}

static int InUse(const FuncResources* res, const PortSlotTables* tables, int16_t kind,
                 uint16_t base)
{
    for (int16_t i = 0; i < BAR_COUNT; i++) {
        if (res->IoBase[i] == base)
            return 1;
    }
    const PortSlot* slots = KindSlots(tables, kind);
    for (int16_t i = 0; i < g_PortKinds[kind].SlotCount; i++) {
        if (slots[i].IoBase == base)
            return 1;
    }
    return 0;
}

// The port's base from the custom base file, or USER_BASE_UNSET. Only the
// first four card functions have rows.
static uint16_t FileBase(int16_t kind, int16_t port)
{
    if (!g_Run.OptFile || g_Run.FuncIndex < 0 || g_Run.FuncIndex >= USER_BASE_ROWS)
        return USER_BASE_UNSET;
    if (kind == PORT_COM)
        return g_Run.UserComBarAddr[g_Run.FuncIndex][port];
    return g_Run.UserLptBarAddr[g_Run.FuncIndex][port];
}

static int IsInPlace(int16_t kind, uint16_t current, uint16_t fileBase)
{
    if (fileBase != USER_BASE_UNSET)
        return current == fileBase;
    const PortKindInfo& info = g_PortKinds[kind];
    for (int16_t i = 0; i < info.LegacyCount; i++) {
        if (current == info.Legacy[i])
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
    while (*counter < g_PortKinds[kind].SlotCount && !IsSlotFree(tables, kind, *counter))
        (*counter)++;
    n = *counter;
    (*counter)++;
    return n;
}

// Legacy index shown for the port: its slot, or under -unused the first
// candidate nobody uses (LegacyCount when none is free).
static int16_t LegacyIndex(const FuncResources* res, const PortSlotTables* tables, int16_t kind,
                           int16_t slot, uint16_t fileBase)
{
    if (!g_Run.OptUnused)
        return slot;
    const PortKindInfo& info = g_PortKinds[kind];
    int16_t t = 0;
    for (; t < info.LegacyCount; t++) {
        uint16_t candidate = fileBase != USER_BASE_UNSET ? fileBase : info.Legacy[t];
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
    uint16_t Base;
    int16_t LegacyIndex;  // printed as the COM/LPT number less one
};

// Decides where port number `port` (from 0) of a kind at position p goes.
static RemapDecision ChooseTarget(const FuncResources* res, const PortSlotTables* tables,
                                  int16_t kind, int16_t port, int16_t p, int16_t* counter,
                                  RemapTarget* target)
{
    const PortKindInfo& info = g_PortKinds[kind];
    uint16_t current = res->IoBase[p];  // as taken from the BAR: not moved yet
    uint16_t fileBase = FileBase(kind, port);
    if (current == 0 || IsInPlace(kind, current, fileBase))
        return REMAP_LEAVE;
    int16_t n = SlotNumber(tables, kind, fileBase != USER_BASE_UNSET ? fileBase : current, counter);
    int16_t m = LegacyIndex(res, tables, kind, n, fileBase);
    target->LegacyIndex = m;
    target->Base = fileBase;
    if (fileBase == USER_BASE_UNSET) {
        if (m >= info.LegacyChosen || (info.StopWithoutSlot && n >= info.SlotCount))
            return REMAP_STOP;
        target->Base = info.Legacy[m];
    }
    if (m >= info.InUseCheckedFrom && InUse(res, tables, kind, target->Base))
        return REMAP_LEAVE;
    return REMAP_MOVE;
}

// A move may only rewrite the BARs that hold the port's own bases: a
// parallel port's second block must be in the BAR after its base's.
static int PortIsMovable(const FuncResources* res, int16_t kind, int16_t position)
{
    if (res->IoBarCount <= 1)
        return 0;
    if (kind == PORT_COM)
        return position < res->IoBarCount;
    return position + 1 < res->IoBarCount &&
           res->IoBarNum[position + 1] == res->IoBarNum[position] + 1;
}

// Whether the port's registers at the target reach the card: behind
// PCI-to-PCI bridges only the ports they pass do, so a port moved outside
// their windows would be dead.
static int TargetReachesCard(const BarWriter& writer, int16_t kind, uint16_t base,
                             uint16_t secondBase)
{
    if (kind == PORT_COM)
        return PortsReachBus(writer.Bus, base, (uint16_t)(base + UART_REGISTER_COUNT - 1));
    return PortsReachBus(writer.Bus, base, (uint16_t)(base + LPT_REGISTER_COUNT - 1)) &&
           PortsReachBus(writer.Bus, secondBase, (uint16_t)(secondBase + LPT_REGISTER_COUNT - 1));
}

// Moves port `port` (from 0) of a kind at position p to the target: the
// BAR of a serial port, both BARs of a parallel port (its second block
// 0x400 above). Only when the target reaches the card and the card took
// every BAR does the port leave its old registration and IoBase;
// otherwise it stays where it is.
static void MovePort(FuncResources* res, PortSlotTables* tables, const BarWriter& writer,
                     int16_t kind, int16_t port, int16_t p, const RemapTarget& target)
{
    uint16_t bar = res->IoBarNum[p];
    uint16_t secondBase = (uint16_t)(target.Base + LPT_ECP_BLOCK_OFFSET);
    const uint16_t bars[] = {bar, (uint16_t)(bar + 1)};
    const uint16_t values[] = {IoBarValueOf(target.Base), IoBarValueOf(secondBase)};
    const char* portWord = kind == PORT_COM ? "Serial" : "Parallel";
    const char* whyLeft = 0;
    if (!TargetReachesCard(writer, kind, target.Base, secondBase))
        whyLeft = "its bridge does not pass";
    else if (!WriteBars(writer, bars, values, kind == PORT_COM ? 1 : MOVED_BARS_MAX))
        whyLeft = "the card did not take";
    if (whyLeft) {
        if (g_Run.OptVerbose)
            Print("    %sPort%0d left at 0x%04X: %s 0x%04X\n", portWord, port + 1, res->IoBase[p],
                  whyLeft, target.Base);
        return;
    }
    DeletePort(tables, kind, res->IoBase[p]);
    res->IoBase[p] = target.Base;
    if (kind == PORT_LPT)
        res->IoBase[p + 1] = secondBase;
    if (g_Run.OptVerbose)
        Print("    %sPort%0d remapped to %s%0d at 0x%04X\n", portWord, port + 1,
              g_PortKinds[kind].Name, target.LegacyIndex + 1, target.Base);
}

// How far the remap goes, by PortKind: ports looked at, and the first
// position it leaves alone.
static const int16_t kRemapPorts[PORT_KIND_COUNT] = {SERIAL_REMAP_PORTS, LPT_SLOT_COUNT};
static const int16_t kRemapPositions[PORT_KIND_COUNT] = {SERIAL_REMAP_POSITIONS,
                                                         PARALLEL_REMAP_POSITIONS};

static void RemapPorts(FuncResources* res, PortSlotTables* tables, const BarWriter& writer,
                       int16_t kind)
{
    int16_t counter = NextFreeSlot(tables, kind);
    int16_t count = kind == PORT_COM ? res->SerialCount : res->ParallelCount;
    for (int16_t n = 0; n < count && n < kRemapPorts[kind]; n++) {
        int16_t p = PortPosition(res, kind, n);
        if (p >= kRemapPositions[kind])
            break;
        RemapTarget target = {};
        RemapDecision decision = ChooseTarget(res, tables, kind, n, p, &counter, &target);
        if (decision == REMAP_STOP)
            break;
        if (decision == REMAP_MOVE && PortIsMovable(res, kind, p))
            MovePort(res, tables, writer, kind, n, p, target);
    }
}

void RemapToLegacyBases(FuncResources* res, PortSlotTables* tables, uint8_t bus, uint8_t device,
                        uint8_t function, PciConfigImage image)
{
    const BarWriter writer = {bus, device, function, image};
    RemapPorts(res, tables, writer, PORT_COM);
    RemapPorts(res, tables, writer, PORT_LPT);
}
