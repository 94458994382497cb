#include "ports/slots.h"

#include "discovery/func_setup.h"
#include "discovery/layout.h"
#include "textio/console.h"
#include "driver/run_state.h"
#include "pci/pci_config_regs.h"
#include "platform/platform.h"

const uint16_t g_LegacyComBase[LEGACY_COM_COUNT] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
const uint16_t g_LegacyLptBase[LPT_SLOT_COUNT] = {0x378, 0x278, 0x3BC};

// The remap may choose any legacy COM base and stops once no COM slot is
// left; 0x3BC is never chosen without a file base, and LPT1/LPT2 targets are
// taken even when in use.
const PortKindInfo g_PortKinds[PORT_KIND_COUNT] = {
    {"COM", COM_SLOT_COUNT, BDA_COM_WORDS, BDA_COM_OFFSET, g_LegacyComBase, LEGACY_COM_COUNT,
     LEGACY_COM_COUNT, 1, 0},
    {"LPT", LPT_SLOT_COUNT, BDA_LPT_WORDS, BDA_LPT_OFFSET, g_LegacyLptBase, LPT_SLOT_COUNT, 2, 0,
     2},
};

PortSlot* KindSlots(PortSlotTables* tables, int16_t kind)
{
    return kind == PORT_COM ? tables->ComSlots : tables->LptSlots;
}

const PortSlot* KindSlots(const PortSlotTables* tables, int16_t kind)
{
    return kind == PORT_COM ? tables->ComSlots : tables->LptSlots;
}

int16_t* KindNextSlot(PortSlotTables* tables, int16_t kind)
{
    return kind == PORT_COM ? &tables->NextComSlot : &tables->NextLptSlot;
}

// Only PORT_COM and PORT_LPT select a table (negative kinds wrap to large).
static int IsPortKind(int16_t kind)
{
    return (uint16_t)kind < PORT_KIND_COUNT;
}

// BIOS data area offset of a slot's word, for slots below info.BdaWords.
static uint16_t BdaOffset(const PortKindInfo& info, int16_t index)
{
    return (uint16_t)(info.BdaOffset + 2 * index);
}

#define FOUR_DIGIT_BASE 0x1000  // the first base printed with four hex digits

const char* BaseSuffix(uint16_t base)
{
    return base < FOUR_DIGIT_BASE ? " " : "";
}

uint16_t BdaSlotWord(int16_t kind, int16_t index)
{
    return PlatformReadBdaWord(BdaOffset(g_PortKinds[kind], index));
}

static void SnapshotTable(PortSlotTables* tables, int16_t kind)
{
    const PortKindInfo& info = g_PortKinds[kind];
    PortSlot* slots = KindSlots(tables, kind);
    for (int16_t i = 0; i < info.BdaWords; i++) {
        uint16_t word = PlatformReadBdaWord(BdaOffset(info, i));
        if (word != 0) {
            slots[i].Preexisting = 1;
            slots[i].IoBase = word;
            Print("%s%0d exists\r\n", info.Name, i + 1);
        }
    }
}

void SnapshotBiosPorts(PortSlotTables* tables)
{
    for (PortSlot& slot : tables->ComSlots)
        slot.Preexisting = slot.Irq = slot.IoBase = 0;
    for (PortSlot& slot : tables->LptSlots)
        slot.Preexisting = slot.Irq = slot.IoBase = 0;
    SnapshotTable(tables, PORT_COM);
    SnapshotTable(tables, PORT_LPT);
}

static void WriteBackTable(const PortSlotTables* tables, int16_t kind)
{
    const PortKindInfo& info = g_PortKinds[kind];
    const PortSlot* slots = KindSlots(tables, kind);
    for (int16_t i = 0; i < info.BdaWords; i++) {
        if (!slots[i].Preexisting)
            PlatformWriteBdaWord(BdaOffset(info, i), slots[i].IoBase);
    }
}

void WriteBackBiosPorts(const PortSlotTables* tables)
{
    WriteBackTable(tables, PORT_COM);
    WriteBackTable(tables, PORT_LPT);
}

// Sets EcpBase in every slot holding base, up to the first preexisting one,
// which is taken over; returns 1 when that happened.
static int ClaimInTable(PortSlot* slots, int16_t count, uint16_t base, uint16_t ecpBase)
{
    for (int16_t i = 0; i < count; i++) {
        if (slots[i].IoBase != base)
            continue;
        slots[i].EcpBase = ecpBase;
        if (slots[i].Preexisting) {
            slots[i].Preexisting = 0;
            return 1;
        }
    }
    return 0;
}

// 1 when position k holds a parallel port's base: only there is the
// position after it that port's second block, with its ECR.
static int IsParallelBasePosition(const FuncResources* res, int16_t k)
{
    for (int16_t n = 0; n < res->ParallelCount; n++) {
        if (PortPosition(res, PORT_LPT, n) == k)
            return 1;
    }
    return 0;
}

void ClaimBiosListedBases(const FuncResources* res, PortSlotTables* tables)
{
    if (!g_Run.OptAdd || !g_Run.OptRemap)
        return;
    // Positions 0-3. An LPT entry is taken over only at a parallel port's
    // base, with the position after it as the port's second block: at any
    // other card base the mode step would write an ECR where the card has
    // none.
    for (int16_t k = 0; k < 4; k++) {
        uint16_t base = res->IoBase[k];
        if (!ClaimInTable(tables->ComSlots, COM_SLOT_COUNT, base, 0) &&
            IsParallelBasePosition(res, k))
            ClaimInTable(tables->LptSlots, LPT_SLOT_COUNT, base, res->IoBase[k + 1]);
    }
}

// A slot without a BIOS data area word (COM5-COM10) is matched by its base
// alone, so the BIOS data area is never touched beyond its COM table.
void DeletePort(PortSlotTables* tables, int16_t kind, uint16_t base)
{
    base = IoBaseOf(base);
    if (base == 0 || !IsPortKind(kind))
        return;
    const PortKindInfo& info = g_PortKinds[kind];
    PortSlot* slots = KindSlots(tables, kind);
    int16_t* next = KindNextSlot(tables, kind);
    for (int16_t i = 0; i < info.SlotCount; i++) {
        int hasWord = i < info.BdaWords;
        uint16_t offset = BdaOffset(info, i);
        if (slots[i].IoBase != base)
            continue;
        if (hasWord && PlatformReadBdaWord(offset) != base)
            continue;
        if (g_Run.OptDelete && g_Run.OptVerbose)
            Print("    Deleting %s%d at  %03X\r\n", info.Name, i + 1, base);
        slots[i].Preexisting = 0;
        slots[i].IoBase = 0;
        if (hasWord)
            PlatformWriteBdaWord(offset, 0);
        if (*next > i)
            *next = i;
        return;
    }
}

int16_t NextFreeSlot(PortSlotTables* tables, int16_t kind)
{
    if (!IsPortKind(kind))
        return -1;
    const PortSlot* slots = KindSlots(tables, kind);
    int16_t* next = KindNextSlot(tables, kind);
    if (*next < 0)
        *next = 0;
    for (; *next < g_PortKinds[kind].SlotCount; (*next)++) {
        const PortSlot& slot = slots[*next];
        if (!slot.Preexisting && slot.IoBase == 0)
            return *next;
    }
    return -1;
}

int16_t IsSlotFree(const PortSlotTables* tables, int16_t kind, int16_t index)
{
    if (!IsPortKind(kind) || index < 0 || index >= g_PortKinds[kind].SlotCount)
        return 0;
    return KindSlots(tables, kind)[index].IoBase == 0;
}

int16_t FindSlotByBase(const PortSlotTables* tables, int16_t kind, uint16_t base)
{
    base = IoBaseOf(base);
    if (base == 0 || !IsPortKind(kind))
        return -1;
    const PortSlot* slots = KindSlots(tables, kind);
    for (int16_t i = 0; i < g_PortKinds[kind].SlotCount; i++) {
        if (slots[i].IoBase == base)
            return i;
    }
    return -1;
}
