// COM and LPT slot tables and their mirror in the BIOS data area.
#ifndef TARVOKIN_PORTS_SLOTS_H
#define TARVOKIN_PORTS_SLOTS_H

#include <stdint.h>

#include "ports/bda_layout.h"

#define COM_SLOT_COUNT 10
#define LPT_SLOT_COUNT 3
#define LEGACY_COM_COUNT 4

enum PortKind {
    PORT_COM = 0,
    PORT_LPT = 1,
};

struct PortSlot {
    uint16_t preexisting;    // listed by the BIOS at start and not taken over
    uint16_t irq;            // IRQ of the card function that owns the port
    uint16_t ioBase;         // 0 = no port
    uint16_t modeRequested;  // LPT: a -config: mode request (set after the mode step)
    uint16_t ecpBase;        // LPT: base of the second block holding the ECR
    uint16_t lptMode;        // LPT: requested mode code
};

extern PortSlot g_ComSlots[COM_SLOT_COUNT];
extern PortSlot g_LptSlots[LPT_SLOT_COUNT];
extern int16_t g_NextComSlot;
extern int16_t g_NextLptSlot;
extern const uint16_t g_LegacyComBase[LEGACY_COM_COUNT];
extern const uint16_t g_LegacyLptBase[LPT_SLOT_COUNT];

// BIOS data area words of the COM and LPT tables.
uint16_t BdaComWord(int16_t index);
uint16_t BdaLptWord(int16_t index);

// Text after a printed base: " " below 0x1000, "" from there on, so three-
// and four-digit bases line up.
const char* BaseSuffix(uint16_t base);

void SnapshotBiosPorts();
void WriteBackBiosPorts();
void ClaimBiosListedBases();
void DeletePort(int16_t kind, uint16_t base);
int16_t NextFreeSlot(int16_t kind);
int16_t IsSlotFree(int16_t kind, int16_t index);
int16_t FindSlotByBase(int16_t kind, uint16_t base);

#endif
