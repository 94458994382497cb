#include "ports/slots.h"

#include "discovery/func_setup.h"
#include "driver/console.h"
#include "driver/options.h"
#include "pci/pci_config_regs.h"
#include "platform/platform.h"

PortSlot g_ComSlots[COM_SLOT_COUNT];
PortSlot g_LptSlots[LPT_SLOT_COUNT];
int16_t g_NextComSlot;
int16_t g_NextLptSlot;
const uint16_t g_LegacyComBase[LEGACY_COM_COUNT] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
const uint16_t g_LegacyLptBase[LPT_SLOT_COUNT] = {0x378, 0x278, 0x3BC};

// The two tables behind a PortKind; any other kind selects none.
struct SlotTable {
    PortSlot* slots;
    int16_t count;
    int16_t* next;
    const char* existsLine;    // snapshot line, with the port number
    const char* deletingLine;  // -delete -verbose line, with number and base
};

static int SelectTable(int16_t kind, SlotTable* table)
{
    if (kind == PORT_COM) {
        *table = {g_ComSlots, COM_SLOT_COUNT, &g_NextComSlot, "COM%0d exists\r\n",
                  "    Deleting COM%d at  %03X\r\n"};
        return 1;
    }
    if (kind == PORT_LPT) {
        *table = {g_LptSlots, LPT_SLOT_COUNT, &g_NextLptSlot, "LPT%0d exists\r\n",
                  "    Deleting LPT%d at  %03X\r\n"};
        return 1;
    }
    return 0;
}

// BIOS data area offset of a slot's word; slots without one give -1.
static int16_t BdaOffset(int16_t kind, int16_t index)
{
    if (kind == PORT_COM)
        return index < BDA_COM_WORDS ? (int16_t)BdaComOffset(index) : -1;
    return (int16_t)BdaLptOffset(index);
}

#define FOUR_DIGIT_BASE 0x1000  // the first base printed with four hex digits

const char* BaseSuffix(uint16_t base)
{
    return base < FOUR_DIGIT_BASE ? " " : "";
}

uint16_t BdaComWord(int16_t index)
{
    return PlatformReadBdaWord(BdaComOffset(index));
}

uint16_t BdaLptWord(int16_t index)
{
    return PlatformReadBdaWord(BdaLptOffset(index));
}

static void SnapshotTable(int16_t kind, int16_t words)
{
    SlotTable table;
    SelectTable(kind, &table);
    for (int16_t i = 0; i < words; i++) {
        uint16_t word = PlatformReadBdaWord((uint16_t)BdaOffset(kind, i));
        if (word != 0) {
            table.slots[i].preexisting = 1;
            table.slots[i].ioBase = word;
            Print(table.existsLine, i + 1);
        }
    }
}

void SnapshotBiosPorts()
{
    for (PortSlot& slot : g_ComSlots)
        slot.preexisting = slot.irq = slot.ioBase = 0;
    for (PortSlot& slot : g_LptSlots)
        slot.preexisting = slot.irq = slot.ioBase = 0;
    SnapshotTable(PORT_COM, BDA_COM_WORDS);
    SnapshotTable(PORT_LPT, LPT_SLOT_COUNT);
}

static void WriteBackTable(int16_t kind, int16_t words)
{
    SlotTable table;
    SelectTable(kind, &table);
    for (int16_t i = 0; i < words; i++) {
        if (!table.slots[i].preexisting)
            PlatformWriteBdaWord((uint16_t)BdaOffset(kind, i), table.slots[i].ioBase);
    }
}

void WriteBackBiosPorts()
{
    WriteBackTable(PORT_COM, BDA_COM_WORDS);
    WriteBackTable(PORT_LPT, LPT_SLOT_COUNT);
}

// Sets ecpBase in every slot holding base, up to the first preexisting one,
// which is taken over; returns 1 when that happened.
static int ClaimInTable(PortSlot* slots, int16_t count, uint16_t base, uint16_t ecpBase)
{
    for (int16_t i = 0; i < count; i++) {
        if (slots[i].ioBase != base)
            continue;
        slots[i].ecpBase = ecpBase;
        if (slots[i].preexisting) {
            slots[i].preexisting = 0;
            return 1;
        }
    }
    return 0;
}

void ClaimBiosListedBases()
{
    if (!g_Options.g_OptAdd || !g_Options.g_OptRemap)
        return;
    // Positions 0-3, each with the position after it as a parallel port's
    // second block.
    for (int16_t k = 0; k < 4; k++) {
        uint16_t base = g_IoBase[k];
        if (!ClaimInTable(g_ComSlots, COM_SLOT_COUNT, base, 0))
            ClaimInTable(g_LptSlots, LPT_SLOT_COUNT, base, g_IoBase[k + 1]);
    }
}

// A slot without a BIOS data area word (COM5-COM10) is matched by its base
// alone, so the BIOS data area is never touched beyond its COM table.
void DeletePort(int16_t kind, uint16_t base)
{
    SlotTable table;
    base = IoBaseOf(base);
    if (base == 0 || !SelectTable(kind, &table))
        return;
    for (int16_t i = 0; i < table.count; i++) {
        int16_t offset = BdaOffset(kind, i);
        if (table.slots[i].ioBase != base)
            continue;
        if (offset >= 0 && PlatformReadBdaWord((uint16_t)offset) != base)
            continue;
        if (g_Options.g_OptDelete && g_Options.g_OptVerbose)
            Print(table.deletingLine, i + 1, base);
        table.slots[i].preexisting = 0;
        table.slots[i].ioBase = 0;
        if (offset >= 0)
            PlatformWriteBdaWord((uint16_t)offset, 0);
        if (*table.next > i)
            *table.next = i;
        return;
    }
}

int16_t NextFreeSlot(int16_t kind)
{
    SlotTable table;
    if (!SelectTable(kind, &table))
        return -1;
    if (*table.next < 0)
        *table.next = 0;
    for (; *table.next < table.count; (*table.next)++) {
        const PortSlot& slot = table.slots[*table.next];
        if (!slot.preexisting && slot.ioBase == 0)
            return *table.next;
    }
    return -1;
}

int16_t IsSlotFree(int16_t kind, int16_t index)
{
    SlotTable table;
    if (!SelectTable(kind, &table) || index < 0 || index >= table.count)
        return 0;
    return table.slots[index].ioBase == 0;
}

int16_t FindSlotByBase(int16_t kind, uint16_t base)
{
    SlotTable table;
    base = IoBaseOf(base);
    if (base == 0 || !SelectTable(kind, &table))
        return -1;
    for (int16_t i = 0; i < table.count; i++) {
        if (table.slots[i].ioBase == base)
            return i;
    }
    return -1;
}
