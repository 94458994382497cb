// COM and LPT slot tables and their mirror in the BIOS data area.
#ifndef TARVOKIN_PORTS_SLOTS_H
#define TARVOKIN_PORTS_SLOTS_H

#include <stdint.h>

#include "ports/bda_layout.h"

struct FuncResources;

#define COM_SLOT_COUNT 10
#define LPT_SLOT_COUNT 3
#define LEGACY_COM_COUNT 4

enum PortKind {
    PORT_COM = 0,
    PORT_LPT = 1,
    PORT_KIND_COUNT = 2,
};

struct PortSlot {
    uint16_t Preexisting;    // listed by the BIOS at start and not taken over
    uint16_t Irq;            // IRQ of the card function that owns the port
    uint16_t IoBase;         // 0 = no port
    uint16_t ModeRequested;  // LPT: a -config: mode request (set after the mode step)
    uint16_t EcpBase;        // LPT: base of the second block holding the ECR
    uint16_t LptMode;        // LPT: requested mode code
};

// The COM and LPT slot tables of the run. Slots 1-4 of COM and 1-3 of LPT
// mirror the BIOS data area's words; COM5-COM10 live here only.
struct PortSlotTables {
    PortSlot ComSlots[COM_SLOT_COUNT];
    PortSlot LptSlots[LPT_SLOT_COUNT];
    int16_t NextComSlot;  // where the search for a free slot goes on
    int16_t NextLptSlot;
};

extern const uint16_t g_LegacyComBase[LEGACY_COM_COUNT];
extern const uint16_t g_LegacyLptBase[LPT_SLOT_COUNT];

// What differs between COM and LPT ports: table sizes, the BIOS data area
// words, the legacy bases, the name printed, and the remap's rules.
struct PortKindInfo {
    const char* Name;  // "COM", "LPT"
    int16_t SlotCount;
    int16_t BdaWords;    // slots 0..BdaWords-1 have a BIOS data area word
    uint16_t BdaOffset;  // of slot 0's word
    const uint16_t* Legacy;
    int16_t LegacyCount;
    int16_t LegacyChosen;      // remap: legacy indexes below this may be chosen
    int16_t StopWithoutSlot;   // remap: 1 = stop when no slot number is left
    int16_t InUseCheckedFrom;  // remap: a target in use is refused from this index on
};

// By PortKind.
extern const PortKindInfo g_PortKinds[PORT_KIND_COUNT];

// The slots and the free-slot counter of a kind.
PortSlot* KindSlots(PortSlotTables* tables, int16_t kind);
const PortSlot* KindSlots(const PortSlotTables* tables, int16_t kind);
int16_t* KindNextSlot(PortSlotTables* tables, int16_t kind);

// The BIOS data area word of a slot below the kind's BdaWords.
uint16_t BdaSlotWord(int16_t kind, int16_t index);

// Text after a printed base: " " below 0x1000, "" from there on, so three-
// and four-digit bases line up.
const char* BaseSuffix(uint16_t base);

void SnapshotBiosPorts(PortSlotTables* tables);
void WriteBackBiosPorts(const PortSlotTables* tables);
void ClaimBiosListedBases(const FuncResources* res, PortSlotTables* tables);
void DeletePort(PortSlotTables* tables, int16_t kind, uint16_t base);
int16_t NextFreeSlot(PortSlotTables* tables, int16_t kind);
int16_t IsSlotFree(const PortSlotTables* tables, int16_t kind, int16_t index);
int16_t FindSlotByBase(const PortSlotTables* tables, int16_t kind, uint16_t base);

#endif
